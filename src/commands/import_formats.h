#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace odovant {

// The files import reads: Odovant's own CSV, and the exports of the apps
// people move from. kAuto is told from the first line.
enum class ImportFormat { kCsv, kLubeLogger, kFuelly, kDrivvo, kFuelio, kAcar, kMay, kAuto };

// The name --format takes ("fuelly"), and the file it names ("a Fuelly
// maintenance export").
std::string_view FormatName(ImportFormat format);
std::string_view FormatTitle(ImportFormat format);
std::optional<ImportFormat> FormatNamed(std::string_view name);

// Where a column's value goes.
enum class Target {
  kIgnored,       // read for nothing (ids, units, coordinates, times of entry)
  kField,         // a field of the record (Column::field, an index into kLogFields)
  kRecordNumber,  // Odovant's Record: not read
  kNotes,         // something the user wrote that a record has no field for
  kVehicle,       // the vehicle a row belongs to, in files of several vehicles
  kKind,          // the first part of the description: the type of service
  kDetail,        // the second part: the sub-types, the title
  kCategoryId,    // Fuelio: the cost category, named in ## CostCategories
  kFuelFile,      // a column only fuel files have: every row is a fill-up
};

struct ColumnTarget {
  Target target = Target::kIgnored;
  int field = -1;  // with kField
};

// How a file is cut into sections, each a line naming it, its header and
// its rows.
enum class SectionStyle {
  kNone,    // one header, then rows
  kHashes,  // lines starting "##" (Drivvo's "##Service", Fuelio's "## Costs")
  kLone,    // a line of one field naming the section (aCar's "Event Records")
};

// What a section holds.
enum class SectionKind {
  kServices,    // imported
  kFuel,        // fill-ups: counted and skipped
  kCategories,  // Fuelio's cost categories: id to name
  kMetadata,    // aCar's metadata: the date format
  kOther,       // not read
};

// How a format's dates are written.
enum class DateStyle {
  kStored,   // Odovant's own: the stored text as it is
  kForeign,  // ISO, or three parts in --date-order, a time after them allowed
};

struct FormatRules {
  SectionStyle sections = SectionStyle::kNone;
  DateStyle dates = DateStyle::kForeign;
  bool amounts = true;       // costs and mileages as ReadAmount reads them
  bool strictFields = true;  // a row must have as many fields as the header
};
FormatRules RulesOf(ImportFormat format);

// A header name as the tables hold it: lower case (ASCII), no outer blanks,
// no unit in parentheses at the end ("Odometer (km)" is "odometer").
std::string HeaderKey(std::string_view name);

// Where a column of a format's service rows goes, by its HeaderKey.
ColumnTarget ColumnOf(ImportFormat format, std::string_view key);

// What a section line names ("##Serviço", "## Costs", "Event Records"):
// for kHashes the text after "##".
SectionKind SectionOf(ImportFormat format, std::string_view name);

// Whether a type of service or expense ("Fuel", "Fill-up", "Gas") is a
// fill-up.
bool IsFuelKind(std::string_view kind);

// The format of a file from its first row (its fields), or nothing.
std::optional<ImportFormat> RecognizeFormat(std::span<const std::string_view> firstRow);

// The order of day, month and year in an aCar date format ("MM/dd/yyyy",
// "dd.MM.yyyy", "yyyy-MM-dd"): 0 month first, 1 day first, 2 year first;
// nothing when the pattern names no such order.
std::optional<int> DatePatternOrder(std::string_view pattern);

// The description from a type and its details: "Oil change: Filter,
// Drain plug", or either alone.
std::string ComposeDescription(std::string_view kind, std::string_view detail);

// A header name or a field as the readers compare them: ASCII letters
// lowered; blanks and tabs taken off both ends.
std::string Lower(std::string_view text);
std::string_view Trim(std::string_view text);

}  // namespace odovant
