/*
 * Prints the vehicles as an aligned table, with failures kept apart from it. RunList first gathers
 * all rows as text, because the column widths are known only when the last vehicle has been read.
 * The padding helpers then lay out each row, and the collected error messages follow the table.
 */
#include "commands/list.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "base/file_error.h"
#include "commands/numbers.h"
#include "commands/vehicle.h"

namespace odovant {
namespace {

// Characters in a UTF-8 text: every code page 437 glyph takes one column.
std::size_t Columns(const std::string& utf8) {
  std::size_t n = 0;
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "é" is two bytes, 0xC3
  // 0xA9, and counts once. Padding by size() would leave such names a column short.
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string PadRight(const std::string& text, std::size_t width) {
  const std::size_t used = Columns(text);
  return used >= width ? text : text + std::string(width - used, ' ');
}

std::string PadLeft(const std::string& text, std::size_t width) {
  const std::size_t used = Columns(text);
  return used >= width ? text : std::string(width - used, ' ') + text;
}

struct Line {
  std::string number, name, count, mileage;
};

}  // namespace

int RunList(std::ostream& out, std::ostream& err, std::string_view prefix) {
  // The headings are an ordinary row, so they take part in the widths.
  std::vector<Line> lines = {{"Vehicle", "Name", "Records", "Latest mileage"}};
  std::vector<std::string> problems;
  for (int slot = 1; slot <= 5; ++slot) {
    try {
      // A listing reads beside a run that has the vehicle open.
      const Vehicle vehicle = OpenVehicle(slot, VehicleUse::kAlongside);
      const long long count = vehicle.Count();
      std::string mileage = "-";
      if (count > 0) {
        mileage = PlainDecimal(MaintenanceRecord(vehicle.Log().Read(count)).Mileage());
      }
      // Added only after everything has been read, so a vehicle that throws midway gets just the
      // row from the handler.
      lines.push_back({std::to_string(slot), vehicle.Name(), std::to_string(count), mileage});
    } catch (const FileError& error) {
      // One vehicle that cannot be read does not hide the others.
      lines.push_back({std::to_string(slot), "", "", ""});
      problems.emplace_back(error.what());
    }
  }
  std::size_t numberWidth = 0, nameWidth = 0, countWidth = 0, mileageWidth = 0;
  for (const Line& line : lines) {
    numberWidth = std::max(numberWidth, Columns(line.number));
    nameWidth = std::max(nameWidth, Columns(line.name));
    countWidth = std::max(countWidth, Columns(line.count));
    mileageWidth = std::max(mileageWidth, Columns(line.mileage));
  }
  for (const Line& line : lines) {
    std::string text = PadRight(line.number, numberWidth) + "  " + PadRight(line.name, nameWidth) +
                       "  " + PadLeft(line.count, countWidth) + "  " +
                       PadLeft(line.mileage, mileageWidth);
    // Drops the blanks that padding leaves after empty cells, so an unreadable vehicle 3 prints as
    // "3" alone.
    text.erase(text.find_last_not_of(' ') + 1);
    out << text << '\n';
  }
  // The table goes out before the errors, which keeps them in order when both streams share a
  // terminal.
  out.flush();
  for (const std::string& problem : problems) err << prefix << problem << '\n';
  return problems.empty() ? 0 : 1;
}

}  // namespace odovant
