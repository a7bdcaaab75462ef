/*
 * Turns the rows of a CSV file into maintenance records, one for each call of Next that returns
 * true. Row sends every row on by state_ and section_, header rows fill columns_, and ServiceRow
 * uses that mapping and the plans_ drawn from it to fill the record. A bad row is told and counted
 * in problems_ and reading goes on, while an unreadable header or an unknown format stops it. Some
 * checks, such as the one for a second vehicle, wait for Finish, so the problem count is complete
 * only once Next has returned false.
 */
#include "commands/import_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "base/cp437.h"
#include "commands/export.h"
#include "commands/field_text.h"
#include "commands/numbers.h"
#include "data/fields.h"

namespace odovant {
namespace {

using R = MaintenanceRecord;

// A value in a message, in quotes; a long one cut short.
std::string Quoted(std::string_view text, std::size_t shown = 40) {
  std::string out = "\"";
  if (text.size() <= shown) {
    out += text;
  } else {
    // Cut at a character boundary.
    std::size_t end = shown;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    // The loop has stepped back over continuation bytes (10xxxxxx), so no character is split: with
    // a two-byte character at offsets 39 and 40 and a limit of 40, the cut falls at 39.
    out += text.substr(0, end);
    out += "...";
  }
  return out + "\"";
}

// At least four digits are written, so a line feed gives U+000A, and a larger code point takes as
// many as it needs. Even eight digits with "U+" and the closing zero fill 11 of the 16 bytes.
std::string CodePoint(char32_t cp) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
  return text;
}

// How a character with no code page 437 form is named in a message.
std::string NoGlyph(std::string_view field, const Cp437Failure& failure) {
  // Control characters are named in words, because printing one raw would break up the message;
  // this covers those below 0x20 and the range 0x7F to 0x9F.
  const char32_t cp = failure.codePoint;
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
    const char* what = cp == '\n' || cp == '\r' ? "a line break" : cp == '\t' ? "a tab" : nullptr;
    return std::string(what ? what : "a control character") + " (" + CodePoint(cp) +
           ") has no place in a text";
  }
  // The failure gives only where the character starts. Its length is found by counting the
  // continuation bytes that follow, so the offset must refer to this same field text.
  std::size_t length = 1;
  while (failure.offset + length < field.size() &&
         (static_cast<unsigned char>(field[failure.offset + length]) & 0xC0) == 0x80) {
    ++length;
  }
  return "the character " + std::string(field.substr(failure.offset, length)) + " (" +
         CodePoint(cp) + ") has no code page 437 form";
}

// A number as written, for a message: outer blanks off, a long one cut.
std::string Shown(std::string_view text) {
  // Reuses the shortening of Quoted and then takes off the two quotes, which are there even for an
  // empty text.
  text = Trim(text);
  const std::string quoted = Quoted(text);
  return quoted.substr(1, quoted.size() - 2);
}

bool Blank(std::string_view text) {
  return Trim(text).empty();
}

// The index of the description in kLogFields, the same number as kDescription in the format
// tables. A change of the field order must reach both.
constexpr int kDescriptionField = 2;

// The names stand in the numeric order of DateOrder, which is also what DatePatternOrder returns:
// 0, 1 and 2.
const char* OrderName(DateOrder order) {
  static constexpr const char* kOrders[] = {"month/day/year", "day/month/year", "year/month/day"};
  return kOrders[static_cast<int>(order)];
}

// "A", "A and B", "A, B and C".
std::string Listed(const std::vector<std::string>& names) {
  // The last name is joined with "and", the ones between with commas; an empty list gives an empty
  // text.
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

// Whether a text may hold bytes that are not UTF-8: any byte from 0x80 up
// (a number or a record number is a few bytes, looked at one by one).
bool AnyHighByte(std::string_view text) {
  // Eight bytes at a time, then four, then one by one.
  std::uint64_t any = 0;
  // All bytes are gathered into one word with OR and the top bits tested once at the end. A text
  // of 13 bytes takes one step of eight, one of four and one single byte. Byte order does not
  // matter, since the mask is the same for each byte.
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    // memcpy lets the word be read from any address, where a cast pointer would break the
    // alignment and aliasing rules.
    std::memcpy(&word, text.data() + i, sizeof word);
    any |= word;
  }
  if (i + 4 <= text.size()) {
    std::uint32_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    any |= word;
    i += 4;
  }
  for (; i < text.size(); ++i) any |= static_cast<unsigned char>(text[i]);
  return (any & 0x8080808080808080u) != 0;
}

