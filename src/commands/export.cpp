#include "commands/export.h"

#include <charconv>
#include <ostream>

#include "base/file_error.h"
#include "commands/csv.h"
#include "commands/field_text.h"
#include "commands/json.h"
#include "commands/lubelogger.h"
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

void WriteLubeLogger(const Vehicle& vehicle, int currentYear, Output& out) {
  std::string& buffer = out.Buffer();
  buffer += kLubeLoggerHeader;
  buffer += '\n';
  ForEachRecord(vehicle, vehicle.Count(), [&](long long, const MaintenanceRecord& record) {
    if (NeverWritten(record)) return;
    const auto date = ReadServiceDate(record.View(MaintenanceRecord::kServiceDate), currentYear);
    if (!date) return;
    AppendLubeLoggerRow(record, *date, buffer);
    out.Written();
  });
}

void WriteJson(const Vehicle& vehicle, Output& out) {
  std::string& buffer = out.Buffer();
  std::string text;
  const auto member = [&](std::string_view name) {
    AppendJsonString(name, buffer);
    buffer += ": ";
  };
  const auto value = [&](const FieldSpec& field, const auto& record) {
    member(field.jsonName);
    if (field.IsText()) {
      text.clear();
      AppendFieldText(record.View(field.text), field.justify, text);
      AppendJsonString(text, buffer);
    } else {
      AppendPlainNumber(record.Number(field.number), buffer);
    }
  };

  buffer += "{\n  ";
  member("format");
  buffer += "\"odovant\",\n  ";
  member("version");
  buffer += "1,\n  ";
  member("vehicle");
  buffer += "{\n    ";
  member("number");
  AppendInteger(vehicle.Slot(), buffer);
  buffer += ",\n    ";
  member("name");
  AppendJsonString(vehicle.Name(), buffer);
  buffer += ",\n    ";
  member("sheet");
  buffer += "{";
  const VehicleSheet sheet = vehicle.Sheet();
  const char* separator = "\n      ";
  for (const FieldSpec& field : kSheetFields) {
    buffer += separator;
    value(field, sheet);
    separator = ",\n      ";
  }
  buffer += "\n    }\n  },\n  ";
  member("records");
  buffer += "[";
  separator = "\n    {";
  ForEachRecord(vehicle, vehicle.Count(), [&](long long number, const MaintenanceRecord& record) {
    buffer += separator;
    separator = ",\n    {";
    member("record");
    AppendInteger(number, buffer);
    for (const FieldSpec& field : kLogFields) {
      buffer += ", ";
      value(field, record);
    }
    buffer += '}';
    out.Written();
  });
  buffer += vehicle.Count() > 0 ? "\n  ]\n}\n" : "]\n}\n";
}

int RunExport(const ExportRequest& request, std::ostream& err) {
  const Vehicle vehicle = OpenVehicle(request.slot);
  if (request.format == ExportFormat::kLubeLogger) {
    // Every date is checked before anything is written: a failing export
    // writes nothing.
    long long undated = 0;
    ForEachRecord(vehicle, vehicle.Count(), [&](long long number, const MaintenanceRecord& record) {
      const auto why = WhyUndated(record, request.currentYear);
      if (!why) return;
      ++undated;
      err << "odovant export: record " << number << (request.skipUndated ? " left out: it " : " ")
          << *why << "\n";
    });
    if (undated > 0 && !request.skipUndated) {
      err << "odovant export: nothing exported: " << undated
          << (undated == 1 ? " record has" : " records have")
          << " no date that reads (--skip-undated leaves them out)\n";
      return 1;
    }
  }
  OutputFile out(request.output);
  switch (request.format) {
    case ExportFormat::kCsv:
      WriteCsv(vehicle, out);
      break;
    case ExportFormat::kLubeLogger:
      WriteLubeLogger(vehicle, request.currentYear, out);
      break;
    case ExportFormat::kJson:
      WriteJson(vehicle, out);
      break;
  }
  out.Commit();
  return 0;
}

}  // namespace odovant
