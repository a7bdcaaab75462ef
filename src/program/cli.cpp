#include "program/cli.h"

#include <getopt.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "base/file_error.h"
#include "commands/dates.h"
#include "commands/export.h"
#include "commands/import.h"
#include "commands/list.h"
#include "commands/output.h"
#include "commands/report.h"
#include "commands/vehicle.h"
#include "data/record_file.h"
#include "program/version.h"

namespace odovant {
namespace {

// ---------------------------------------------------------------------------
// The program's own options.

constexpr OptionSpec kProgramOptions[] = {
    {"directory", 'C', "DIR",
     "use the data files in DIR: change into it first (relative paths after it are relative to "
     "DIR)"},
    {"printer", 0, "COMMAND",
     "send each hard copy of the screens as one print job to COMMAND, run by /bin/sh with the "
     "printed lines on its input (for example 'lp -d office'); overrides ODOVANT_PRINTER"},
    {"help", 'h', nullptr, "show this help and exit"},
    {"version", 'V', nullptr, "show the version and exit"},
};

constexpr std::string_view kProgramUsage = "[-C DIR] [COMMAND [ARGUMENT...]]";

// Help texts are written a logical line at a time and wrapped at 80
// columns when printed (see Wrap): a line "  term  text" wraps under its
// text, any other under its own indentation.
constexpr std::string_view kProgramAbout =
    "Keeps the maintenance and repair history of up to five vehicles. Without a command it "
    "opens the screens (in a terminal of at least 80 columns by 25 rows); the commands move "
    "records in and out of the data files.\n";

constexpr std::string_view kProgramDetails =
    "Environment:\n"
    "  ODOVANT_DIR      the data directory when -C is not given (ignored when empty); "
    "without either, the current directory\n"
    "  ODOVANT_PRINTER  the printer command when --printer is not given (ignored when empty); "
    "without either, hard copies are appended to Odovant.PRN\n"
    "\n"
    "Printing:\n"
    "  A hard copy of the history, the cost analysis or the vehicle sheet goes to the printer "
    "command as one job, from its first line to its last, page pauses included, in exactly the "
    "bytes Odovant.PRN would get (UTF-8 text). The command's own output is kept off the "
    "screen. A command that cannot start, ends with a status other than 0, stops reading, takes "
    "nothing for 10 seconds or is still running 10 seconds after the last line is a printer "
    "failure: the screen says why, and the program goes on.\n"
    "  On a CUPS printer:  odovant --printer 'lp -d office'   (lpstat -p lists the printers)\n"
    "  To a PDF file:      odovant --printer 'lp -d PDF'   (the queue that Debian's "
    "printer-driver-cups-pdf adds; the PDF goes to ~/PDF)\n"
    "  For a report to hand over, 'odovant report VEHICLE --output FILE.html' makes an HTML "
    "page that prints well from any browser, to paper or to PDF.\n"
    "\n"
    "Files, in the data directory:\n"
    "  Odovant.INI                    the colour choice\n"
    "  CARNAMES.001                   the five vehicle names\n"
    "  Car1File.001 ... Car5File.001  each vehicle's maintenance log\n"
    "  Veh1Stat.001 ... Veh5Stat.001  each vehicle's identification sheet\n"
    "  Odovant.PRN                    the printer: hard copies are appended to it (unless a "
    "printer command is given)\n"
    "\n"
    "Exit status: 0 success, 1 the work failed, 2 a usage error.\n"
    "\n"
    "Run 'odovant COMMAND --help' for the options of a command.\n";

// ---------------------------------------------------------------------------
// Helpers for the handlers.

int VehicleOperand(const std::string& text) {
  if (text.size() == 1 && text[0] >= '1' && text[0] <= '5') return text[0] - '0';
  throw UsageError{"VEHICLE must be one of 1 to 5, not '" + text + "'"};
}

// The value of an option that takes one of a few words.
std::string OneOf(const Arguments& arguments, std::string_view option,
                  std::initializer_list<std::string_view> words, std::string_view otherwise) {
  if (!arguments.Has(option)) return std::string(otherwise);
  const std::string value = arguments.Value(option);
  std::string list;
  for (const std::string_view word : words) {
    if (value == word) return value;
    if (!list.empty()) list += ", ";
    list += word;
  }
  throw UsageError{"--" + std::string(option) + " must be one of " + list + ", not '" + value +
                   "'"};
}

// The file of --output; "-" (standard output) when not given.
std::string OutputOption(const Arguments& arguments) {
  if (!arguments.Has("output")) return "-";
  std::string output = arguments.Value("output");
  if (output.empty()) throw UsageError{"--output needs a file name ('-': standard output)"};
  return output;
}

void RequireOperands(const Arguments& arguments, std::size_t count, std::string_view names) {
  const auto& operands = arguments.Operands();
  if (operands.size() < count) throw UsageError{"missing " + std::string(names)};
  if (operands.size() > count) {
    throw UsageError{"unexpected argument '" + operands[count] + "'"};
  }
}

// ---------------------------------------------------------------------------
// export

constexpr OptionSpec kExportOptions[] = {
    {"format", 'f', "FORMAT", "csv (the default), lubelogger or json"},
    {"output", 'o', "FILE", "write to FILE instead of standard output ('-': standard output)"},
    {"skip-undated", 0, nullptr,
     "lubelogger: leave out the records whose date does not read (and the records never "
     "written), listing them on standard error"},
};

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
  request.format = format == "json"         ? ExportFormat::kJson
                   : format == "lubelogger" ? ExportFormat::kLubeLogger
                                            : ExportFormat::kCsv;
  request.skipUndated = arguments.Has("skip-undated");
  if (request.skipUndated && request.format != ExportFormat::kLubeLogger) {
    throw UsageError{"--skip-undated goes with --format lubelogger only"};
  }
  request.output = OutputOption(arguments);
  request.currentYear = CurrentYear();
  return RunExport(request, context.io.err);
}

// ---------------------------------------------------------------------------
// import

constexpr OptionSpec kImportOptions[] = {
    {"format", 'f', "FORMAT", "csv (the default) or lubelogger"},
    {"dry-run", 'n', nullptr, "check everything and say what would be added; write nothing"},
    {"cut", 0, nullptr,
     "cut texts longer than their fields, listing every cut, instead of refusing them"},
    {"allow-duplicates", 0, nullptr,
     "add rows equal to a record already in the log instead of stopping"},
    {"delimiter", 'd', "CHAR",
     "the character between fields: , (the default), ; or another one; 'tab' for tabs"},
    {"decimal-comma", 0, nullptr,
     "numbers are written with a decimal comma (19,95; lubelogger also 1.234,50)"},
    {"date-order", 0, "ORDER",
     "lubelogger: how dates that are not YYYY-MM-DD are read: mdy "
     "(the default), dmy or ymd"},
};

constexpr std::string_view kImportDetails =
    "Adds the records of FILE ('-': standard input) after the last record of vehicle VEHICLE "
    "(1 to 5). The vehicle's name and sheet are left alone.\n"
    "\n"
    "All or nothing: the whole file is checked before anything is written. Any problem stops "
    "the import with status 1, every problem listed on standard error as FILE:LINE: COLUMN: "
    "what is wrong (LINE the line the row starts on, COLUMN the header name, left out for the "
    "row as a whole; FILE - for standard input), and the log is left as it was: a number that "
    "is not one number, a date that does not read, a text longer than its field, a character "
    "with no code page 437 form, a missing column, a row with too many or too few fields, a "
    "broken quote, bytes that are not UTF-8. A row equal to a record already in the log (the "
    "same file imported twice) is listed and stops the import too, unless --allow-duplicates. "
    "The records then go in after the last one, counted again just before; a write that fails "
    "is undone. Ctrl-C waits until the records are in.\n"
    "\n"
    "Formats:\n"
    "  csv         Odovant's own (see 'odovant export --help'): the header line exactly as "
    "export writes it (a UTF-8 byte order mark is allowed), UTF-8, CRLF or LF line ends, "
    "blank lines skipped. Record is not read: the records are numbered after the last one. "
    "Numbers are plain decimals (an exponent is allowed); an empty number reads as 0. Texts "
    "are padded as the entry form pads them, so what export wrote comes back as the same "
    "bytes, and a never-written record comes back as blanks and zeros.\n"
    "  lubelogger  a LubeLogger export of service records, or Odovant's: the header names "
    "matched without regard to case or outer blanks, with their aliases (Date; Odometer, Odo; "
    "Description; Cost, Total Cost, TotalCost, Total Price; Notes, Note; Tags; "
    "extrafield_Dealer, extrafield_Location, extrafield_Doc1Number, extrafield_Doc1Type, "
    "extrafield_Doc2Number, extrafield_Doc2Type); other columns are ignored; Odometer and Cost "
    "are required. A cost may carry a currency symbol or code and thousands separators "
    "($1,234.50). Dates are YYYY-MM-DD or follow --date-order, with /, - or . between the "
    "parts; a two-digit year YY is 19YY when YY is above the last two digits of the current "
    "year, otherwise 20YY. They are stored as MM/DD/YY (1/3/2026 as 01/03/26). Odovant has "
    "no notes or tags: they are checked, not kept, and the import says so.\n"
    "\n"
    "A dry run says: 2 records would be added to vehicle 1 (Ford Escort) as records 8 to 9. "
    "The import itself says: 2 records added to vehicle 1 (Ford Escort) as records 8 to 9.\n";

int RunImportCommand(const CommandContext& context) {
  const Arguments& arguments = context.arguments;
  const auto& operands = arguments.Operands();
  if (operands.empty()) throw UsageError{"missing VEHICLE and FILE ('-' reads standard input)"};
  ImportRequest request;
  request.slot = VehicleOperand(operands[0]);
  if (operands.size() < 2) throw UsageError{"missing FILE ('-' reads standard input)"};
  RequireOperands(arguments, 2, "");
  request.file = operands[1];
  if (request.file.empty()) throw UsageError{"FILE must not be empty ('-' reads standard input)"};

  ImportOptions& options = request.options;
  const std::string format = OneOf(arguments, "format", {"csv", "lubelogger"}, "csv");
  options.format = format == "lubelogger" ? ImportFormat::kLubeLogger : ImportFormat::kCsv;
  if (arguments.Has("date-order")) {
    if (options.format != ImportFormat::kLubeLogger) {
      throw UsageError{"--date-order goes with --format lubelogger only"};
    }
    const std::string order = OneOf(arguments, "date-order", {"mdy", "dmy", "ymd"}, "mdy");
    options.dateOrder = order == "dmy"   ? DateOrder::kDayMonthYear
                        : order == "ymd" ? DateOrder::kYearMonthDay
                                         : DateOrder::kMonthDayYear;
  }
  if (arguments.Has("delimiter")) {
    const std::string delimiter = arguments.Value("delimiter");
    if (delimiter == "tab" || delimiter == "\t") {
      options.delimiter = '\t';
    } else if (delimiter.size() == 1 && std::ispunct(static_cast<unsigned char>(delimiter[0])) &&
               delimiter[0] != '"') {
      options.delimiter = delimiter[0];
    } else {
      throw UsageError{
          "--delimiter must be one punctuation character other than a quote, or "
          "'tab', not '" +
          delimiter + "'"};
    }
  }
  options.decimalComma = arguments.Has("decimal-comma");
  options.cut = arguments.Has("cut");
  options.currentYear = CurrentYear();
  request.dryRun = arguments.Has("dry-run");
  request.allowDuplicates = arguments.Has("allow-duplicates");
  return RunImport(request, context.io.out, context.io.err);
}

// ---------------------------------------------------------------------------
// list

constexpr std::string_view kListDetails =
    "Shows the five vehicles as a table: the number, the name, the record count and the "
    "mileage of the latest record (the one with the highest number; '-' when there is none). "
    "Creates no file. A vehicle whose files cannot be read shows its number alone, and why "
    "is said on standard error (exit status 1).\n";

int RunListCommand(const CommandContext& context) {
  RequireOperands(context.arguments, 0, "");
  return RunList(context.io.out, context.io.err, "odovant list: ");
}

// ---------------------------------------------------------------------------
// report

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
  RefuseDataFileAsOutput(request.output);
  return RunReport(request, context.io.err);
}