// A text of printable ASCII alone (as the row says) stored as it is, its
// padding dropped, where it fits the field; false, nothing stored, where it
// does not (it is then read as any other text, and told too long).
bool StorePrintable(std::string_view value, const FieldSpec& field, MaintenanceRecord& record) {
  const auto fitted = FittedFieldText(value, field.text.width, field.justify);
  if (!fitted) return false;
  record.SetText(field.text, *fitted, field.justify);
  return true;
}

// Used for the name given with --vehicle, so "golf" finds "Golf". The list of vehicles in the file
// is compared exactly instead.
bool SameName(std::string_view a, std::string_view b) {
  return Lower(Trim(a)) == Lower(Trim(b));
}

}  // namespace

// With kAuto, format_ and rules_ are provisional until FirstRow replaces them. The stream is held
// by reference and must outlive the reader.
ImportReader::ImportReader(ByteSource& source, std::string fileName, const ImportOptions& options,
                           std::ostream& problems)
    : reader_(source, options.delimiter),
      fileName_(std::move(fileName)),
      options_(options),
      format_(options.format),
      rules_(RulesOf(options.format)),
      out_(problems) {}

// Writes a message without counting it, for things that do not stop the import, such as a skipped
// fill-up, a rounded number or a cut text.
void ImportReader::Report(long long line, std::string_view column, std::string_view what) {
  out_ << fileName_ << ':' << line << ": ";
  if (!column.empty()) out_ << column << ": ";
  out_ << what << '\n';
}

// Everything that must refuse the import goes through here, as problems_ is raised nowhere else in
// these methods.
void ImportReader::Problem(long long line, std::string_view column, std::string_view what) {
  ++problems_;
  Report(line, column, what);
}

// LubeLogger's answer is fixed; for the other formats the names are those gathered from the
// headers read so far, each listed once.
std::string ImportReader::UnkeptColumns() const {
  if (format_ == ImportFormat::kLubeLogger) return "Notes and Tags";
  return Listed(unkept_);
}

// Gives the name the file itself uses, such as "Odo", so that a message matches what the user
// sees. Where the current header has no column for the field, the log's own name stands in.
std::string ImportReader::ColumnName(int field) const {
  for (const Column& column : columns_) {
    if (column.target.target == Target::kField && column.target.field == field) return column.name;
  }
  return std::string(kLogFields[static_cast<std::size_t>(field)].name);
}

// ---------------------------------------------------------------------------
// The file: its format, its sections, their headers.

bool ImportReader::Next(MaintenanceRecord& record, long long& line) {
  // Rows that yield no record are consumed here: headers, section lines, skipped rows and rows
  // with problems. line is set before the row is judged, so it moves on for those as well.
  while (state_ != State::kStopped && reader_.Next(row_)) {
    line = row_.Line();
    if (Row(row_, record)) return true;
  }
  // The closing checks run once, even if Next is called again after the end. They are left out
  // after a stop, where the reason has been told already and the rest of the file was not seen.
  if (!finished_) {
    finished_ = true;
    if (state_ != State::kStopped) Finish();
  }
  state_ = State::kStopped;
  return false;
}

bool ImportReader::Row(const CsvRow& row, MaintenanceRecord& record) {
  if (state_ == State::kFirst) {
    sawRow_ = true;
    FirstRow(row);
    return false;
  }
  // Tested before the header and the rows, so a new section can begin at any point, even straight
  // after another section's title with no header or rows between.
  if (rules_.sections != SectionStyle::kNone && IsSectionLine(row)) {
    StartSection(row);
    return false;
  }
  if (state_ == State::kSectionHeader) {
    SectionHeader(row);
    return false;
  }
  // Rows before the first section line belong to nothing and are dropped.
  if (state_ == State::kOutside) return false;
  switch (section_) {
    case SectionKind::kServices:
      return ServiceRow(row, record);
    case SectionKind::kFuel:
      ++fuelRows_;
      Report(row.Line(), "", "a fuel fill-up, not a service: skipped");
      return false;
    case SectionKind::kCategories:
      LearnCategory(row);
      return false;
    case SectionKind::kMetadata:
      LearnMetadata(row);
      return false;
    case SectionKind::kOther:
      return false;
  }
  return false;
}

