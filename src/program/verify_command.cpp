/*
 * Decides what a report is to be checked against and passes that to RunVerify. The source is
 * either an export named by --csv or a vehicle's records, and the number of operands follows from
 * the choice: one with --csv, two without. Only the chosen source is filled in; the other member
 * of the VerifyRequest keeps its initial value.
 */
#include "commands/dates.h"
#include "commands/verify.h"
#include "program/command_support.h"
#include "program/command_table.h"

namespace odovant {
namespace {

constexpr OptionSpec kVerifyOptions[] = {
    {"csv", 0, "FILE",
     "check against FILE, an export ('odovant export VEHICLE --format csv' with the report's "
     "filters), instead of a vehicle's records"},
};

constexpr std::string_view kVerifyDetails =
    "Checks that the service-history report REPORT.html (made by 'odovant report') shows the "
    "records it was made from: those of vehicle VEHICLE (1 to 5), filtered as the report says "
    "it was, or those of an export given with --csv. Every row of the report's history must "
    "be the record of its number, and the record count and the SHA-256 in the report's foot "
    "must be those of 'odovant export VEHICLE --format csv' with the report's filters.\n"
    "\n"
    "Says on standard output whether the report matches, or the first record that differs. "
    "Nothing is written to any file.\n"
    "\n"
    "Exit status: 0 the report matches, 1 it does not (or a file cannot be read), 2 a usage "
    "error or a file that is not a report Odovant can check.\n";

int RunVerifyCommand(const CommandContext& context) {
  const Arguments& arguments = context.arguments;
  VerifyRequest request;
  if (arguments.Has("csv")) {
    RequireOperands(arguments, 1, "REPORT.html");
    request.csv = arguments.Value("csv");
    // An empty name would look the same as a csv member that was never set.
    if (request.csv.empty()) throw UsageError{"--csv needs a file name"};
  } else {
    // The message names what is still missing: both operands when none was given, otherwise the
    // vehicle or its alternative.
    RequireOperands(
        arguments, 2,
        arguments.Operands().empty() ? "REPORT.html and VEHICLE" : "VEHICLE (or --csv FILE)");
    request.slot = VehicleOperand(arguments.Operands()[1]);
  }
  // In range on both paths, since each has required at least one operand. The report comes first,
  // unlike the other commands, which begin with VEHICLE.
  request.report = arguments.Operands()[0];
  request.currentYear = CurrentYear();
  return RunVerify(request, context.io.out, context.io.err);
}

}  // namespace

constexpr CommandSpec kVerifyCommand = {
    "verify",
    "verify REPORT.html VEHICLE | verify REPORT.html --csv FILE",
    "check that a report shows a vehicle's records (or an export's)",
    kVerifyOptions,
    kVerifyDetails,
    RunVerifyCommand};

}  // namespace odovant
