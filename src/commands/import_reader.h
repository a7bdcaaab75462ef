#pragma once

#include <array>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "commands/csv.h"
#include "commands/dates.h"
#include "commands/field_text.h"
#include "data/records.h"

namespace odovant {

enum class ImportFormat { kCsv, kLubeLogger };

struct ImportOptions {
  ImportFormat format = ImportFormat::kCsv;
  char delimiter = ',';
  bool decimalComma = false;  // numbers written 19,95 (and 1.234,50 in lubelogger)
  DateOrder dateOrder = DateOrder::kMonthDayYear;  // lubelogger dates that are not ISO
  bool cut = false;     // texts longer than their fields are cut (and listed) instead of refused
  int currentYear = 0;  // for two-digit years
};

// Reads an import file row by row and turns each row into the record it
// stores, padded as the entry form pads. Every problem is told on
// `problems` as "FILE:LINE: COLUMN: what is wrong" (LINE the line the row
// starts on, COLUMN the header name, left out for the row as a whole);
// every cut text, with --cut, the same way. Rows with problems give no
// record.
class ImportReader {
 public:
  ImportReader(ByteSource& source, std::string fileName, const ImportOptions& options,
               std::ostream& problems);

  // The next good record and the line its row starts on; false at the end.
  bool Next(MaintenanceRecord& record, long long& line);

  long long Problems() const { return problems_; }
  // LubeLogger rows with notes or tags, which have no place in a record.
  long long RowsWithNotesOrTags() const { return notesOrTags_; }

 private:
  // Where a column's value goes: a field of the record (an index into
  // kLogFields), or one of these.
  enum : int { kIgnored = -1, kRecordNumber = -2, kNotesOrTags = -3 };
  struct Column {
    std::string name;  // as the header names it
    int target;
  };

  bool ReadHeader();
  bool ReadCsvHeader(const CsvRow& row);
  bool ReadLubeLoggerHeader(const CsvRow& row);
  bool Convert(const CsvRow& row, MaintenanceRecord& record);
  void Problem(long long line, std::string_view column, std::string_view what);
  void Report(long long line, std::string_view column, std::string_view what);

  CsvReader reader_;
  std::string fileName_;
  ImportOptions options_;
  std::ostream& out_;
  CsvRow row_;
  IncomingText text_;  // used again field after field
  std::vector<Column> columns_;
  bool started_ = false;
  bool stopped_ = false;  // no header to go by: nothing more is read
  long long problems_ = 0;
  long long notesOrTags_ = 0;
};

}  // namespace odovant