// ---------------------------------------------------------------------------
// The table of commands: a new command is one entry here and its handler.

const CommandSpec kCommands[] = {
    {"export", "export VEHICLE [--format csv|lubelogger|json] [--output FILE] [--skip-undated]",
     "write a vehicle's records as CSV, LubeLogger CSV or JSON", kExportOptions, kExportDetails,
     RunExportCommand},
    {"import",
     "import VEHICLE [--format csv|lubelogger] [--dry-run] [--cut] [--allow-duplicates] "
     "[--delimiter CHAR] [--date-order mdy|dmy|ymd] [--decimal-comma] FILE|-",
     "add records to a vehicle from a CSV or LubeLogger file", kImportOptions, kImportDetails,
     RunImportCommand},
    {"report", "report VEHICLE [--output FILE]",
     "write a vehicle's service history as an HTML page to print", kReportOptions, kReportDetails,
     RunReportCommand},
    {"list",
     "list",
     "show the five vehicles: name, record count, latest mileage",
     {},
     kListDetails,
     RunListCommand},
};

// ---------------------------------------------------------------------------
// Help texts.

constexpr OptionSpec kHelpOption = {"help", 'h', nullptr, "show this help and exit"};

// Wraps each line of text at 80 columns. A line "  term  text" goes on
// under its text; any other line under its own indentation.
std::string Wrap(std::string_view text) {
  constexpr std::size_t kWidth = 80;
  std::string out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.size() <= kWidth) {
      out += line;
      out += '\n';
      continue;
    }
    std::size_t hang = line.find_first_not_of(' ');
    const std::size_t gap = line.find("  ", hang);
    if (gap != std::string_view::npos) hang = line.find_first_not_of(' ', gap);
    std::string current(line.substr(0, hang));
    std::string_view rest = line.substr(hang);
    bool first = true;
    while (!rest.empty()) {
      const std::size_t space = rest.find(' ');
      const std::string_view word = rest.substr(0, space);
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
      if (!first && current.size() + 1 + word.size() > kWidth) {
        out += current + '\n';
        current.assign(hang, ' ');
      } else if (!first) {
        current += ' ';
      }
      // A word too long for any line (a header line) breaks after a comma.
      std::string_view piece = word;
      while (current.size() + piece.size() > kWidth) {
        const std::size_t room = kWidth - current.size();
        const std::size_t comma = piece.substr(0, room).rfind(',');
        if (comma == std::string_view::npos) break;
        out += current + std::string(piece.substr(0, comma + 1)) + '\n';
        current.assign(hang, ' ');
        piece.remove_prefix(comma + 1);
      }
      current += piece;
      first = false;
    }
    out += current + '\n';
  }
  return out;
}

