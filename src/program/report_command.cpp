/*
 * Builds a ReportRequest from the vehicle and the output option of 'odovant report' and lets
 * RunReport write the HTML page. Between the two stands a check of the output name against the
 * program's data files. RunReport gets only the error stream, because the destination of the page
 * is part of the request. kReportCommand ties the function to its option and help text.
 */
#include "program/command_table.h"

#include "commands/report.h"
#include "commands/vehicle.h"
#include "program/command_support.h"

namespace odovant {
namespace {

constexpr OptionSpec kReportOptions[] = {
    {"output", 'o', "FILE", "write to FILE instead of standard output ('-': standard output)"},
};

constexpr std::string_view kReportDetails =
    "Writes the service history of vehicle VEHICLE (1 to 5) as one self-contained HTML page, "
    "to hand over with the vehicle: its name, identification, purchase and sale from the "
    "vehicle sheet; the next service due, the money spent, the miles since purchase and the "
    "cumulative cost per mile; a chart of the cost per mile and the cost of each service by "
    "mileage; every record, oldest first, with its texts whole; and the cost analysis with the "
    "figures of the cost analysis screen.\n"
    "\n"
    "The page needs nothing else: no script, nothing fetched. It opens in any browser, and "
    "prints to paper or to PDF from there (A4 or Letter; table heads repeat on each page). "
    "From the command line, for example:\n"
    "  chromium --headless --no-pdf-header-footer --print-to-pdf=h.pdf h.html\n"
    "\n"
    "A vehicle without records, or a log or sheet that cannot be read, is told on standard "
    "error with the file and the reason, the status is 1 and no output file is made. No data "
    "file is created. With --output FILE the report goes to a temporary file beside FILE, "
    "renamed over FILE once complete.\n";

int RunReportCommand(const CommandContext& context) {
  const Arguments& arguments = context.arguments;
  RequireOperands(arguments, 1, "VEHICLE");
  ReportRequest request;
  request.slot = VehicleOperand(arguments.Operands()[0]);
  request.output = OutputOption(arguments);
  // Has to come before RunReport: a finished report is renamed over FILE, so naming a data file
  // would replace the vehicle's records with a page of HTML.
  RefuseDataFileAsOutput(request.output);
  return RunReport(request, context.io.err);
}

}  // namespace

// The members follow the order name, synopsis, one-line summary, options, long help, function; the
// synopsis is written by hand and has to be kept in step with the option table.
constexpr CommandSpec kReportCommand = {
    "report",
    "report VEHICLE [--output FILE]",
    "write a vehicle's service history as an HTML page to print",
    kReportOptions,
    kReportDetails,
    RunReportCommand};

}  // namespace odovant
