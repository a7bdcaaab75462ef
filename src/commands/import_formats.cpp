/*
 * Holds what import knows about each format as tables, and looks up headers, sections and kinds of
 * service in them. RecognizeFormat settles the format from the first row, RulesOf gives its
 * parsing rules, and SectionOf and ColumnOf then tell what a section holds and where a column
 * goes. The lookups compare for equality, so names pass through HeaderKey first and the table
 * entries are written in that same form. Nothing here changes at run time, and an unknown name
 * gives an ignored column or an unread section, not a failure.
 */
#include "commands/import_formats.h"

#include <cctype>

#include "commands/export.h"

namespace odovant {
namespace {

// The fields of kLogFields by their index.
enum Field : int {
  // These numbers go into ColumnTarget::field and later index kLogFields, so they must change
  // together with that array. The reader also tests 0, 1, 2 and 5 by number.
  kMileage = 0,
  kServiceDate = 1,
  kDescription = 2,
  kDealerName = 3,
  kLocation = 4,
  kCost = 5,
  kDoc1Number = 6,
  kDoc1Type = 7,
  kDoc2Number = 8,
  kDoc2Type = 9,
};

// The key is compared with a HeaderKey result, so an entry with a capital letter, an outer blank
// or a closing unit, such as "odometer (km)", would match nothing. Several keys with one target
// are synonyms; the reader decides what happens when a file has two of them.
struct Name {
  std::string_view key;
  ColumnTarget target;
};

constexpr ColumnTarget To(int field) {
  return {Target::kField, field};
}
// For targets that are not a field of the record. -1 is no valid index, so the target must be
// tested before the field is used as one.
constexpr ColumnTarget As(Target target) {
  return {target, -1};
}

// LubeLogger's service, repair and upgrade records share these columns; its
// fuel records have FuelConsumed.
constexpr Name kLubeLoggerNames[] = {
    {"date", To(kServiceDate)},
    {"odometer", To(kMileage)},
    {"odo", To(kMileage)},
    {"description", To(kDescription)},
    {"cost", To(kCost)},
    {"total cost", To(kCost)},
    {"totalcost", To(kCost)},
    {"total price", To(kCost)},
    {"notes", As(Target::kNotes)},
    {"note", As(Target::kNotes)},
    {"tags", As(Target::kNotes)},
    {"extrafield_dealer", To(kDealerName)},
    {"extrafield_location", To(kLocation)},
    {"extrafield_doc1number", To(kDoc1Number)},
    {"extrafield_doc1type", To(kDoc1Type)},
    {"extrafield_doc2number", To(kDoc2Number)},
    {"extrafield_doc2type", To(kDoc2Type)},
    {"fuelconsumed", As(Target::kFuelFile)},
    {"fuel consumed", As(Target::kFuelFile)},
};

// Fuelly's maintenance export; its fuel-up export has gallons or litres.
constexpr Name kFuellyNames[] = {
    {"car_name", As(Target::kVehicle)},
    {"odometer", To(kMileage)},
    {"price", To(kCost)},
    {"service_date", To(kServiceDate)},
    {"tags", As(Target::kNotes)},
    {"service_type", As(Target::kKind)},
    {"sub_service_types", As(Target::kDetail)},
    {"notes", As(Target::kNotes)},
    {"gallons", As(Target::kFuelFile)},
    {"litres", As(Target::kFuelFile)},
    {"liters", As(Target::kFuelFile)},
    {"fuelup_date", As(Target::kFuelFile)},
};

// Drivvo's service and expense sections, in English, Portuguese, Spanish
// and Italian (the man page lists the same names).
constexpr Name kDrivvoNames[] = {
    {"odometer", To(kMileage)},
    {"odômetro", To(kMileage)},
    {"odómetro", To(kMileage)},
    {"odometro", To(kMileage)},
    {"quilometragem", To(kMileage)},
    {"kilometraje", To(kMileage)},
    {"contachilometri", To(kMileage)},
    {"chilometraggio", To(kMileage)},
    {"date", To(kServiceDate)},
    {"data", To(kServiceDate)},
    {"fecha", To(kServiceDate)},
    {"total cost", To(kCost)},
    {"valor total", To(kCost)},
    {"custo total", To(kCost)},
    {"costo total", To(kCost)},
    {"coste total", To(kCost)},
    {"importe total", To(kCost)},
    {"costo totale", To(kCost)},
    {"spesa totale", To(kCost)},
    {"type of service", As(Target::kKind)},
    {"service type", As(Target::kKind)},
    {"expense type", As(Target::kKind)},
    {"type of expense", As(Target::kKind)},
    {"tipo de serviço", As(Target::kKind)},
    {"tipo de despesa", As(Target::kKind)},
    {"tipo de servicio", As(Target::kKind)},
    {"tipo de gasto", As(Target::kKind)},
    {"tipo di servizio", As(Target::kKind)},
    {"tipo di spesa", As(Target::kKind)},
    {"place", To(kDealerName)},
    {"location", To(kDealerName)},
    {"local", To(kDealerName)},
    {"lugar", To(kDealerName)},
    {"luogo", To(kDealerName)},
    {"notes", As(Target::kNotes)},
    {"observação", As(Target::kNotes)},
    {"observações", As(Target::kNotes)},
    {"notas", As(Target::kNotes)},
    {"observaciones", As(Target::kNotes)},
    {"note", As(Target::kNotes)},
};

// Fuelio's ## Costs section.
constexpr Name kFuelioNames[] = {
    {"costtitle", As(Target::kDetail)},      {"date", To(kServiceDate)},    {"odo", To(kMileage)},
    {"costtypeid", As(Target::kCategoryId)}, {"notes", As(Target::kNotes)}, {"cost", To(kCost)},
};

// aCar's Event Records.
constexpr Name kAcarNames[] = {
    {"vehicle", As(Target::kVehicle)},  {"date", To(kServiceDate)},
    {"odometer reading", To(kMileage)}, {"type", As(Target::kKind)},
    {"sub types", As(Target::kDetail)}, {"total cost", To(kCost)},
    {"payment", As(Target::kNotes)},    {"place name", To(kDealerName)},
    {"place address", To(kLocation)},   {"notes", As(Target::kNotes)},
    {"tags", As(Target::kNotes)},
};

// May's expenses.csv.
constexpr Name kMayNames[] = {
    {"vehicle_name", As(Target::kVehicle)},
    {"date", To(kServiceDate)},
    {"category", As(Target::kKind)},
    {"description", As(Target::kDetail)},
    {"cost", To(kCost)},
    {"odometer", To(kMileage)},
    {"vendor", To(kDealerName)},
    {"notes", As(Target::kNotes)},
};

// kCsv has no table because its header is compared as a whole, and kAuto has none because a real
// format must replace it first; both give an empty span, in which ColumnOf finds nothing. The
// spans refer to constants of this namespace and stay valid for the whole run.
std::span<const Name> NamesOf(ImportFormat format) {
  switch (format) {
    case ImportFormat::kLubeLogger:
      return kLubeLoggerNames;
    case ImportFormat::kFuelly:
      return kFuellyNames;
    case ImportFormat::kDrivvo:
      return kDrivvoNames;
    case ImportFormat::kFuelio:
      return kFuelioNames;
    case ImportFormat::kAcar:
      return kAcarNames;
    case ImportFormat::kMay:
      return kMayNames;
    case ImportFormat::kCsv:
    case ImportFormat::kAuto:
      break;
  }
  return {};
}

struct Section {
  std::string_view key;
  SectionKind kind;
};

// Services and expenses both map to kServices, so both are imported. Singular and plural are
// separate entries because the whole key must match; a heading not listed becomes kOther, and its
// rows are passed over without a message.
constexpr Section kDrivvoSections[] = {
    {"refuelling", SectionKind::kFuel},     {"refueling", SectionKind::kFuel},
    {"abastecimento", SectionKind::kFuel},  {"abastecimentos", SectionKind::kFuel},
    {"repostaje", SectionKind::kFuel},      {"repostajes", SectionKind::kFuel},
    {"abastecimiento", SectionKind::kFuel}, {"rifornimento", SectionKind::kFuel},
    {"rifornimenti", SectionKind::kFuel},   {"service", SectionKind::kServices},
    {"services", SectionKind::kServices},   {"serviço", SectionKind::kServices},
    {"serviços", SectionKind::kServices},   {"servicio", SectionKind::kServices},
    {"servicios", SectionKind::kServices},  {"servizio", SectionKind::kServices},
    {"servizi", SectionKind::kServices},    {"expense", SectionKind::kServices},
    {"expenses", SectionKind::kServices},   {"despesa", SectionKind::kServices},
    {"despesas", SectionKind::kServices},   {"gasto", SectionKind::kServices},
    {"gastos", SectionKind::kServices},     {"spesa", SectionKind::kServices},
    {"spese", SectionKind::kServices},
};

// A row of costs carries the number of its category, so costcategories is read too, to turn the
// number into a name. Sections such as vehicle or trips help to recognise the file but are not
// listed here, and so come out as kOther.
constexpr Section kFuelioSections[] = {
    {"log", SectionKind::kFuel},
    {"costs", SectionKind::kServices},
    {"costcategories", SectionKind::kCategories},
};

// Metadata has a kind of its own because the date format found there changes how the dates of
// later sections are read.
constexpr Section kAcarSections[] = {
    {"event records", SectionKind::kServices},   {"service records", SectionKind::kServices},
    {"expense records", SectionKind::kServices}, {"fill-up records", SectionKind::kFuel},
    {"fillup records", SectionKind::kFuel},      {"metadata", SectionKind::kMetadata},
};

// The formats that fall to the default have SectionStyle::kNone in RulesOf, so the reader does not
// look for section lines in their files.
std::span<const Section> SectionsOf(ImportFormat format) {
  switch (format) {
    case ImportFormat::kDrivvo:
      return kDrivvoSections;
    case ImportFormat::kFuelio:
      return kFuelioSections;
    case ImportFormat::kAcar:
      return kAcarSections;
    default:
      return {};
  }
}

// Fuelio's own section names, which tell its files from Drivvo's.
constexpr std::string_view kFuelioOnly[] = {"vehicle",  "log",       "costcategories", "costs",
                                            "category", "favplaces", "tyres",          "trips"};

// A title counts here even where kAcarSections lacks it: a file that opens with Vehicles or Trip
// Records is still recognised, though those sections are not read.
constexpr std::string_view kAcarTitles[] = {"metadata",       "vehicles",     "fill-up records",
                                            "event records",  "trip records", "service records",
                                            "expense records"};

struct FormatEntry {
  ImportFormat format;
  std::string_view name;
  std::string_view title;
};

// Each ImportFormat value has a row here, kAuto included. A format without one would have an empty
// name and title, and FormatNamed could not find it.
constexpr FormatEntry kFormats[] = {
    {ImportFormat::kCsv, "csv", "Odovant's own CSV"},
    {ImportFormat::kLubeLogger, "lubelogger", "a LubeLogger export"},
    {ImportFormat::kFuelly, "fuelly", "a Fuelly maintenance export"},
    {ImportFormat::kDrivvo, "drivvo", "a Drivvo export"},
    {ImportFormat::kFuelio, "fuelio", "a Fuelio export"},
    {ImportFormat::kAcar, "acar", "an aCar export"},
    {ImportFormat::kMay, "may", "a May expenses.csv"},
    {ImportFormat::kAuto, "auto", "a file of any of these formats"},
};

// Each field is normalised before the comparison, so "Odometer (km)" counts as odometer; the key
// passed in must already have that form.
bool HasKey(std::span<const std::string_view> row, std::string_view key) {
  for (const std::string_view field : row) {
    if (HeaderKey(field) == key) return true;
  }
  return false;
}

}  // namespace

std::string_view FormatName(ImportFormat format) {
  for (const FormatEntry& entry : kFormats) {
    if (entry.format == format) return entry.name;
  }
  return "";
}

std::string_view FormatTitle(ImportFormat format) {
  for (const FormatEntry& entry : kFormats) {
    if (entry.format == format) return entry.title;
  }
  return "";
}

// The comparison is exact, so "CSV" in capitals gives nothing.
std::optional<ImportFormat> FormatNamed(std::string_view name) {
  for (const FormatEntry& entry : kFormats) {
    if (entry.name == name) return entry.format;
  }
  return std::nullopt;
}

// The values stand in the order of FormatRules' members: sections, dates, amounts, strictFields.
// Only the CSV takes its dates as stored text and its numbers as plain ones. The CSV and
// LubeLogger insist on a full row, while the others may leave fields off at the end.
FormatRules RulesOf(ImportFormat format) {
  switch (format) {
    case ImportFormat::kCsv:
      return {SectionStyle::kNone, DateStyle::kStored, false, true};
    case ImportFormat::kLubeLogger:
      return {SectionStyle::kNone, DateStyle::kForeign, true, true};
    case ImportFormat::kDrivvo:
    case ImportFormat::kFuelio:
      return {SectionStyle::kHashes, DateStyle::kForeign, true, false};
    case ImportFormat::kAcar:
      return {SectionStyle::kLone, DateStyle::kForeign, true, false};
    case ImportFormat::kFuelly:
    case ImportFormat::kMay:
    case ImportFormat::kAuto:
      break;
  }
  // For kAuto these rules merely fill the place until FirstRow has recognised the format and asks
  // again.
  return {SectionStyle::kNone, DateStyle::kForeign, true, false};
}

std::string HeaderKey(std::string_view name) {
  name = Trim(name);
  // A unit in parentheses at the end: "Odometer (km)", "Price (optional)".
  if (!name.empty() && name.back() == ')') {
    // The last opening parenthesis is taken, so "Price (net) (EUR)" becomes "price (net)". A name
    // that is nothing but "(km)" has it at position 0 and is kept whole, as its key would
    // otherwise be empty.
    const std::size_t open = name.rfind('(');
    if (open != std::string_view::npos && open > 0) name = Trim(name.substr(0, open));
  }
  return Lower(name);
}

// The first match wins. An unknown key gives the default target, kIgnored with field -1, so extra
// columns of an export are read past.
ColumnTarget ColumnOf(ImportFormat format, std::string_view key) {
  for (const Name& name : NamesOf(format)) {
    if (name.key == key) return name.target;
  }
  return {};
}

// Takes the name as the file writes it and makes the key itself, unlike ColumnOf, which expects a
// finished key.
SectionKind SectionOf(ImportFormat format, std::string_view name) {
  const std::string key = HeaderKey(name);
  for (const Section& section : SectionsOf(format)) {
    if (section.key == key) return section.kind;
  }
  return SectionKind::kOther;
}

// The whole key must match, so "Fuel filter" remains a service, while "Fuel (Premium)" loses its
// parentheses in HeaderKey and counts as a fill-up.
bool IsFuelKind(std::string_view kind) {
  static constexpr std::string_view kFuel[] = {
      "fuel",        "fuel up",   "fuel-up",      "fuelup",      "fill-up",       "fill up",
      "fillup",      "refuel",    "refuelling",   "refueling",   "gas",           "gasoline",
      "petrol",      "diesel",    "charging",     "ev charging", "abastecimento", "combustível",
      "combustible", "repostaje", "rifornimento", "carburante"};
  const std::string key = HeaderKey(kind);
  for (const std::string_view word : kFuel) {
    if (key == word) return true;
  }
  return false;
}

// The order of the tests matters, as the last one is the most general: a May header also has a
// date and an odometer column and would pass for LubeLogger's if it were not caught before.
std::optional<ImportFormat> RecognizeFormat(std::span<const std::string_view> row) {
  if (row.empty()) return std::nullopt;
  // Empty fields after the first do not count, so "##Service,," is still seen as a title line.
  bool onlyFirst = true;
  for (std::size_t i = 1; i < row.size(); ++i) onlyFirst = onlyFirst && Trim(row[i]).empty();
  const std::string_view first = Trim(row[0]);
  if (onlyFirst && first.substr(0, 2) == "##") {
    const std::string key = HeaderKey(first.substr(2));
    for (const std::string_view name : kFuelioOnly) {
      if (key == name) return ImportFormat::kFuelio;
    }
    // Drivvo and Fuelio share the ## mark, and the name decides: "## Vehicle" is in kFuelioOnly,
    // while a name not listed there, such as "##Refuelling", is taken for Drivvo's.
    return ImportFormat::kDrivvo;
  }
  if (onlyFirst) {
    const std::string key = HeaderKey(first);
    for (const std::string_view title : kAcarTitles) {
      if (key == title) return ImportFormat::kAcar;
    }
    if (key.substr(0, 4) == "acar") return ImportFormat::kAcar;
  }
  // The fields are joined with commas whatever the delimiter was, so a semicolon file with the
  // same names matches too. Nothing is trimmed or lowered: the result must equal kCsvHeader to the
  // letter.
  std::string joined;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) joined += ',';
    joined += row[i];
  }
  if (joined == kCsvHeader) return ImportFormat::kCsv;
  if (HasKey(row, "car_name") && (HasKey(row, "service_type") || HasKey(row, "odometer"))) {
    return ImportFormat::kFuelly;
  }
  if (HasKey(row, "vehicle_name") && HasKey(row, "odometer_unit")) return ImportFormat::kMay;
  if (HasKey(row, "date") && (HasKey(row, "odometer") || HasKey(row, "odo"))) {
    return ImportFormat::kLubeLogger;
  }
  return std::nullopt;
}