std::string OptionLines(std::span<const OptionSpec> options) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::size_t width = 0;
  for (const OptionSpec& option : options) {
    std::string left = option.shortName ? std::string("  -") + option.shortName + ", " : "      ";
    left += "--";
    left += option.name;
    if (option.argument) {
      left += ' ';
      left += option.argument;
    }
    width = std::max(width, left.size());
    lines.emplace_back(left, option.help);
  }
  std::string out;
  for (const auto& [left, help] : lines) {
    out += left + std::string(width - left.size() + 2, ' ') + help + "\n";
  }
  return Wrap(out);
}

std::string ShortUsage(const CommandSpec* command) {
  std::string out = "Usage: odovant ";
  if (command) {
    out += "[-C DIR] ";
    out += command->usage;
    out += "\nTry 'odovant ";
    out += command->name;
    out += " --help' for more information.\n";
  } else {
    out += kProgramUsage;
    out += "\nTry 'odovant --help' for more information.\n";
  }
  return out;
}

// ---------------------------------------------------------------------------
// Parsing with getopt_long, from a table of options.

const OptionSpec* FindOption(std::span<const OptionSpec> options, int value) {
  for (std::size_t i = 0; i < options.size(); ++i) {
    const int id = options[i].shortName ? options[i].shortName : 256 + static_cast<int>(i);
    if (id == value) return &options[i];
  }
  return nullptr;
}

}  // namespace

