/*
 * Turns the arguments of 'odovant export' into one ExportRequest and hands it to RunExport, whose
 * result becomes the command's status. RunExportCommand reads the vehicle, then the format, then
 * the switch that depends on the format, and throws UsageError when the two do not fit together.
 * kExportCommand ties that function to its name, synopsis, option table and help text. The formats
 * are spelled out in the option table, the synopsis, the help and the parsing code, so a new one
 * has to be added in each of them.
 */
#include "program/command_table.h"

#include "commands/dates.h"
#include "commands/export.h"
#include "program/command_support.h"

namespace odovant {
namespace {

// The second member is the one-letter form, 0 where there is none. The third names the option's
// value; nullptr marks a switch, which is read with Has alone.
constexpr OptionSpec kExportOptions[] = {
    {"format", 'f', "FORMAT", "csv (the default), lubelogger or json"},
    {"output", 'o', "FILE", "write to FILE instead of standard output ('-': standard output)"},
    {"skip-undated", 0, nullptr,
     "lubelogger: leave out the records whose date does not read (and the records never "
     "written), listing them on standard error"},
};

// Adjacent literals are joined into one text: output lines break only at \n, and a sentence that
// runs over two literals needs its space at the end of the first.
constexpr std::string_view kExportDetails =
    "Writes the records of vehicle VEHICLE (1 to 5), oldest first, to standard output or to "
    "FILE. A vehicle without records gives the header alone (json: no records); no data file "
    "is created.\n"
    "\n"
    "Formats:\n"
    "  csv         Odovant's own, lossless: the header line\n"
    "              Record,Mileage,ServiceDate,Description,DealerName,Location,Cost,"
    "Doc1Number,Doc1Type,Doc2Number,Doc2Type\n"
    "              then one line per record; UTF-8, commas, LF line ends, fields quoted where "
    "needed (RFC 4180). 'odovant import' reads it back to the same bytes.\n"
    "  lubelogger  for LubeLogger's import of service records: the header line\n"
    "              Date,Odometer,Description,Cost,Notes,Tags,extrafield_Dealer,"
    "extrafield_Location,extrafield_Doc1Number,extrafield_Doc1Type,extrafield_Doc2Number,"
    "extrafield_Doc2Type\n"
    "              then one line per record: the date as YYYY-MM-DD, the mileage in whole miles "
    "(halves away from zero), the cost with two decimals, the dealer, the location and the "
    "documents in words as the notes (\"Dealer: Smith Motors; Location: Springfield; #A123 "
    "Receipt\"), the tag odovant, and the same details in the extra fields.\n"
    "              LubeLogger rejects a whole file over one date it cannot read and dates an "
    "empty one today, so a record whose date does not read, or a record never written, stops "
    "the export: every such record is listed on standard error, nothing is written and the "
    "status is 1, unless --skip-undated leaves them out.\n"
    "              ServiceDate is read as month/day/year, with /, - or . between the parts. A "
    "two-digit year YY is 19YY when YY is above the last two digits of the current year, "
    "otherwise 20YY.\n"
    "  json        one object, for scripts: {\"format\": \"odovant\", \"version\": 1, "
    "\"vehicle\": {\"number\", \"name\", \"sheet\": {the 24 sheet items by name: make, year, "
    "model, bodyType, vin, licenseNumber, licenseState, weight, warrantyTerms, "
    "serviceInterval, purchaseMileage, options, dealer, dealerAddress, salesman, purchaseDate, "
    "purchaseCost, lender, lenderAddress, rate, saleDate, salePrice, buyer, buyerAddress}}, "
    "\"records\": [{\"record\", \"mileage\", \"serviceDate\", \"description\", "
    "\"dealerName\", \"location\", \"cost\", \"doc1Number\", \"doc1Type\", \"doc2Number\", "
    "\"doc2Type\"}]}, numbers and texts as in csv.\n"
    "\n"
    "Numbers are written as the shortest plain decimal that reads back as the same value "
    "(19.95, 45678, 0.5): no exponent, no grouping, no currency symbol. Texts are written in "
    "UTF-8 without the blanks that pad them in the record: trailing blanks, and leading blanks "
    "of ServiceDate, Doc1Number and Doc2Number (and of the sheet's Weight and SaleDate). A zero "
    "byte (a place never written) is written as the blank the screens show for it.\n"
    "\n"
    "With --output FILE the output goes to a temporary file beside FILE, renamed over FILE "
    "once complete, so a failure leaves FILE as it was. A new FILE gets the permissions the "
    "umask allows; an existing one keeps its own. An existing FILE that is not a regular file "
    "(a FIFO, a device) is written directly. FILE may not be one of the data files. A closed "
    "pipe ends the command quietly.\n";

int RunExportCommand(const CommandContext& context) {
  const Arguments& arguments = context.arguments;
  RequireOperands(arguments, 1, "VEHICLE");
  ExportRequest request;
  request.slot = VehicleOperand(arguments.Operands()[0]);
  const std::string format = OneOf(arguments, "format", {"csv", "lubelogger", "json"}, "csv");
  // Whatever is neither json nor lubelogger becomes csv, so a name added to the list above without
  // a branch here would be exported as csv without an error.
  request.format = format == "json"         ? ExportFormat::kJson
                   : format == "lubelogger" ? ExportFormat::kLubeLogger
                                            : ExportFormat::kCsv;
  request.skipUndated = arguments.Has("skip-undated");
  // The resulting format is tested, not the presence of --format: 'export 1 --skip-undated' is
  // refused too, because the format has then fallen back to csv. The throw comes before RunExport,
  // so no output has been started.
  if (request.skipUndated && request.format != ExportFormat::kLubeLogger) {
    throw UsageError{"--skip-undated goes with --format lubelogger only"};
  }
  request.output = OutputOption(arguments);
  // Settles the century of two-digit years. With 2026 as the current year, 26 reads as 2026 and 27
  // as 1927. The year is taken once, so the whole run is judged by the same one.
  request.currentYear = CurrentYear();
  // Only the error stream is passed on; where the records go is settled by request.output.
  return RunExport(request, context.io.err);
}

}  // namespace

constexpr CommandSpec kExportCommand = {
    "export",
    "export VEHICLE [--format csv|lubelogger|json] [--output FILE] [--skip-undated]",
    "write a vehicle's records as CSV, LubeLogger CSV or JSON",
    kExportOptions,
    kExportDetails,
    RunExportCommand};

}  // namespace odovant
