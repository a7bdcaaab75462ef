#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "commands/output.h"
#include "commands/vehicle.h"

namespace odovant {

enum class ExportFormat { kCsv };

struct ExportRequest {
  int slot = 1;
  ExportFormat format = ExportFormat::kCsv;
  std::string output = "-";
};

// The header of Odovant's own CSV.
inline constexpr std::string_view kCsvHeader =
    "Record,Mileage,ServiceDate,Description,DealerName,Location,Cost,Doc1Number,Doc1Type,"
    "Doc2Number,Doc2Type";

// Writes the vehicle's records, oldest first, in the request's format.
// Problems are told on err. Returns the exit status: 0, or 1 when the
// export failed (and then nothing was written).
int RunExport(const ExportRequest& request, std::ostream& err);

// The records of a vehicle as Odovant's own CSV (for tests and benchmarks).
void WriteCsv(const Vehicle& vehicle, Output& out);

}  // namespace odovant
