#include "program/command_table.h"

#include "commands/dates.h"
#include "commands/report.h"
#include "commands/vehicle.h"
#include "program/command_support.h"

namespace odovant {
namespace {

constexpr auto kReportOptions = WithFilterOptions(std::array<OptionSpec, 3>{{
    {"output", 'o', "FILE", "write to FILE instead of standard output ('-': standard output)"},
    {"date", 0, "DATE",
     "the report's date (2026-03-15, or 3/15/26), for a report that comes out the same byte "
     "for byte; the default is today"},
    {"no-print-limit", 0, nullptr,
     "write a report of more records than a browser can print (for the screen)"},
}});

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
    "renamed over FILE once complete.\n"
    "\n"
    "FILTER: --since, --until, --mileage, --match (with --regex) and --cost-over, as in 'odovant "
    "history': the report then shows only the records that pass (the cost analysis keeps its "
    "running figures over every record and shows the rows of those). The report says what it "
    "covers: the record numbers and dates, or the filters.\n"
    "\n"
    "A report of more than 10,000 records is refused (status 1, nothing written), as no browser "
    "prints it; the message names filters that leave few enough. --no-print-limit writes it all "
    "the same.\n"
    "\n"
    "The report ends with a summary (services, money spent, the last service, the next one "
    "due), and its foot carries the record count and the SHA-256 of 'odovant export VEHICLE "
    "--format csv' with the same filters: 'odovant verify REPORT.html VEHICLE' checks it. Two "
    "reports of the same files are the same byte for byte unless the date changes (--date).\n";

int RunReportCommand(const CommandContext& context) {
  const Arguments& arguments = context.arguments;
  RequireOperands(arguments, 1, "VEHICLE");
  ReportRequest request;
  request.slot = VehicleOperand(arguments.Operands()[0]);
  request.output = OutputOption(arguments);
  request.filter = FilterOptionsOf(arguments);
  request.currentYear = CurrentYear();
  request.noPrintLimit = arguments.Has("no-print-limit");
  if (arguments.Has("date")) {
    const std::string text = arguments.Value("date");
    const auto date = ReadForeignDate(text, DateOrder::kMonthDayYear, request.currentYear);
    if (!date)
      throw UsageError{"--date must be a date such as 2026-03-15 or 3/15/26, not '" + text + "'"};
    // As the screens show a date: "03-15-2026".
    const std::string iso = IsoDate(*date);
    request.today = iso.substr(5, 2) + "-" + iso.substr(8, 2) + "-" + iso.substr(0, 4);
  }
  RefuseDataFileAsOutput(request.output);
  return RunReport(request, context.io.err);
}

}  // namespace

constexpr CommandSpec kReportCommand = {
    "report",
    "report VEHICLE [--output FILE] [--date DATE] [--no-print-limit] [FILTER...]",
    "write a vehicle's service history as an HTML page to print",
    kReportOptions,
    kReportDetails,
    RunReportCommand};

}  // namespace odovant