// Settles the format where it is still open and decides what the first row is: a header in a file
// without sections, otherwise a section line or something to read past.
void ImportReader::FirstRow(const CsvRow& row) {
  if (format_ == ImportFormat::kAuto) {
    std::vector<std::string_view> fields;
    for (std::size_t i = 0; i < row.Size(); ++i) fields.push_back(row.Field(i));
    const auto format = RecognizeFormat(fields);
    if (!format) {
      std::string found;
      for (std::size_t i = 0; i < row.Size(); ++i) {
        if (i > 0) found += ",";
        found += fields[i];
      }
      Problem(row.Line(), "",
              "the format is not recognised from the first line (" + Quoted(found, 80) +
                  "): name it with --format csv, lubelogger, fuelly, drivvo, fuelio, acar or may");
      state_ = State::kStopped;
      return;
    }
    format_ = *format;
    // The rules must be asked for again here, as the test for sections just below depends on them.
    rules_ = RulesOf(format_);
    out_ << fileName_ << ": read as " << FormatTitle(format_) << " (--format "
         << FormatName(format_) << ")\n";
  }
  if (rules_.sections == SectionStyle::kNone) {
    section_ = SectionKind::kServices;
    state_ = State::kSectionHeader;
    // This row is itself the header, so it is handled at once and not left for the next call.
    SectionHeader(row);
    return;
  }
  state_ = State::kOutside;
  if (IsSectionLine(row)) StartSection(row);
}

// The first field must hold text and the others must be blank. For the ## style "##Service,,,"
// therefore still counts, while the lone style also wants exactly one field, so that a data row
// with only its first column filled is not taken for a title.
bool ImportReader::IsSectionLine(const CsvRow& row) const {
  if (row.Size() == 0 || Blank(row.Field(0))) return false;
  for (std::size_t i = 1; i < row.Size(); ++i) {
    if (!Blank(row.Field(i))) return false;
  }
  if (rules_.sections == SectionStyle::kHashes) return Trim(row.Field(0)).substr(0, 2) == "##";
  return row.FieldCount() == 1;
}

// From "## Costs" the mark is cut off and "Costs" is looked up. The name is copied into
// sectionName_, since the row's text does not outlast the next read.
void ImportReader::StartSection(const CsvRow& row) {
  std::string_view name = Trim(row.Field(0));
  if (rules_.sections == SectionStyle::kHashes) name = Trim(name.substr(2));
  ++sections_;
  sectionName_ = std::string(name);
  section_ = SectionOf(format_, name);
  state_ = State::kSectionHeader;
}

void ImportReader::SectionHeader(const CsvRow& row) {
  state_ = State::kRows;
  columns_.clear();
  // Clearing the plans is what makes ServiceRow draw them up again. It compares only the sizes, so
  // a new section with as many columns as the last would otherwise be read by the old plans.
  plans_.clear();
  fuelFile_ = false;
  describes_ = false;
  // Sections that are not imported need no column mapping, and a malformed header in one of them
  // does not stop the file.
  if (section_ == SectionKind::kFuel || section_ == SectionKind::kOther) return;
  if (!HeaderReadable(row)) {
    state_ = State::kStopped;
    return;
  }
  // Categories and metadata keep just the column names, with the default target; LearnCategory and
  // LearnMetadata look their columns up by name.
  if (section_ != SectionKind::kServices) {
    for (std::size_t i = 0; i < row.Size(); ++i) {
      columns_.push_back({std::string(Trim(row.Field(i))), {}});
    }
    return;
  }
  const bool good = format_ == ImportFormat::kCsv ? ReadCsvHeader(row) : ReadNamedHeader(row);
  if (!good) state_ = State::kStopped;
  // A column that only fuel files have turns the whole section into fill-ups, so Row counts and
  // skips each of its rows.
  if (fuelFile_) section_ = SectionKind::kFuel;
}

