// Feeds arbitrary bytes to the import readers of every format, with options
// taken from the first two bytes. Besides not crashing, leaking or growing without bound, every
// record read from Odovant's own CSV must come back as the same bytes when
// written out as CSV and read again.

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "commands/csv.h"
#include "commands/export.h"
#include "commands/import_reader.h"

namespace {

using odovant::ImportFormat;
using odovant::ImportOptions;
using odovant::ImportReader;
using odovant::MaintenanceRecord;
using odovant::StringSource;

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

std::vector<MaintenanceRecord> ReadAll(std::string_view text, const ImportOptions& options,
                                       std::ostream& messages) {
  StringSource source(text);
  ImportReader reader(source, "fuzz.csv", options, messages);
  std::vector<MaintenanceRecord> records;
  MaintenanceRecord record;
  long long line = 0;
  long long last = 0;
  while (reader.Next(record, line)) {
    if (line <= last) std::abort();  // lines only go forward
    last = line;
    records.push_back(record);
  }
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  ImportOptions options;
  // The format from the low three bits (kCsv to kAuto), the options from
  // the others and from a second byte.
  options.format = static_cast<ImportFormat>(flags & 7);
  options.delimiter = (flags & 8) ? ';' : ',';
  options.decimalComma = (flags & 16) != 0;
  options.cut = (flags & 32) != 0;
  options.round = (flags & 64) != 0;
  options.currentYear = (flags & 128) ? 2020 : 1990;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (!text.empty()) {
    const auto more = static_cast<std::uint8_t>(text[0]);
    options.dateOrder = static_cast<odovant::DateOrder>(more % 3);
    options.dateOrderGiven = (more & 4) != 0;
    if (more & 8) options.vehicle = "Civic";
    text.remove_prefix(1);
  }

  NullBuffer nothing;
  std::ostream messages(&nothing);
  const std::vector<MaintenanceRecord> records = ReadAll(text, options, messages);

  if (options.format == ImportFormat::kCsv && !records.empty()) {
    std::string again(odovant::kCsvHeader);
    again += '\n';
    for (std::size_t i = 0; i < records.size(); ++i) {
      odovant::AppendCsvRow(static_cast<long long>(i + 1), records[i], again);
    }
    ImportOptions plain;
    plain.decimalComma = false;
    plain.currentYear = options.currentYear;
    std::ostringstream problems;
    if (ReadAll(again, plain, problems) != records || !problems.str().empty()) std::abort();
  }
  return 0;
}
