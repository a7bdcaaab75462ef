/*
 * Turns the operands and the --max-gap option of "check" into a list of vehicle numbers and an
 * optional limit, then hands both to RunCheck, whose return value becomes the exit status. A bad
 * operand throws UsageError before RunCheck starts.
 */
#include <vector>

#include "commands/check.h"
#include "program/command_support.h"
#include "program/command_table.h"

namespace odovant {
namespace {

// With 0 as its short name the option has only the long form. Its value may still be empty, as in
// --max-gap=.
constexpr OptionSpec kCheckOptions[] = {
    {"max-gap", 0, "MILES",
     "the largest plausible rise in mileage between two records in date order (default ten "
     "times the median gap between services)"},
};

// The rule lines hold no double space after their indentation, so Wrap continues a long one at
// column 2 instead of taking part of it for a term.
constexpr std::string_view kCheckDetails =
    "Runs the plausibility rules over the stored logs of the vehicles named (1 to 5; without "
    "one, every vehicle that has a log), as the import runs them over the rows it reads. Like "
    "a linter: nothing is printed and the exit status is 0 when all is well; otherwise each "
    "finding is a line on standard output, FILE:RECORD N: FIELD: what (Car1File.001:RECORD "
    "12: Mileage: 456780 is 411102 above 45678, ...), and the exit status is 1. Reads beside "
    "other runs and changes nothing.\n"
    "\n"
    "The rules:\n"
    "  a mileage lower than the previous record's, in date order;\n"
    "  a rise in mileage above ten times the median gap between services (or --max-gap);\n"
    "  a service date that does not read as a date (MM/DD/YY), or lies in the future;\n"
    "  a record dated before the sheet's purchase date, or below its purchase mileage;\n"
    "  a record the same, byte for byte, as an earlier one;\n"
    "  a record never written (all zero bytes) inside the log.\n"
    "  A mileage of 0 and a blank date take part in no rule that needs them.\n";

int RunCheckCommand(const CommandContext& context) {
  std::vector<int> slots;
  for (const std::string& operand : context.arguments.Operands()) {
    // Numbers keep the order given, repeats included; with no operands the list stays empty.
    slots.push_back(VehicleOperand(operand));
  }
  // Stays empty without --max-gap, so RunCheck can tell "not given" from any number.
  std::optional<float> maxGap;
  if (context.arguments.Has("max-gap")) maxGap = MilesOption(context.arguments, "max-gap");
  return RunCheck(slots, maxGap, context.io.out, context.io.err, "odovant check: ");
}

}  // namespace

constexpr CommandSpec kCheckCommand = {
    "check",
    "check [--max-gap MILES] [VEHICLE...]",
    "find the records of the logs that are likely wrong (a mistyped mileage, a date to come)",
    kCheckOptions,
    kCheckDetails,
    RunCheckCommand};

}  // namespace odovant