bool ImportReader::HeaderReadable(const CsvRow& row) {
  // Some apps write a header field with text after its closing quote.
  const bool quirk = format_ != ImportFormat::kCsv && row.Problem() == kTextAfterQuote;
  if (!row.Problem().empty() && !quirk) {
    Problem(row.Line(), "", "the header line: " + row.Problem());
    return false;
  }
  // Checked once here because the names are printed in later messages and compared with the
  // tables.
  for (std::size_t i = 0; i < row.Size(); ++i) {
    if (FindMalformedUtf8(row.Field(i))) {
      Problem(row.Line(), "", "the header line has bytes that are not UTF-8");
      return false;
    }
  }
  return true;
}

bool ImportReader::ReadCsvHeader(const CsvRow& row) {
  std::string found;
  for (std::size_t i = 0; i < row.Size(); ++i) {
    if (i > 0) found += ',';
    found += row.Field(i);
  }
  // The names are joined with commas whatever the delimiter was, so a semicolon file passes when
  // --delimiter says so. FieldCount counts every field of the line and Size those that are held,
  // so a difference means more columns than the row can hold.
  if (found != kCsvHeader || row.FieldCount() != row.Size()) {
    Problem(row.Line(), "",
            "the header line must be " + std::string(kCsvHeader) + " (found " + Quoted(found, 120) +
                ")" +
                (options_.delimiter == ',' && found.find(';') != std::string::npos
                     ? "; --delimiter ';' reads semicolons"
                     : ""));
    return false;
  }
  // The columns are laid out by position, as the header has just been proved equal: Record first,
  // then field i of the log in column i + 1.
  columns_.push_back({"Record", {Target::kRecordNumber, -1}});
  for (std::size_t i = 0; i < kLogFields.size(); ++i) {
    columns_.push_back({std::string(kLogFields[i].name), {Target::kField, static_cast<int>(i)}});
  }
  return true;
}

// Maps each header name to its target and notes what the section holds. It goes on after a
// problem, so that all faults of one header are told together.
bool ImportReader::ReadNamedHeader(const CsvRow& row) {
  bool good = row.FieldCount() == row.Size();
  if (!good) Problem(row.Line(), "", "the header line has too many columns");
  // Only LubeLogger's own names are never repeated; the apps' exports may
  // repeat one, and the first is read.
  const bool repeatsAllowed = format_ != ImportFormat::kLubeLogger;
  for (std::size_t i = 0; i < row.Size(); ++i) {
    const std::string_view name = Trim(row.Field(i));
    ColumnTarget target = ColumnOf(format_, HeaderKey(name));
    for (const Column& column : columns_) {
      const bool same = column.target.target == target.target &&
                        (target.target != Target::kField || column.target.field == target.field);
      // Ignored and notes columns may repeat freely, as neither fills a field that a second column
      // could overwrite.
      if (!same || target.target == Target::kIgnored || target.target == Target::kNotes) continue;
      if (repeatsAllowed) {
        // The later column becomes an ignored one. In a Drivvo file with both Place and Location,
        // which share the dealer field, the one further left is read.
        target = {};
        break;
      }
      Problem(row.Line(), "",
              "the columns " + column.name + " and " + std::string(name) +
                  " are one and the same field");
      good = false;
    }
    if (target.target == Target::kFuelFile) fuelFile_ = true;
    if (target.target == Target::kField && target.field == kDescriptionField) describes_ = true;
    if (target.target == Target::kNotes &&
        std::find(unkept_.begin(), unkept_.end(), std::string(name)) == unkept_.end()) {
      unkept_.emplace_back(name);
    }
    if (target.target == Target::kVehicle) {
      vehicleColumn_ = std::string(name);
      vehicleLine_ = row.Line();
    }
    columns_.push_back({std::string(name), target});
  }
  // The call stands before good so that missing columns are told even when another problem was
  // already found.
  return HasRequiredColumns(row.Line()) && good;
}

