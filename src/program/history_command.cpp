/*
 * Turns the arguments of 'odovant history' into a HistoryRequest and lets RunHistory do the
 * listing. The filter options are declared and read through a shared pair of helpers,
 * WithFilterOptions and FilterOptionsOf, while the options for order, format, total and pager are
 * declared and read here. A format that was not given is left open in the request instead of being
 * filled in. kHistoryCommand ties the function to its synopsis, options and help.
 */
#include "commands/dates.h"
#include "commands/history.h"
#include "program/command_support.h"
#include "program/command_table.h"

namespace odovant {
namespace {

// WithFilterOptions adds the filter options (--since, --match and the others in the synopsis) to
// these four at compile time. The array size has to follow the list: too small does not compile,
// too large leaves an empty option at the end.
constexpr auto kHistoryOptions = WithFilterOptions(std::array<OptionSpec, 4>{{
    {"newest-first", 0, nullptr, "the newest record first (the default: the oldest first)"},
    {"format", 'f', "FORMAT",
     "table (the default on a terminal), tsv (the default otherwise), jsonl or csv"},
    {"total", 0, nullptr, "close with the count of the records and the sum of their costs"},
    {"no-pager", 0, nullptr, "write directly to the terminal, without the pager"},
}});

constexpr std::string_view kHistoryDetails =
    "Writes the records of vehicle VEHICLE (1 to 5) that pass every filter given, oldest first, "
    "each with its record number as the history screen shows it. Nothing is written to the data "
    "files.\n"
    "\n"
    "Filters:\n"
    "  --since DATE, --until DATE  the service date inside the range, both ends included. DATE "
    "is ISO (2024-03-01) or as the screens store it, month/day/year (3/1/24, 03-01-2024). A "
    "service date that does not read is never inside a range; how many records that left out "
    "is said on standard error.\n"
    "  --mileage FROM-TO  the mileage inside the range, both ends included; either end may be "
    "left out (50000- or -60000).\n"
    "  --match TEXT  TEXT in one of the record's text fields (date, description, dealer, "
    "location, document numbers and types), without regard to case. Several --match must all "
    "be found, each in any field. With --regex each TEXT is a regular expression (ECMAScript, "
    "without regard to case).\n"
    "  --cost-over AMOUNT  the cost above AMOUNT.\n"
    "\n"
    "Formats:\n"
    "  table  aligned columns: Record, Date, Mileage, Cost, Description, Dealer, Location, "
    "Documents. On a terminal the texts are cut to its width with an ellipsis; otherwise they "
    "are whole.\n"
    "  tsv    the columns of the csv export separated by tabs, the texts whole.\n"
    "  csv    the lines of 'odovant export VEHICLE --format csv' with the same filters.\n"
    "  jsonl  one JSON object a line, with the keys of the json export's records.\n"
    "With --total the table ends with \"N records, total cost $X\"; tsv and csv with a row "
    "\"Total\" whose Description is the count and whose Cost is the sum; jsonl with the line "
    "{\"total\": {\"records\": N, \"cost\": X}}.\n"
    "\n"
    "On a terminal the output goes through the pager: $PAGER, or 'less -FRX' when PAGER is not "
    "set (an empty PAGER, or cat, is none). --no-pager, or a standard output that is not a "
    "terminal, writes directly.\n";

int RunHistoryCommand(const CommandContext& context) {
  const Arguments& arguments = context.arguments;
  RequireOperands(arguments, 1, "VEHICLE");
  HistoryRequest request;
  request.slot = VehicleOperand(arguments.Operands()[0]);
  // Reads back the options that WithFilterOptions put into the table, so a filter has to be known
  // to both helpers.
  request.filter = FilterOptionsOf(arguments);
  // There is no fixed default to pass to OneOf: without --format the request keeps its initial
  // value, and the help promises a table on a terminal and tsv elsewhere. The empty fallback below
  // is therefore not used, as the option is known to be present.
  if (arguments.Has("format")) {
    const std::string format = OneOf(arguments, "format", {"table", "tsv", "jsonl", "csv"}, "");
    // The last branch stands for csv; a further name in the list above needs its own branch, or it
    // would be listed as csv.
    request.format = format == "table"   ? HistoryFormat::kTable
                     : format == "tsv"   ? HistoryFormat::kTsv
                     : format == "jsonl" ? HistoryFormat::kJsonl
                                         : HistoryFormat::kCsv;
  }
  request.newestFirst = arguments.Has("newest-first");
  request.total = arguments.Has("total");
  request.noPager = arguments.Has("no-pager");
  // Needed to read two-digit years of service dates, which the range filters compare.
  request.currentYear = CurrentYear();
  return RunHistory(request, context.io.err);
}

}  // namespace

constexpr CommandSpec kHistoryCommand = {
    "history",
    "history VEHICLE [--since DATE] [--until DATE] [--mileage FROM-TO] [--match TEXT]... "
    "[--regex] [--cost-over AMOUNT] [--newest-first] [--format table|tsv|jsonl|csv] [--total] "
    "[--no-pager]",
    "show a vehicle's records, filtered, as a table or for scripts",
    kHistoryOptions,
    kHistoryDetails,
    RunHistoryCommand};

}  // namespace odovant