class CommandLine {
 public:
  // Parses argv[0..argc) (argv[0] the program or command name). With
  // stopAtOperand, parsing stops at the first operand (the command);
  // otherwise options and operands may come in any order.
  static Arguments Parse(int argc, char** argv, std::span<const OptionSpec> options,
                         bool stopAtOperand) {
    std::string shortOptions = stopAtOperand ? "+:" : ":";
    std::vector<option> longOptions;
    for (std::size_t i = 0; i < options.size(); ++i) {
      const OptionSpec& entry = options[i];
      const int id = entry.shortName ? entry.shortName : 256 + static_cast<int>(i);
      if (entry.shortName) {
        shortOptions += entry.shortName;
        if (entry.argument) shortOptions += ':';
      }
      longOptions.push_back(
          {entry.name, entry.argument ? required_argument : no_argument, nullptr, id});
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    Arguments arguments;
    opterr = 0;
    optind = 0;  // start afresh: a command's arguments are parsed after the program's
    for (;;) {
      const int c = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr);
      if (c == -1) break;
      const std::string given = optind > 0 && optind <= argc ? argv[optind - 1] : "";
      if (c == '?') {
        const OptionSpec* known = FindOption(options, optopt);
        if (known && optopt != 0) {
          throw UsageError{"option '--" + std::string(known->name) + "' takes no value"};
        }
        if (optopt != 0 && given.rfind("--", 0) != 0) {
          throw UsageError{std::string("unknown option '-") + static_cast<char>(optopt) + "'"};
        }
        throw UsageError{"unknown option '" + given.substr(0, given.find('=')) + "'"};
      }
      if (c == ':') {
        const OptionSpec* known = FindOption(options, optopt);
        const std::string name = known ? std::string("--") + known->name : given;
        throw UsageError{"option '" + name + "' needs a value (" +
                         (known ? known->argument : "VALUE") + ")"};
      }
      const OptionSpec* found = FindOption(options, c);
      arguments.options_.emplace_back(found->name, found->argument && optarg ? optarg : "");
    }
    for (int i = optind; i < argc; ++i) arguments.operands_.emplace_back(argv[i]);
    return arguments;
  }
};