// Fuel files pass at once, since none of their rows is read. LubeLogger's files need an odometer
// and a cost column; the others need an odometer and a date, and a missing cost is left at zero.
bool ImportReader::HasRequiredColumns(long long line) {
  if (fuelFile_) return true;
  const auto has = [&](int field) {
    for (const Column& column : columns_) {
      if (column.target.target == Target::kField && column.target.field == field) return true;
    }
    return false;
  };
  // The names a field is read under, for the message.
  const auto names = [&](int field) {
    std::vector<std::string> found;
    for (const std::string_view key :
         {"odometer", "odo", "odometer reading", "odômetro", "odómetro", "contachilometri", "cost",
          "total cost", "totalcost", "total price", "price", "valor total", "costo total",
          "coste total", "costo totale"}) {
      // Each candidate is asked of the format's own table, so the message lists just the names
      // this format reads: for Fuelio that is "odo", for aCar "odometer reading".
      const ColumnTarget target = ColumnOf(format_, key);
      if (target.target == Target::kField && target.field == field) found.emplace_back(key);
    }
    return Listed(found);
  };
  bool good = true;
  if (format_ == ImportFormat::kLubeLogger) {
    if (!has(0)) {
      Problem(line, "", "no Odometer column (read under the names Odometer or Odo)");
      good = false;
    }
    if (!has(5)) {
      Problem(line, "",
              "no Cost column (read under the names Cost, Total Cost, TotalCost or Total Price)");
      good = false;
    }
    return good;
  }
  if (!has(0)) {
    Problem(line, "", "no odometer column (read under the names " + names(0) + ")");
    good = false;
  }
  if (!has(1)) {
    Problem(line, "", "no date column");
    good = false;
  }
  return good;
}

// The two columns are found by name, in whatever order they stand. Cost rows look their number up
// as they are read, so a category serves the rows that come after it. A repeated id takes the
// later name.
void ImportReader::LearnCategory(const CsvRow& row) {
  std::string_view id, name;
  for (std::size_t i = 0; i < columns_.size() && i < row.Size(); ++i) {
    const std::string key = HeaderKey(columns_[i].name);
    if (key == "costtypeid") id = Trim(row.Field(i));
    if (key == "name") name = Trim(row.Field(i));
  }
  if (!id.empty()) categories_[std::string(id)] = std::string(name);
}

void ImportReader::LearnMetadata(const CsvRow& row) {
  for (std::size_t i = 0; i < columns_.size() && i < row.Size(); ++i) {
    // An order given on the command line wins over the file's. Otherwise "MM/dd/yyyy" sets month
    // first for the date rows that follow, and a pattern without a clear order leaves the setting
    // as it was.
    if (HeaderKey(columns_[i].name) != "date format" || options_.dateOrderGiven) continue;
    if (const auto order = DatePatternOrder(Trim(row.Field(i)))) {
      options_.dateOrder = static_cast<DateOrder>(*order);
    }
  }
}

// Runs the checks that need the whole file. Records may have been handed out by then, so a problem
// told here has to undo an import already under way.
void ImportReader::Finish() {
  if (!sawRow_) {
    Problem(1, "", "the file is empty: no header line");
    return;
  }
  // Held back when something else was already reported, so that one cause does not give two
  // messages.
  if (rules_.sections != SectionStyle::kNone && sections_ == 0 && problems_ == 0) {
    Problem(1, "",
            "no section found: " + std::string(FormatTitle(format_)) +
                " names each of its sections on a line of its own" +
                (rules_.sections == SectionStyle::kHashes ? " starting with ##" : ""));
  }
  // Only a remark: a file without a vehicle column cannot hold the wrong vehicle's rows by name,
  // and all of them are read.
  if (!options_.vehicle.empty() && vehicleColumn_.empty()) {
    out_ << fileName_ << ": the file names no vehicle: every row is read (--vehicle is not "
         << "needed)\n";
  }
  std::vector<std::string> quoted;
  for (const std::string& name : vehicles_) quoted.push_back(Quoted(name));
  if (!options_.vehicle.empty() && !vehicleFound_ && !vehicleColumn_.empty()) {
    Problem(vehicleLine_, vehicleColumn_,
            "no vehicle " + Quoted(options_.vehicle) + " in the file" +
                (quoted.empty() ? "" : " (it holds " + Listed(quoted) + ")"));
  } else if (options_.vehicle.empty() && vehicles_.size() > 1) {
    Problem(vehicleLine_, vehicleColumn_,
            "the file holds " + std::to_string(vehicles_.size()) + " vehicles, " + Listed(quoted) +
                ": --vehicle NAME imports the rows of one");
  }
}

