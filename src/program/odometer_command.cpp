/*
 * Checks the operands and the date of 'odovant odometer' and passes them to RunOdometer as an
 * OdometerRequest. Only the form of the values is judged here; comparing the reading with earlier
 * ones needs the stored data and is left to RunOdometer. The request carries both today and the
 * date of the reading, since the two differ when --date is given.
 */
#include "commands/dates.h"
#include "commands/numbers.h"
#include "commands/reminder_commands.h"
#include "program/command_support.h"
#include "program/command_table.h"

namespace odovant {
namespace {

constexpr OptionSpec kOdometerOptions[] = {
    {"date", 'd', "YYYY-MM-DD", "the day the odometer was read (default: today)"},
};

constexpr std::string_view kOdometerDetails =
    "Notes that the odometer of vehicle VEHICLE (1 to 5) read MILES, for 'odovant due': where "
    "the vehicle stands between services, and its pace. A reading below the mileage of the "
    "last record or below the last reading, dated before the last reading or after today, is "
    "refused (status 1, nothing noted), so a mistyped reading is caught when it is typed. The "
    "readings are kept in Odovant.due in the data directory (see 'odovant remind --help'); the "
    "log and the sheet are not changed.\n";

int RunOdometerCommand(const CommandContext& context) {
  const Arguments& arguments = context.arguments;
  RequireOperands(arguments, 2, "VEHICLE and MILES");
  OdometerRequest request;
  request.slot = VehicleOperand(arguments.Operands()[0]);
  const std::string miles = arguments.Operands()[1];
  const NumberReading reading = ReadPlainNumber(miles, false);
  // The empty text has its own test, so it is refused whatever ReadPlainNumber makes of it. 0 is
  // accepted, a negative number is not.
  if (miles.empty() || reading.problem || reading.value < 0) {
    throw UsageError{"MILES must be a number of miles of 0 or more, not '" + miles + "'"};
  }
  request.miles = reading.value;
  // Today is asked for once and copied, so the default date and the day it is compared with agree
  // even around midnight.
  request.today = Today();
  request.date = request.today;
  if (arguments.Has("date")) {
    const std::string text = arguments.Value("date");
    // The length is tested first, which keeps the two index accesses in range. 2024-03-01 goes on
    // to the date reader; 2024-3-1 has 8 characters and 2024/03/01 has the wrong separators, so
    // both end as nullopt and are refused.
    const auto date = text.size() == 10 && text[4] == '-' && text[7] == '-'
                          ? ReadForeignDate(text, DateOrder::kYearMonthDay, request.today.year)
                          : std::nullopt;
    if (!date) throw UsageError{"--date must be a date written YYYY-MM-DD, not '" + text + "'"};
    request.date = *date;
  }
  return RunOdometer(request, context.io.out, context.io.err);
}

}  // namespace

constexpr CommandSpec kOdometerCommand = {
    "odometer",
    "odometer VEHICLE MILES [--date YYYY-MM-DD]",
    "note an odometer reading, refused when below the last one",
    kOdometerOptions,
    kOdometerDetails,
    RunOdometerCommand};

}  // namespace odovant
