#include "commands/export.h"

#include <charconv>
#include <ostream>

#include "base/file_error.h"
#include "commands/csv.h"
#include "commands/field_text.h"
#include "commands/numbers.h"
#include "data/fields.h"
#include "data/record_stream.h"

namespace odovant {
namespace {

void AppendInteger(long long value, std::string& out) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// Walks the log oldest first, a long run of records at a time.
template <typename Each>
void ForEachRecord(const Vehicle& vehicle, long long count, Each each) {
  if (!vehicle.HasLog()) return;
  RecordStream stream(vehicle.Log(), count, RecordStream::Order::kOldestFirst,
                      RecordStream::kLongRunLength);
  while (stream.Next()) each(stream.Number(), stream.Record());
}

}  // namespace

void WriteCsv(const Vehicle& vehicle, Output& out) {
  std::string& buffer = out.Buffer();
  buffer += kCsvHeader;
  buffer += '\n';
  std::string text;
  ForEachRecord(vehicle, vehicle.Count(), [&](long long number, const MaintenanceRecord& record) {
    AppendInteger(number, buffer);
    for (const FieldSpec& field : kLogFields) {
      buffer += ',';
      if (field.IsText()) {
        text.clear();
        AppendFieldText(record.View(field.text), field.justify, text);
        AppendCsvField(text, buffer);
      } else {
        AppendPlainNumber(record.Number(field.number), buffer);
      }
    }
    buffer += '\n';
    out.Written();
  });
}

int RunExport(const ExportRequest& request, std::ostream&) {
  const Vehicle vehicle = OpenVehicle(request.slot);
  OutputFile out(request.output);
  WriteCsv(vehicle, out);
  out.Commit();
  return 0;
}

}  // namespace odovant
