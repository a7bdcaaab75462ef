/*
 * Checks the command line of 'odovant import' and fills an ImportRequest, whose options member
 * says how the file is to be read. The operands come first, VEHICLE before FILE, then the format,
 * because --date-order is accepted or refused by it. Every UsageError here is thrown before
 * RunImport is called, so a mistyped option adds nothing to the log. RunImport then does the
 * reading, checking and adding, and its result is the command's status.
 */
#include "program/command_table.h"

#include "commands/dates.h"
#include "commands/import.h"
#include "program/command_support.h"

namespace odovant {
namespace {

// Options without a value carry nullptr as their third member and are only tested for presence
// below.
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
  // Tested apart from the single-operand case below so that the message can name both missing
  // operands. With one operand given, the vehicle is read first and only then is FILE reported as
  // missing.
  if (operands.empty()) throw UsageError{"missing VEHICLE and FILE ('-' reads standard input)"};
  ImportRequest request;
  request.slot = VehicleOperand(operands[0]);
  if (operands.size() < 2) throw UsageError{"missing FILE ('-' reads standard input)"};
  // At least two operands are certain by now, so this can only object to extra ones; that is why
  // there is no name of a missing operand to pass.
  RequireOperands(arguments, 2, "");
  // Kept as typed, '-' included; nothing is opened here.
  request.file = operands[1];
  // An empty operand still counts as one, for example from an unset shell variable in quotes, so
  // the count alone does not catch it.
  if (request.file.empty()) throw UsageError{"FILE must not be empty ('-' reads standard input)"};

  ImportOptions& options = request.options;
  const std::string format = OneOf(arguments, "format", {"csv", "lubelogger"}, "csv");
  options.format = format == "lubelogger" ? ImportFormat::kLubeLogger : ImportFormat::kCsv;
  // Presence is what counts, not the value: '--date-order mdy' with csv is refused although mdy is
  // the default order. Without the option, dateOrder keeps the value ImportOptions starts with.
  if (arguments.Has("date-order")) {
    if (options.format != ImportFormat::kLubeLogger) {
      throw UsageError{"--date-order goes with --format lubelogger only"};
    }
    const std::string order = OneOf(arguments, "date-order", {"mdy", "dmy", "ymd"}, "mdy");
    // The last branch stands for mdy, so a new order in the list above needs a branch of its own
    // here.
    options.dateOrder = order == "dmy"   ? DateOrder::kDayMonthYear
                        : order == "ymd" ? DateOrder::kYearMonthDay
                                         : DateOrder::kMonthDayYear;
  }
  if (arguments.Has("delimiter")) {
    const std::string delimiter = arguments.Value("delimiter");
    // The word tab and a real tab character both give '\t'. Otherwise exactly one byte of
    // punctuation is taken: ';' passes, while 'x', a space, the empty text and a character of
    // several UTF-8 bytes go to the error. The quote is left out because it encloses fields. The
    // cast to unsigned char is needed because ispunct is undefined for negative values, which a
    // plain char above 127 can have.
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
  // The pivot for two-digit years: with 2026 as the current year, 27 becomes 1927 and 26 becomes
  // 2026.
  options.currentYear = CurrentYear();
  request.dryRun = arguments.Has("dry-run");
  request.allowDuplicates = arguments.Has("allow-duplicates");
  // Both streams are handed over: the result message and the list of problems are separate
  // outputs.
  return RunImport(request, context.io.out, context.io.err);
}

}  // namespace

constexpr CommandSpec kImportCommand = {
    "import",
    "import VEHICLE [--format csv|lubelogger] [--dry-run] [--cut] [--allow-duplicates] "
    "[--delimiter CHAR] [--date-order mdy|dmy|ymd] [--decimal-comma] FILE|-",
    "add records to a vehicle from a CSV or LubeLogger file",
    kImportOptions,
    kImportDetails,
    RunImportCommand};

}  // namespace odovant
