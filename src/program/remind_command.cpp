/*
 * Reads the options of 'odovant remind' into a RemindRequest and leaves the storing and printing
 * to RunRemind. Setting and clearing the months exclude each other, while --show may accompany
 * either. The number of months is checked completely here, so RunRemind receives a value from 1 to
 * 1200 whenever --every-months was given.
 */
#include "commands/reminder_commands.h"
#include "program/command_support.h"
#include "program/command_table.h"

namespace odovant {
namespace {

constexpr OptionSpec kRemindOptions[] = {
    {"every-months", 0, "N", "a service falls due N months (1 to 1200) after the last one"},
    {"no-months", 0, nullptr, "clear the months: services fall due by mileage alone"},
    {"show", 0, nullptr, "print what is set (the default when nothing is changed)"},
};

constexpr std::string_view kRemindDetails =
    "Sets how many months may pass between two services of vehicle VEHICLE (1 to 5), whatever "
    "the mileage: 'odovant due' then counts them from the last service's date. The miles "
    "between services are the sheet's maintenance interval, set on the vehicle sheet screen. "
    "With --show, or with neither --every-months nor --no-months, prints the interval, the "
    "months and the odometer readings of the vehicle.\n"
    "\n"
    "The months and the odometer readings are kept in Odovant.due in the data directory, a "
    "text file of one entry a line ('months VEHICLE N', 'odometer VEHICLE YYYY-MM-DD MILES'), "
    "written whole or not at all. A line of it that does not read is said as FILE:LINE: and "
    "the rest is used. Deleting a vehicle on the screens removes its lines.\n";

int RunRemindCommand(const CommandContext& context) {
  const Arguments& arguments = context.arguments;
  RequireOperands(arguments, 1, "VEHICLE");
  RemindRequest request;
  request.slot = VehicleOperand(arguments.Operands()[0]);
  if (arguments.Has("every-months") && arguments.Has("no-months")) {
    throw UsageError{"--every-months and --no-months do not go together"};
  }
  if (arguments.Has("every-months")) {
    const std::string text = arguments.Value("every-months");
    // The order of the tests matters, as std::stoi throws on text without a number and on
    // overflow. Empty text is caught first, then at most four digits are let through, which always
    // fit an int. The digit test also stops signs, blanks and tails such as 12x, which stoi would
    // accept. So 1200 passes, 1201 and 0 fail on the range, 0012 counts as 12 and 00012 is too
    // long.
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789") != std::string::npos || std::stoi(text) < 1 ||
        std::stoi(text) > 1200) {
      throw UsageError{"--every-months needs a whole number of 1 to 1200, not '" + text + "'"};
    }
    request.everyMonths = std::stoi(text);
  }
  // With neither option given, everyMonths keeps its initial value and this is false; the help
  // promises that the current settings are then printed.
  request.noMonths = arguments.Has("no-months");
  request.show = arguments.Has("show");
  return RunRemind(request, context.io.out, context.io.err);
}

}  // namespace

constexpr CommandSpec kRemindCommand = {
    "remind",
    "remind VEHICLE [--every-months N | --no-months] [--show]",
    "set the months between a vehicle's services, or show its reminders",
    kRemindOptions,
    kRemindDetails,
    RunRemindCommand};

}  // namespace odovant