// ---------------------------------------------------------------------------
// A service row.

bool ImportReader::ServiceRow(const CsvRow& row, MaintenanceRecord& record) {
  // The order of the tests decides how a row is counted. Its shape is checked for every row, then
  // the vehicle, then the kind, so another vehicle's fill-up counts as another vehicle's row, and
  // bad values in skipped rows are no problem.
  if (!HasItsFields(row)) return false;
  // Planned at the first service row after a header, when describes_ is final. Parts depends on it
  // too, through anyParts_.
  if (plans_.size() != columns_.size()) PlanColumns();
  const RowParts parts = Parts(row);
  if (!vehicleColumn_.empty() && !OfTheVehicle(parts.vehicle)) {
    ++otherVehicleRows_;
    return false;
  }
  // A fill-up is skipped before anything of it is read: it is never an error.
  if (format_ != ImportFormat::kCsv && IsFuelKind(parts.kind)) {
    ++fuelRows_;
    Report(row.Line(), "", "a fuel fill-up, not a service: skipped");
    return false;
  }
  if (!ReadFields(row, parts, record)) return false;
  // Counted only for rows that are really read, so the number matches records whose notes are not
  // kept.
  if (parts.notes) ++notesOrTags_;
  return true;
}

bool ImportReader::HasItsFields(const CsvRow& row) {
  const long long line = row.Line();
  if (!row.Problem().empty()) {
    // A broken quote is told under its column where the header has one.
    const std::size_t at = row.ProblemField();
    // The faulty field may lie past the last column of the header, in which case the message has
    // no column name.
    Problem(line, at < columns_.size() ? columns_[at].name : "", row.Problem());
    return false;
  }
  bool fits = row.FieldCount() == columns_.size();
  if (!rules_.strictFields && !fits) {
    // Fields left off at the end are empty; fields past the header must be.
    fits = row.FieldCount() <= row.Size();
    for (std::size_t i = columns_.size(); fits && i < row.Size(); ++i) fits = Blank(row.Field(i));
  }
  if (!fits) {
    Problem(line, "",
            std::to_string(row.FieldCount()) + (row.FieldCount() == 1 ? " field" : " fields") +
                ", where the header has " + std::to_string(columns_.size()));
  }
  return fits;
}

ImportReader::RowParts ImportReader::Parts(const CsvRow& row) const {
  RowParts parts;
  // Formats whose columns all go straight into fields skip the scan of the row.
  if (!anyParts_) return parts;
  // A short row simply leaves its missing parts empty.
  const std::size_t n = std::min(columns_.size(), row.Size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view value = row.Field(i);
    switch (columns_[i].target.target) {
      case Target::kKind:
        parts.kind = value;
        break;
      case Target::kDetail:
        parts.detail = value;
        break;
      case Target::kVehicle:
        parts.vehicle = value;
        break;
      case Target::kCategoryId:
        parts.category = Trim(value);
        break;
      case Target::kNotes:
        parts.notes = parts.notes || !Blank(value);
        break;
      default:
        break;
    }
  }
  if (!parts.category.empty()) {
    const auto found = categories_.find(parts.category);
    // The name learned from the categories section takes the place of the number. An unknown
    // number leaves the kind empty, and the description is then the title alone.
    if (found != categories_.end()) parts.kind = found->second;
  }
  return parts;
}

// Decides whether a row is imported and remembers the names for Finish. With the rows Golf, Golf,
// Polo and no --vehicle, the first two are read, the third is not, and Finish then tells of two
// vehicles.
bool ImportReader::OfTheVehicle(std::string_view vehicle) {
  vehicle = Trim(vehicle);
  bool known = false;
  for (const std::string& name : vehicles_) known = known || name == vehicle;
  // The limit bounds the memory and the scan made for each row. The first name is added whenever
  // the list is empty, so front() below has something to return.
  if (!known && vehicles_.size() < 100) vehicles_.emplace_back(vehicle);
  if (!options_.vehicle.empty()) {
    const bool chosen = SameName(vehicle, options_.vehicle);
    vehicleFound_ = vehicleFound_ || chosen;
    return chosen;
  }
  // Without --vehicle the rows of the first are read; a second one is a
  // problem told at the end.
  return vehicles_.front() == vehicle;
}

