/*
 * Walks a vehicle's log oldest first and turns the records that pass the filter into CSV rows,
 * LubeLogger rows or JSON objects, or into a digest of the CSV alone. The three writers append
 * straight to the output's buffer and call Written() after each finished record. A CSV row is
 * first tried in a fixed stack buffer and, when a text or number does not fit that path, built
 * again field by field; both ways must give the same bytes. RunExport ties the steps together:
 * filter, output check, vehicle, a date check for LubeLogger, the writer, and Commit last.
 */
#include "commands/export.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "base/file_error.h"
#include "commands/csv.h"
#include "commands/field_text.h"
#include "commands/json.h"
#include "commands/lubelogger.h"
#include "commands/numbers.h"
#include "commands/report_figures.h"
#include "commands/sha256.h"
#include "data/fields.h"
#include "data/record_stream.h"

namespace odovant {
namespace {

void AppendInteger(long long value, std::string& out) {
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room and its error code is not looked at.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// The usual text, printable ASCII without quotes, in one pass: appended as
// a CSV field (in quotes where it holds a comma or has a blank at an end).
// False, with nothing appended, for any other text.
bool AppendPlainAsciiField(std::string_view stored, Justify justify, std::string& out) {
  // Only the side the field is padded on is trimmed. Blanks on the other side belong to the text
  // and put it in quotes; a NUL left there is below 0x20 and makes the text not plain.
  const auto padding = [](char c) { return c == ' ' || c == '\0'; };
  if (justify == Justify::kLeft) {
    while (!stored.empty() && padding(stored.back())) stored.remove_suffix(1);
  } else {
    while (!stored.empty() && padding(stored.front())) stored.remove_prefix(1);
  }
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  std::uint64_t odd = 0;    // high bits: a byte below 0x20, at or above 0x7F, or a quote
  std::uint64_t comma = 0;  // high bits: a comma
  std::size_t i = 0;
  for (; i + 8 <= stored.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, stored.data() + i, 8);
    const std::uint64_t quote = word ^ ('"' * kOnes);
    const std::uint64_t commas = word ^ (',' * kOnes);
    // The high bit of a byte comes up for 0x1F (less 0x20 it wraps to 0xFF), for 0x7F (plus one it
    // is 0x80) and for 0x80 and above. A borrow or carry into the next byte starts only at a byte
    // that is itself odd, so it cannot spoil a plain word.
    odd |= ((word - 0x20 * kOnes) | word | (word + 0x01 * kOnes)) & kHighs;
    odd |= (quote - kOnes) & ~quote & kHighs;
    // A comma turns to zero in the XOR, and subtracting one sets its high bit. The borrow can also
    // mark a neighbour: in ",-" the bytes become 00 01 and both are marked. That does no harm, as
    // only whether a comma exists is asked.
    comma |= (commas - kOnes) & ~commas & kHighs;
  }
  bool plain = odd == 0;
  bool hasComma = comma != 0;
  for (; i < stored.size(); ++i) {
    const auto c = static_cast<unsigned char>(stored[i]);
    plain = plain && c >= 0x20 && c < 0x7F && c != '"';
    hasComma = hasComma || c == ',';
  }
  // Nothing has been appended so far, so the caller can still convert the same field another way.
  if (!plain) return false;
  const bool quote =
      hasComma || (!stored.empty() && (stored.front() == ' ' || stored.back() == ' '));
  if (quote) out += '"';
  out += stored;
  if (quote) out += '"';
  return true;
}

// Walks the log oldest first, a long run of records at a time: the records
// that pass the filter, or all without one.
template <typename Each>
void ForEachRecord(const Vehicle& vehicle, long long count, Each each,
                   RecordFilter* filter = nullptr) {
  // A vehicle without a log counts as one with no records: the callback is not run, and the
  // writers still give their header or brackets.
  if (!vehicle.HasLog()) return;
  RecordStream stream(vehicle.Log(), count, RecordStream::Order::kOldestFirst,
                      RecordStream::kLongRunLength);
  while (stream.Next()) {
    if (filter && !filter->Passes(stream.Record())) continue;
    // The number passed on is the record's own in the log, not a count of those passed: with
    // record 2 filtered out, the output goes from 1 to 3.
    each(stream.Number(), stream.Record());
  }
}

// The json export's member names and values.
struct JsonMembers {
  std::string& out;
  // Scratch for one field's UTF-8, cleared before each use and kept between fields so that its
  // memory is reused.
  std::string text;
  void Member(std::string_view name) {
    AppendJsonString(name, out);
    out += ": ";
  }
  // A template because the vehicle's sheet and the log's records are different types, both read
  // through View and Number.
  template <typename Record>
  void Value(const FieldSpec& field, const Record& record) {
    Member(field.jsonName);
    if (field.IsText()) {
      text.clear();
      AppendFieldText(record.View(field.text), field.justify, text);
      AppendJsonString(text, out);
    } else {
      AppendPlainNumber(record.Number(field.number), out);
    }
  }
  void Record(long long number, const MaintenanceRecord& record) {
    out += '{';
    Member("record");
    AppendInteger(number, out);
    // "record" is already written, so a separator goes before each field without a special case
    // for the first.
    for (const FieldSpec& field : kLogFields) {
      out += ", ";
      Value(field, record);
    }
    out += '}';
  }
};

}  // namespace

namespace {

// A row field by field, whatever its texts hold.
void AppendCsvRowSlowly(long long number, const MaintenanceRecord& record, std::string& out) {
  AppendInteger(number, out);
  for (const FieldSpec& field : kLogFields) {
    out += ',';
    if (!field.IsText()) {
      AppendPlainNumber(record.Number(field.number), out);
      continue;
    }
    std::string_view stored = record.View(field.text);
    if (AppendPlainAsciiField(stored, field.justify, out)) continue;
    // The text goes straight into the row; quotes are put around it after.
    const std::size_t start = out.size();
    AppendFieldText(stored, field.justify, out);
    const std::string_view text(out.data() + start, out.size() - start);
    if (!NeedsQuotes(text)) continue;
    if (text.find('"') == std::string_view::npos) {
      out.insert(start, 1, '"');
      out += '"';
    } else {
      // The view points into the row itself, so the text is copied before the row is cut back and
      // the field written again with its inner quotes escaped.
      const std::string copy(text);
      out.resize(start);
      AppendCsvField(copy, out);
    }
  }
  out += '\n';
}

// The usual row at `to` (room for 512 bytes): every text printable ASCII
// without a quote, each number at most 64 characters. False, with the row
// not finished, for any other.
bool PutPlainCsvRow(long long number, const MaintenanceRecord& record, char* to, char*& end,
                    std::string& scratch) {
  // The record with room after it: each field is looked at 64 bytes at a time.
  alignas(16) char bytes[MaintenanceRecord::kLength + 64] = {};
  // The 64 spare zero bytes keep the scan of the last fields, which reads 64 bytes from the
  // field's start, inside the array.
  std::memcpy(bytes, record.Raw().data(), MaintenanceRecord::kLength);
  to = std::to_chars(to, to + 24, number).ptr;
  for (const FieldSpec& field : kLogFields) {
    *to++ = ',';
    if (!field.IsText()) {
      const float value = record.Number(field.number);
      // The usual cost ("38.99") without the general shortest-decimal search.
      if (char* const end = WriteShortDecimal(value, to)) {
        to = end;
        continue;
      }
      scratch.clear();
      AppendPlainNumber(value, scratch);
      // The limit keeps a long number from overrunning the caller's 512 bytes; such a row is left
      // to the slow path.
      if (scratch.size() > 64) return false;
      to = std::copy(scratch.begin(), scratch.end(), to);
      continue;
    }
    const char* const text = bytes + field.text.offset;
    const FieldScan scan = ScanField<FieldUse::kCsv>(text, field.text.width);
    if (scan.text == 0) continue;  // padding alone: an empty field
    // Less the padding on the side its writer pads.
    const int first = field.justify == Justify::kLeft ? 0 : scan.First();
    // Left-justified "  Oil" followed by two NULs in a field of 7 gives first 0 and last 4: the
    // leading blanks stay, and the field is then quoted because it starts with one.
    const int last =
        field.justify == Justify::kLeft ? scan.Last() : static_cast<int>(field.text.width) - 1;
    // Marks outside first to last are masked off, so trimmed padding neither fails the row nor
    // puts it in quotes.
    const std::uint64_t span = FieldScan::Span(first, last);
    if ((scan.odd & span) != 0) return false;
    // In quotes where it holds a comma or has a blank at an end.
    const bool quote = (scan.comma & span) != 0 || text[first] == ' ' || text[last] == ' ';
    if (quote) *to++ = '"';
    to = std::copy(text + first, text + last + 1, to);
    if (quote) *to++ = '"';
  }
  *to++ = '\n';
  end = to;
  return true;
}

}  // namespace

// The fast attempt writes to a local array, so when it gives up halfway nothing of it has reached
// `out` and the slow path starts the row afresh.
void AppendCsvRow(long long number, const MaintenanceRecord& record, std::string& out) {
  std::string scratch;  // a number's text: short, held in place
  char row[512];
  char* end = nullptr;
  if (PutPlainCsvRow(number, record, row, end, scratch)) {
    out.append(row, end);
    return;
  }
  AppendCsvRowSlowly(number, record, out);
}

void AppendJsonRecord(long long number, const MaintenanceRecord& record, std::string& out) {
  JsonMembers{out, {}}.Record(number, record);
}

void WriteCsv(const Vehicle& vehicle, Output& out, RecordFilter* filter) {
  // This reference is used across the Written() calls, so the output must keep the same string
  // object throughout.
  std::string& buffer = out.Buffer();
  buffer += kCsvHeader;
  buffer += '\n';
  ForEachRecord(
      vehicle, vehicle.Count(),
      [&](long long number, const MaintenanceRecord& record) {
        AppendCsvRow(number, record, buffer);
        out.Written();
      },
      filter);
}

// Builds the same header, line end and rows as WriteCsv; a change to the bytes of one must be made
// in the other, or the digest no longer matches the exported file.
CsvDigest CsvExportDigest(const Vehicle& vehicle, RecordFilter* filter) {
  CsvDigest digest;
  Sha256 hash;
  std::string buffer(kCsvHeader);
  buffer += '\n';
  ForEachRecord(
      vehicle, vehicle.Count(),
      [&](long long number, const MaintenanceRecord& record) {
        ++digest.records;
        AppendCsvRow(number, record, buffer);
        // Rows are gathered to 64 KiB before hashing, which bounds the memory used however long
        // the log is.
        if (buffer.size() < 64 * 1024) return;
        hash.Add(buffer);
        buffer.clear();
      },
      filter);
  // Adds the rows since the last full block; for a log without records, this is the header alone.
  hash.Add(buffer);
  digest.sha256 = hash.FinishHex();
  return digest;
}

void TellUndatedLeftOut(std::string_view command, const RecordFilter& filter, std::ostream& err) {
  const long long count = filter.UndatedLeftOut();
  if (count == 0) return;
  err << "odovant " << command << ": --since/--until left out " << count
      << (count == 1 ? " record whose service date does not read\n"
                     : " records whose service dates do not read\n");
}

void WriteLubeLogger(const Vehicle& vehicle, int currentYear, Output& out, RecordFilter* filter) {
  std::string& buffer = out.Buffer();
  buffer += kLubeLoggerHeader;
  buffer += '\n';
  ForEachRecord(
      vehicle, vehicle.Count(),
      [&](long long, const MaintenanceRecord& record) {
        if (NeverWritten(record)) return;
        const auto date =
            ReadServiceDate(record.View(MaintenanceRecord::kServiceDate), currentYear);
        // Undated records are dropped without a word here; RunExport has already named them on
        // err.
        if (!date) return;
        AppendLubeLoggerRow(record, *date, buffer);
        out.Written();
      },
      filter);
}

void WriteJson(const Vehicle& vehicle, Output& out, RecordFilter* filter) {
  std::string& buffer = out.Buffer();
  JsonMembers json{buffer, {}};
  const auto member = [&](std::string_view name) { json.Member(name); };
  const auto value = [&](const FieldSpec& field, const auto& record) { json.Value(field, record); };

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
  // The separator goes before each member and gains its comma after the first, so no comma trails
  // the last one. The records below use the same scheme.
  const char* separator = "\n      ";
  for (const FieldSpec& field : kSheetFields) {
    buffer += separator;
    value(field, sheet);
    separator = ",\n      ";
  }
  buffer += "\n    }\n  },\n  ";
  member("records");
  buffer += "[";
  separator = "\n    ";
  bool any = false;
  ForEachRecord(
      vehicle, vehicle.Count(),
      [&](long long number, const MaintenanceRecord& record) {
        buffer += separator;
        separator = ",\n    ";
        any = true;
        json.Record(number, record);
        out.Written();
      },
      filter);
  // With no record written the list closes at once as "[]"; otherwise the bracket gets a line of
  // its own. This must depend on the records passed, not on Count(), as a filter may leave out all
  // of them.
  buffer += any ? "\n  ]\n}\n" : "]\n}\n";
}

int RunExport(const ExportRequest& request, std::ostream& err) {
  RecordFilter filter(request.filter, request.currentYear);
  RecordFilter* const passes = filter.Empty() ? nullptr : &filter;
  RefuseDataFileAsOutput(request.output);
  const Vehicle vehicle = OpenVehicle(request.slot, VehicleUse::kAlongside);
  if (request.format == ExportFormat::kLubeLogger) {
    // Every date is checked before anything is written: a failing export
    // writes nothing.
    long long undated = 0;
    // The check walks with a filter of its own, so that the count of undated records in `filter`,
    // told at the end, comes from the writing pass alone and is not doubled.
    RecordFilter checked(request.filter, request.currentYear);
    ForEachRecord(
        vehicle, vehicle.Count(),
        [&](long long number, const MaintenanceRecord& record) {
          const auto why = WhyUndated(record, request.currentYear);
          if (!why) return;
          ++undated;
          err << "odovant export: record " << number
              << (request.skipUndated ? " left out: it " : " ") << *why << "\n";
        },
        passes ? &checked : nullptr);
    if (undated > 0 && !request.skipUndated) {
      err << "odovant export: nothing exported: " << undated
          << (undated == 1 ? " record has" : " records have")
          << " no date that reads (--skip-undated leaves them out)\n";
      return 1;
    }
  }
  // Opened only after the date check, so a refused LubeLogger export returns before the output is
  // touched.
  OutputFile out(request.output);
  switch (request.format) {
    case ExportFormat::kCsv:
      WriteCsv(vehicle, out, passes);
      break;
    case ExportFormat::kLubeLogger:
      WriteLubeLogger(vehicle, request.currentYear, out, passes);
      break;
    case ExportFormat::kJson:
      WriteJson(vehicle, out, passes);
      break;
  }
  out.Commit();
  // Has to follow the writer, since the filter's count is filled while the records are walked.
  // Without filter options no record went through it and nothing is told.
  TellUndatedLeftOut("export", filter, err);
  return 0;
}

}  // namespace odovant