// Compares where each letter first stands. In "dd.MM.yyyy" d is at 0, M at 3 and y at 6, so the
// day leads and the answer is 1; in "yyyy-MM-dd" y stands before both others and the answer is 2.
// A lower-case m is not taken for the month.
std::optional<int> DatePatternOrder(std::string_view pattern) {
  const std::size_t month = pattern.find('M');
  const std::size_t day = pattern.find('d');
  const std::size_t year = pattern.find_first_of("yY");
  if (month == std::string_view::npos || day == std::string_view::npos ||
      year == std::string_view::npos) {
    return std::nullopt;
  }
  if (year < month && year < day) return 2;
  return month < day ? 0 : 1;
}

// Both parts are trimmed before they are tested, so a part made of blanks counts as absent and
// leaves no stray ": " behind.
std::string ComposeDescription(std::string_view kind, std::string_view detail) {
  kind = Trim(kind);
  detail = Trim(detail);
  if (kind.empty()) return std::string(detail);
  if (detail.empty()) return std::string(kind);
  std::string out(kind);
  out += ": ";
  out += detail;
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  // tolower needs a value that fits an unsigned char. Where char is signed, the bytes of letters
  // such as ô are negative, and passing them on unchanged would be undefined behaviour.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The result is a view into the same characters, so the text passed in must outlive it. Line
// breaks are not taken off.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace odovant