bool ImportReader::ReadFields(const CsvRow& row, const RowParts& parts, MaintenanceRecord& record) {
  const long long line = row.Line();
  // Every field the row leaves out is stored as the entry form stores an
  // empty answer: blanks and zeros.
  static const MaintenanceRecord blank = [] {
    MaintenanceRecord empty;
    for (const FieldSpec& field : kLogFields) {
      if (field.IsText()) empty.SetText(field.text, "", field.justify);
    }
    return empty;
  }();
  // The caller may pass the same record again and again; starting from the blank one keeps values
  // of the row before out of this one.
  record = blank;
  bool good = true;
  const bool printable = row.Printable();
  const std::size_t n = std::min(columns_.size(), row.Size());
  for (std::size_t i = 0; i < n; ++i) {
    const ColumnPlan& plan = plans_[i];
    if (plan.use == FieldUse::kNone) continue;
    const Column& column = columns_[i];
    const std::string_view value = row.Field(i);
    // A text's conversion finds bytes that are not UTF-8 by itself.
    if (plan.use != FieldUse::kText && !printable && AnyHighByte(value) &&
        FindMalformedUtf8(value)) {
      Problem(line, column.name, "bytes that are not UTF-8");
      good = false;
      continue;
    }
    switch (plan.use) {
      case FieldUse::kNumber:
        // The call comes before good in each of these lines, so every column is checked and told
        // even after an earlier one has failed. The other way round, && would skip it.
        good = ReadNumber(line, column, value, *plan.field, record) && good;
        break;
      case FieldUse::kDate:
        good = ReadDate(line, column, value, *plan.field, record) && good;
        break;
      case FieldUse::kText:
        // The quick way for plain text. When the text does not fit, ReadText takes over and either
        // cuts it or reports its length.
        if (printable && StorePrintable(value, *plan.field, record)) break;
        good = ReadText(line, column.name, value, *plan.field, record) && good;
        break;
      case FieldUse::kNone:
      case FieldUse::kCheck:
        break;
    }
  }
  // A format without a description column gets one from the kind and the detail. A problem names
  // every column that took part, such as "Type+Sub types", since the text comes from all of them.
  if (!describes_ && (!parts.kind.empty() || !parts.detail.empty())) {
    std::string names;
    for (const Column& column : columns_) {
      const Target t = column.target.target;
      if (t == Target::kKind || t == Target::kDetail || t == Target::kCategoryId) {
        names += (names.empty() ? "" : "+") + column.name;
      }
    }
    const std::string description = ComposeDescription(parts.kind, parts.detail);
    good = ReadText(line, names, description, kLogFields[kDescriptionField], record) && good;
  }
  return good;
}

// Works out once per header how each column is read, so that the loop over the rows needs no
// further lookups. The plan at an index belongs to the column at that index.
void ImportReader::PlanColumns() {
  plans_.clear();
  anyParts_ = false;
  for (const Column& column : columns_) {
    const Target target = column.target.target;
    anyParts_ = anyParts_ || target == Target::kKind || target == Target::kDetail ||
                target == Target::kVehicle || target == Target::kCategoryId ||
                target == Target::kNotes;
    const FieldSpec* field = target == Target::kField
                                 ? &kLogFields[static_cast<std::size_t>(column.target.field)]
                                 : nullptr;
    // The service date is told by its place in the record, not by its name. In the CSV it is then
    // treated as any text, as its dates are already in the stored form.
    const bool date = field && field->text.offset == R::kServiceDate.offset;
    const bool foreignDate = date && rules_.dates == DateStyle::kForeign;
    // The type and details go into the description, converted there.
    const bool described = !describes_ && (target == Target::kKind || target == Target::kDetail);
    // kCheck is for columns whose value is not stored: their bytes are still tested for UTF-8.
    // Kind and detail can skip even that when they make up the description, as ReadText tests the
    // composed text.
    FieldUse use = FieldUse::kCheck;
    if (!field) {
      use = described ? FieldUse::kNone : FieldUse::kCheck;
    } else if (!field->IsText()) {
      use = FieldUse::kNumber;
    } else {
      use = foreignDate ? FieldUse::kDate : FieldUse::kText;
    }
    plans_.push_back({use, field});
  }
}

