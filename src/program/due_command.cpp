/*
 * Turns the arguments of "due" into a DueRequest and hands it to RunDue, whose return value
 * becomes the exit status. Operands are read first, because each --mileage is checked against the
 * vehicles they name. A value that cannot be read throws UsageError, so RunDue starts only with a
 * complete request. The date and the terminal width are also fetched here and passed along in the
 * request.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "commands/dates.h"
#include "commands/due.h"
#include "commands/numbers.h"
#include "commands/vehicle.h"
#include "program/command_support.h"
#include "program/command_table.h"

namespace odovant {
namespace {

// Of these only --mileage is read with Values, so each use of it counts; for the other options
// that take a value, the last one given wins.
constexpr OptionSpec kDueOptions[] = {
    {"mileage", 'm', "VEHICLE=MILES",
     "the odometer of VEHICLE reads MILES now (for this run; may be given for each vehicle)"},
    {"within", 'w', "MILES",
     "due when the next service mileage is MILES or fewer miles away "
     "(default 0: when it is reached)"},
    {"days", 'd', "DAYS",
     "due when the next service date is DAYS or fewer days away (default 0: on the day)"},
    {"ics", 0, "FILE",
     "also write the due dates to FILE as an iCalendar file, one all-day event for each"},
    {"quiet", 'q', nullptr, "print nothing; the exit status tells"},
    {"format", 'f', "FORMAT", "text (the default: one line a vehicle) or json"},
};

// The terms are padded so that their texts start at column 12, where Wrap also continues them. The
// cron example is shorter than 80 columns and so prints on one line, ready to copy.
constexpr std::string_view kDueDetails =
    "Tells which services are due: for each vehicle named (1 to 5), or else each with records, "
    "a sheet or reminders, one line:\n"
    "\n"
    "  Status    due when the mileage is within --within miles of the next service mileage or "
    "the date within --days days of the date due; overdue when past either; else not due.\n"
    "  Mileage   where the vehicle stands: the highest of the last record's mileage, the "
    "odometer readings ('odovant odometer') and --mileage.\n"
    "  Next at   the next service mileage as the history screen shows it: the first multiple "
    "of the sheet's maintenance interval above the mileage of the last record. 'no interval "
    "set' for an interval of 0 (a sheet never saved), 'cannot be computed' for a negative "
    "interval or one too small to change the mileage in single precision (why is said on "
    "standard error).\n"
    "  By date   the last service's date plus the months set with 'odovant remind "
    "--every-months N' (January 31 plus one month is the last day of February). The newest "
    "service date that reads counts, read as month/day/year (a two-digit year YY is 19YY "
    "when YY is above the last two digits of the current year, otherwise 20YY); a newer one "
    "that does not read is said on standard error.\n"
    "  First     mileage or date: which falls due first.\n"
    "  Estimate  the day the next service mileage is reached at the vehicle's own pace: miles "
    "a day over the dated records among its last 512 and its odometer readings (at least two "
    "on different days).\n"
    "\n"
    "The lines are fitted to the terminal's width: the names give way first, then the columns "
    "from the right. With --format "
    "json the same comes as one JSON object: {\"format\": \"odovant-due\", \"version\": 1, "
    "\"today\", \"within\", \"days\", \"status\", \"vehicles\": [{\"number\", \"name\", "
    "\"status\", \"records\", \"lastMileage\", \"mileage\", \"interval\", \"nextMileage\", "
    "\"nextMileageText\", \"mileageProblem\", \"mileageStatus\", \"months\", "
    "\"lastServiceDate\", \"nextDate\", \"dateProblem\", \"dateStatus\", \"milesPerDay\", "
    "\"estimate\", \"first\", \"notes\"}]}, statuses as \"ok\", \"due\" or \"overdue\", dates "
    "as YYYY-MM-DD, null where there is nothing.\n"
    "\n"
    "With --ics FILE the calendar is written to a temporary file beside FILE and renamed over "
    "it once complete; each event keeps its UID from one run to the next, so a calendar that "
    "subscribes to the file updates its events. Nothing is written when a file could not be "
    "read. --ics - writes the calendar to standard output, instead of the lines.\n"
    "\n"
    "Exit status: 0 nothing is due, 3 a service is due or overdue, 1 a file could not be read "
    "(or --mileage is below the last service or reading), 2 a usage error. From cron:\n"
    "  odovant due -q || notify-send \"Service due\" \"$(odovant due)\"\n";

// Shared by --mileage and --within; option only names the culprit in the message. Empty text has a
// test of its own, so the outcome does not depend on how ReadPlainNumber reads it. 0 is accepted.
float Miles(const std::string& text, const std::string& option) {
  const NumberReading reading = ReadPlainNumber(text, false);
  if (text.empty() || reading.problem || reading.value < 0) {
    throw UsageError{option + " needs a number of miles of 0 or more, not '" + text + "'"};
  }
  return reading.value;
}

int WholeDays(const std::string& text) {
  // Digits only and at most six of them, so the largest value is 999999 and std::stoi can neither
  // fail nor overflow. A sign or a space is refused, and so is "0000001" for its length.
  if (text.empty() || text.size() > 6 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    throw UsageError{"--days needs a whole number of days, not '" + text + "'"};
  }
  return std::stoi(text);
}

// Asks about standard output itself, not the stream in the context. 0 means no width is known:
// output goes to a file or pipe, the query fails, or the terminal reports 0 columns.
std::size_t TerminalWidth() {
  winsize size{};
  if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
      size.ws_col > 0) {
    return size.ws_col;
  }
  return 0;
}

int RunDueCommand(const CommandContext& context) {
  const Arguments& arguments = context.arguments;
  DueRequest request;
  for (const std::string& operand : arguments.Operands()) {
    const int slot = VehicleOperand(operand);
    // Keeps the first mention of a vehicle: "3 1 3" gives 3, 1.
    if (std::find(request.slots.begin(), request.slots.end(), slot) == request.slots.end()) {
      request.slots.push_back(slot);
    }
  }
  for (const std::string& value : arguments.Values("mileage")) {
    // "1=45600" splits at index 1 into vehicle 1 and 45600 miles. "=45600" then fails in
    // VehicleOperand and "1=" in Miles, as either part would be empty.
    const std::size_t equals = value.find('=');
    if (equals == std::string::npos) {
      throw UsageError{"--mileage is VEHICLE=MILES (e.g. 1=45600), not '" + value + "'"};
    }
    const int slot = VehicleOperand(value.substr(0, equals));
    // With no vehicles named, a reading for any of the five is accepted.
    if (!request.slots.empty() &&
        std::find(request.slots.begin(), request.slots.end(), slot) == request.slots.end()) {
      throw UsageError{"--mileage " + value + ": vehicle " + std::to_string(slot) +
                       " is not among those named"};
    }
    request.mileage.emplace_back(slot, Miles(value.substr(equals + 1), "--mileage"));
  }
  // Without --within or --days the request keeps the defaults of DueRequest.
  if (arguments.Has("within")) request.within = Miles(arguments.Value("within"), "--within");
  if (arguments.Has("days")) request.days = WholeDays(arguments.Value("days"));
  if (arguments.Has("ics")) {
    // RunCommandLine has already changed to the data directory, so a relative name is taken from
    // there, not from where the program was started.
    request.ics = arguments.Value("ics");
    if (request.ics.empty()) throw UsageError{"--ics needs a file name ('-': standard output)"};
    RefuseDataFileAsOutput(request.ics);
  }
  request.quiet = arguments.Has("quiet");
  // Checked even with --quiet, so an unknown format is a usage error either way.
  request.json = OneOf(arguments, "format", {"text", "json"}, "text") == "json";
  // The clock is read once and the year taken from that result, so the two agree even when the run
  // crosses midnight at the end of a year.
  request.today = Today();
  request.currentYear = request.today.year;
  request.width = TerminalWidth();
  return RunDue(request, context.io.out, context.io.err);
}

}  // namespace

// The extern declaration in command_table.h gives this constant external linkage, so the table in
// command_table.cpp can copy it. The fields follow the order of CommandSpec, and the first is the
// word RunCommandLine compares with the first operand.
constexpr CommandSpec kDueCommand = {
    "due",
    "due [VEHICLE...] [--mileage VEHICLE=MILES]... [--within MILES] [--days DAYS] [--ics FILE] "
    "[--quiet] [--format text|json]",
    "tell which services are due, by mileage and by months (exit status 3 when one is)",
    kDueOptions,
    kDueDetails,
    RunDueCommand};

}  // namespace odovant