bool Arguments::Has(std::string_view option) const {
  for (const auto& [name, value] : options_) {
    if (name == option) return true;
  }
  return false;
}

std::string Arguments::Value(std::string_view option) const {
  std::string found;
  for (const auto& [name, value] : options_) {
    if (name == option) found = value;
  }
  return found;
}

std::vector<std::string> Arguments::Values(std::string_view option) const {
  std::vector<std::string> found;
  for (const auto& [name, value] : options_) {
    if (name == option) found.push_back(value);
  }
  return found;
}

std::span<const CommandSpec> Commands() {
  return kCommands;
}

std::string ProgramHelp() {
  std::string out = "Usage: odovant ";
  out += kProgramUsage;
  out += "\n\n";
  out += Wrap(kProgramAbout);
  out += "\nCommands:\n";
  std::size_t width = 0;
  for (const CommandSpec& command : kCommands) width = std::max(width, command.name.size());
  std::string commands;
  for (const CommandSpec& command : kCommands) {
    commands += "  " + std::string(command.name) +
                std::string(width - command.name.size() + 3, ' ') + std::string(command.summary) +
                "\n";
  }
  out += Wrap(commands);
  out += "\nOptions:\n";
  out += OptionLines(kProgramOptions);
  out += "\n";
  out += Wrap(kProgramDetails);
  return out;
}

