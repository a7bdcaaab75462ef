#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "commands/filter.h"
#include "commands/output.h"
#include "commands/vehicle.h"
#include "data/fields.h"

namespace odovant {

enum class ExportFormat { kCsv, kLubeLogger, kJson };

struct ExportRequest {
  int slot = 1;
  ExportFormat format = ExportFormat::kCsv;
  std::string output = "-";
  bool skipUndated = false;  // lubelogger: leave out the records whose date does not read
  int currentYear = 0;       // for two-digit years
  FilterOptions filter;      // only the records that pass
};

// The header of Odovant's own CSV: "Record", then the names of the log's
// fields in record order.
inline constexpr std::string_view kCsvHeader =
    "Record,Mileage,ServiceDate,Description,DealerName,Location,Cost,Doc1Number,Doc1Type,"
    "Doc2Number,Doc2Type";

namespace csv_header {
// The header is the field table's names, in its order, and nothing else.
constexpr bool NamesTheFields(std::string_view header) {
  if (!header.starts_with("Record")) return false;
  header.remove_prefix(6);
  for (const FieldSpec& field : kLogFields) {
    if (header.empty() || header.front() != ',') return false;
    header.remove_prefix(1);
    if (!header.starts_with(field.name)) return false;
    header.remove_prefix(field.name.size());
  }
  return header.empty();
}
static_assert(NamesTheFields(kCsvHeader), "kCsvHeader must follow kLogFields");
}  // namespace csv_header

// Writes the vehicle's records, oldest first, in the request's format.
// Problems are told on err. Returns the exit status: 0, or 1 when the
// export failed (and then nothing was written). A failing file operation
// raises FileError.
int RunExport(const ExportRequest& request, std::ostream& err);

// One record as a row of Odovant's own CSV, with its line end.
void AppendCsvRow(long long number, const MaintenanceRecord& record, std::string& out);

// The records of a vehicle in each format (for tests and benchmarks); with
// a filter, only the records that pass it.
void WriteCsv(const Vehicle& vehicle, Output& out, RecordFilter* filter = nullptr);
void WriteJson(const Vehicle& vehicle, Output& out, RecordFilter* filter = nullptr);
// Leaves out the records whose date does not read.
void WriteLubeLogger(const Vehicle& vehicle, int currentYear, Output& out,
                     RecordFilter* filter = nullptr);

// One record as a JSON object with the keys of the json export's records
// ("record", "mileage", "serviceDate", ...), on one line, without a line end.
void AppendJsonRecord(long long number, const MaintenanceRecord& record, std::string& out);

// What `odovant export VEHICLE --format csv` writes with the filter: its
// record count and SHA-256 (in hexadecimal), without writing it anywhere.
struct CsvDigest {
  long long records = 0;
  std::string sha256;
};
CsvDigest CsvExportDigest(const Vehicle& vehicle, RecordFilter* filter);

// Tells on err how many records a date range left out because their dates
// do not read ("odovant NAME: --since/--until left out 2 records whose
// service date does not read"), if any.
void TellUndatedLeftOut(std::string_view command, const RecordFilter& filter, std::ostream& err);

}  // namespace odovant