// Stores the number only if it is a number, in range and exact, or if rounding was asked for.
// Until then the record keeps its zero.
bool ImportReader::ReadNumber(long long line, const Column& column, std::string_view value,
                              const FieldSpec& field, MaintenanceRecord& record) {
  const NumberReading reading = rules_.amounts ? ReadAmount(value, options_.decimalComma)
                                               : ReadPlainNumber(value, options_.decimalComma);
  if (reading.problem == NumberProblem::kNotANumber) {
    Problem(line, column.name, Quoted(value) + " is not one number");
    return false;
  }
  if (reading.problem == NumberProblem::kTooLarge) {
    Problem(line, column.name, Quoted(value) + " is too large to store");
    return false;
  }
  if (!reading.exact) {
    const std::string nearest = PlainDecimal(reading.value);
    if (!options_.round) {
      // Counts refusals alone; with rounding allowed the same value is a remark and not a problem.
      ++inexact_;
      Problem(line, column.name,
              Shown(value) + " cannot be stored exactly (nearest: " + nearest + ")");
      return false;
    }
    Report(line, column.name, "rounded to " + nearest + ": " + Shown(value));
  }
  record.SetNumber(field.number, reading.value);
  return true;
}

// An app's date must be present and readable, and is rewritten in the stored form, with a time
// after it accepted. The order shown in the message is the one in force, which may have come from
// aCar's metadata.
bool ImportReader::ReadDate(long long line, const Column& column, std::string_view value,
                            const FieldSpec& field, MaintenanceRecord& record) {
  // The apps' dates are read and stored as the screens write dates.
  if (Blank(value)) {
    Problem(line, column.name, "no date");
    return false;
  }
  const auto date = ReadForeignDateTime(value, options_.dateOrder, options_.currentYear);
  if (!date) {
    Problem(line, column.name,
            Quoted(value) + " is not a date (YYYY-MM-DD or " + OrderName(options_.dateOrder) + ")");
    return false;
  }
  record.SetText(field.text, StoredDate(*date), field.justify);
  return true;
}

// Tries the simple case first and converts to code page 437 only when that gives nothing. Bad
// bytes and characters without a form are told before the length, so cutting is considered only
// for a text that converted fully.
bool ImportReader::ReadText(long long line, std::string_view column, std::string_view value,
                            const FieldSpec& field, MaintenanceRecord& record) {
  if (const auto plain = PlainFieldText(value, field.text.width, field.justify)) {
    record.SetText(field.text, *plain, field.justify);
    return true;
  }
  // One member serves as the working buffer for all texts, so its content holds only until the
  // next call.
  IncomingText& incoming = text_;
  ReadFieldText(value, field.text.width, field.justify, incoming);
  if (incoming.failure && incoming.failure->kind == Cp437Failure::Kind::kMalformed) {
    Problem(line, column, "bytes that are not UTF-8");
    return false;
  }
  if (incoming.failure) {
    Problem(line, column, NoGlyph(value, *incoming.failure));
    return false;
  }
  if (incoming.tooLong) {
    if (!options_.cut) {
      Problem(line, column,
              "the text is " + std::to_string(incoming.cp437.size()) +
                  " characters long, more than the " + std::to_string(field.text.width) +
                  " of the field (--cut cuts it)");
      return false;
    }
    // Code page 437 has one byte to a character, so the size is the number of characters and the
    // cut cannot split one. The text is turned back into UTF-8 for the message.
    incoming.cp437.resize(field.text.width);
    Report(line, column,
           "cut to " + std::to_string(field.text.width) +
               " characters: " + Quoted(Cp437ToUtf8(incoming.cp437), 50));
  }
  record.SetText(field.text, incoming.cp437, field.justify);
  return true;
}

}  // namespace odovant
