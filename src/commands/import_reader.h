#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "commands/csv.h"
#include "commands/dates.h"
#include "commands/field_text.h"
#include "commands/import_formats.h"
#include "data/fields.h"
#include "data/records.h"

namespace odovant {

struct ImportOptions {
  ImportFormat format = ImportFormat::kCsv;
  char delimiter = ',';
  bool decimalComma = false;  // numbers written 19,95 (and 1.234,50 in the apps' formats)
  DateOrder dateOrder = DateOrder::kMonthDayYear;  // the apps' dates that are not ISO
  bool dateOrderGiven = false;  // --date-order given: it wins over aCar's metadata
  bool cut = false;       // texts longer than their fields are cut (and listed) instead of refused
  bool round = false;     // numbers a record cannot hold exactly are rounded (and listed)
  std::string vehicle{};  // the vehicle to read from a file of several (--vehicle)
  int currentYear = 0;    // for two-digit years
};

// Reads an import file row by row and turns each service row into the
// record it stores, padded as the entry form pads. Columns are found by
// their header names (Odovant's own CSV: its exact header). Every problem
// is told on `problems` as "FILE:LINE: COLUMN: what is wrong" (LINE the
// line the row starts on, COLUMN the header name, left out for the row as a
// whole); every cut text and rounded number, with --cut and --round, the
// same way, and every fuel row skipped. Rows with problems give no record.
class ImportReader {
 public:
  ImportReader(ByteSource& source, std::string fileName, const ImportOptions& options,
               std::ostream& problems);

  // The next good record and the line its row starts on; false at the end.
  bool Next(MaintenanceRecord& record, long long& line);

  long long Problems() const { return problems_; }
  // Rows with notes, tags or the like, which have no place in a record.
  long long RowsWithNotesOrTags() const { return notesOrTags_; }
  // "Notes and Tags": the names of those columns.
  std::string UnkeptColumns() const;
  long long FuelRows() const { return fuelRows_; }
  long long OtherVehicleRows() const { return otherVehicleRows_; }
  // Numbers refused because a record cannot hold them exactly.
  long long InexactNumbers() const { return inexact_; }
  // The format read (with kAuto, the one recognised).
  ImportFormat Format() const { return format_; }
  // The header name of the column a field of the log came from (its field
  // name where none did).
  std::string ColumnName(int field) const;

  // A problem found about a row after it was read (counted), or a notice.
  void Problem(long long line, std::string_view column, std::string_view what);
  void Report(long long line, std::string_view column, std::string_view what);

 private:
  struct Column {
    std::string name;  // as the header names it
    ColumnTarget target;
  };
  enum class State { kFirst, kOutside, kSectionHeader, kRows, kStopped };
  // A row's values that go into no field by themselves.
  struct RowParts {
    std::string_view kind, detail, vehicle, category;
    bool notes = false;
  };

  // The steps of reading the file.
  bool Row(const CsvRow& row, MaintenanceRecord& record);
  void FirstRow(const CsvRow& row);
  bool IsSectionLine(const CsvRow& row) const;
  void StartSection(const CsvRow& row);
  void SectionHeader(const CsvRow& row);
  bool HeaderReadable(const CsvRow& row);
  bool ReadCsvHeader(const CsvRow& row);
  bool ReadNamedHeader(const CsvRow& row);
  bool HasRequiredColumns(long long line);
  void LearnCategory(const CsvRow& row);
  void LearnMetadata(const CsvRow& row);
  void Finish();

  // The steps of turning a service row into a record.
  bool ServiceRow(const CsvRow& row, MaintenanceRecord& record);
  bool HasItsFields(const CsvRow& row);
  RowParts Parts(const CsvRow& row) const;
  bool OfTheVehicle(std::string_view vehicle);
  bool ReadFields(const CsvRow& row, const RowParts& parts, MaintenanceRecord& record);
  bool ReadNumber(long long line, const Column& column, std::string_view value,
                  const FieldSpec& field, MaintenanceRecord& record);
  bool ReadDate(long long line, const Column& column, std::string_view value,
                const FieldSpec& field, MaintenanceRecord& record);
  bool ReadText(long long line, std::string_view column, std::string_view value,
                const FieldSpec& field, MaintenanceRecord& record);

  CsvReader reader_;
  std::string fileName_;
  ImportOptions options_;
  ImportFormat format_;
  FormatRules rules_;
  std::ostream& out_;
  CsvRow row_;
  IncomingText text_;  // used again field after field
  std::vector<Column> columns_;
  // How a row's field in each column is read, worked out from the header
  // at the first row after it: not at all (the type and details that make
  // the description), only looked at for bytes that are not UTF-8, or into
  // a field as a number, an app's date or a text.
  enum class FieldUse : std::uint8_t { kNone, kCheck, kNumber, kDate, kText };
  struct ColumnPlan {
    FieldUse use;
    const FieldSpec* field;
  };
  std::vector<ColumnPlan> plans_;
  bool anyParts_ = false;  // a column of those Parts gathers
  void PlanColumns();
  State state_ = State::kFirst;
  SectionKind section_ = SectionKind::kServices;
  std::string sectionName_;
  long long sections_ = 0;
  bool fuelFile_ = false;  // the section's header is a fuel file's
  bool sawRow_ = false;
  bool finished_ = false;
  bool describes_ = false;  // the header has a Description column
  std::map<std::string, std::string, std::less<>> categories_;  // Fuelio's: id to name
  std::vector<std::string> unkept_;                             // the notes columns' names
  // The vehicles of the file: the names seen (in order), the column and its
  // header's line, and whether --vehicle was among them.
  std::vector<std::string> vehicles_;
  std::string vehicleColumn_;
  long long vehicleLine_ = 0;
  bool vehicleFound_ = false;
  long long problems_ = 0;
  long long notesOrTags_ = 0;
  long long fuelRows_ = 0;
  long long otherVehicleRows_ = 0;
  long long inexact_ = 0;
};

}  // namespace odovant