std::string CommandHelp(const CommandSpec& command) {
  std::string out = "Usage: odovant [-C DIR] ";
  out += command.usage;
  out += "\n\n";
  out += Wrap(command.details);
  std::vector<OptionSpec> options(command.options.begin(), command.options.end());
  options.push_back(kHelpOption);
  out += "\nOptions:\n";
  out += OptionLines(options);
  return out;
}

namespace {

// Changes into the data directory; a failure is a usage error.
void ChangeDirectory(const std::string& directory, std::string_view from) {
  if (::chdir(directory.c_str()) != 0) {
    throw UsageError{std::string(from) + "cannot change to directory '" + directory +
                     "': " + std::strerror(errno)};
  }
}

int Fail(std::ostream& err, const CommandSpec* command, const UsageError& error) {
  err << "odovant";
  if (command) err << ' ' << command->name;
  err << ": " << error.message << "\n" << ShortUsage(command);
  return 2;
}

}  // namespace

int RunCommandLine(int argc, char** argv, int (*runScreens)(const Arguments& program),
                   CommandIo io) {
  Arguments program;
  try {
    program = CommandLine::Parse(argc, argv, kProgramOptions, true);
  } catch (const UsageError& error) {
    return Fail(io.err, nullptr, error);
  }
  if (program.Has("help")) {
    io.out << ProgramHelp();
    return 0;
  }
  if (program.Has("version")) {
    io.out << "odovant " << kVersion << "\n";
    return 0;
  }

  const CommandSpec* command = nullptr;
  const auto& operands = program.Operands();
  if (!operands.empty()) {
    for (const CommandSpec& candidate : kCommands) {
      if (candidate.name == operands[0]) command = &candidate;
    }
    if (!command) return Fail(io.err, nullptr, UsageError{"unknown command '" + operands[0] + "'"});
  }

  Arguments arguments;
  if (command) {
    // The command's own arguments, from its name on.
    const int first = argc - static_cast<int>(operands.size());
    std::vector<OptionSpec> options(command->options.begin(), command->options.end());
    options.push_back(kHelpOption);
    try {
      arguments = CommandLine::Parse(argc - first, argv + first, options, false);
    } catch (const UsageError& error) {
      return Fail(io.err, command, error);
    }
    if (arguments.Has("help")) {
      io.out << CommandHelp(*command);
      return 0;
    }
  }

  // The data directory, before anything is opened.
  try {
    // Each -C from the one before, as git does.
    const std::vector<std::string> directories = program.Values("directory");
    for (const std::string& directory : directories) ChangeDirectory(directory, "");
    const char* environment = std::getenv("ODOVANT_DIR");
    if (directories.empty() && environment && *environment) {
      ChangeDirectory(environment, "ODOVANT_DIR: ");
    }
  } catch (const UsageError& error) {
    io.err << "odovant: " << error.message << "\n";
    return 2;
  }

  if (!command) return runScreens(program);
  // What the data files had to tell (a cut-off write rolled back, writes
  // without a journal): one line each, whatever the command's outcome.
  const auto tellFileNotes = [&io, command] {
    for (const FileNote& note : TakeFileNotes()) {
      io.err << "odovant " << command->name << ": " << note.OneLine() << "\n";
    }
  };
  try {
    const int status = command->run(CommandContext{arguments, program, io});
    tellFileNotes();
    return status;
  } catch (const UsageError& error) {
    tellFileNotes();
    return Fail(io.err, command, error);
  } catch (const FileError& error) {
    tellFileNotes();
    io.err << "odovant " << command->name << ": " << error.what() << "\n";
    return 1;
  } catch (const BrokenPipe&) {
    // The reader has gone: nothing more to say. 128 + SIGPIPE, as a shell
    // reports a command ended by a closed pipe.
    return 141;
  }
}

}  // namespace odovant
