#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "commands/output.h"
#include "commands/vehicle.h"

namespace odovant {

enum class ExportFormat { kCsv, kLubeLogger, kJson };

struct ExportRequest {
  int slot = 1;
  ExportFormat format = ExportFormat::kCsv;
  std::string output = "-";
  bool skipUndated = false;  // lubelogger: leave out the records whose date does not read
  int currentYear = 0;       // for two-digit years
};

// The header of Odovant's own CSV.
inline constexpr std::string_view kCsvHeader =
    "Record,Mileage,ServiceDate,Description,DealerName,Location,Cost,Doc1Number,Doc1Type,"
    "Doc2Number,Doc2Type";

// Writes the vehicle's records, oldest first, in the request's format.
// Problems are told on err. Returns the exit status: 0, or 1 when the
// export failed (and then nothing was written). A failing file operation
// raises FileError.
int RunExport(const ExportRequest& request, std::ostream& err);

// One record as a row of Odovant's own CSV, with its line end.
void AppendCsvRow(long long number, const MaintenanceRecord& record, std::string& out);

// The records of a vehicle in each format (for tests and benchmarks).
void WriteCsv(const Vehicle& vehicle, Output& out);
void WriteJson(const Vehicle& vehicle, Output& out);
// Leaves out the records whose date does not read.
void WriteLubeLogger(const Vehicle& vehicle, int currentYear, Output& out);

}  // namespace odovant
