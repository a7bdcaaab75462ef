#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_name.h"

namespace odovant {

// Odovant's own file of what the legacy files have no place for: each
// vehicle's months between services and its odometer readings. A small
// text file in the data directory, one entry a line:
//
//   months 1 12
//   odometer 1 2026-03-01 45900
//
// Blank lines and lines starting with '#' are comments. A line that does
// not read is reported as "Odovant.due:LINE: why" and kept as it is when
// the file is written again; the other lines are still used.
inline constexpr const char* kRemindersFileName = "Odovant.due";

// A date as YYYY-MM-DD.
struct ReadingDate {
  int year = 0;
  int month = 0;
  int day = 0;
  friend auto operator<=>(const ReadingDate&, const ReadingDate&) = default;
};

struct OdometerReading {
  ReadingDate date;
  float miles = 0;
};

class Reminders {
 public:
  // The file as it stands (empty when there is none). A file that exists
  // and cannot be read raises FileError.
  static Reminders Read();
  // The same from a text (for tests): name is used in the problems.
  static Reminders FromText(std::string_view text, const std::string& name);

  // "Odovant.due:3: ..." for each line that did not read.
  const std::vector<std::string>& Problems() const { return problems_; }

  // The months between services of vehicle slot, when set.
  std::optional<int> Months(int slot) const;
  // The odometer readings of vehicle slot, in the order of the file.
  std::vector<OdometerReading> Readings(int slot) const;

  // Sets (or, with nothing, clears) the months of a vehicle.
  void SetMonths(int slot, std::optional<int> months);
  void AddReading(int slot, const OdometerReading& reading);
  // Drops every line of a vehicle.
  void RemoveVehicle(int slot);

  // The file's text, every line that did not read kept as it was.
  std::string Text() const;
  bool Empty() const { return lines_.empty(); }

  // What a line means, for the readers of the file.
  static std::string MonthsLine(int slot, int months);
  static std::string OdometerLine(int slot, const OdometerReading& reading);

 private:
  enum class Kind { kOther, kMonths, kOdometer };
  void FromHeader();  // the comment that opens a new file
  struct Line {
    Kind kind = Kind::kOther;
    int slot = 0;
    int months = 0;
    OdometerReading reading;
    std::string text;  // as read or as it will be written
  };
  std::vector<Line> lines_;
  std::vector<std::string> problems_;
};

// Reads the reminders file, lets change alter it and writes it back, all
// under the directory lock, so that two runs changing it at once lose
// neither's lines. The file is written whole or not at all: a temporary
// file beside it, synced, renamed over it, the directory synced. Nothing
// is written when change leaves the text as it was (so no file is created
// for nothing). Failures raise FileError. Returns the file as written.
template <typename Change>
Reminders UpdateReminders(Change change);

// Writes the file (under the directory lock held by the caller).
void WriteReminders(const Reminders& reminders);

template <typename Change>
Reminders UpdateReminders(Change change) {
  DirectoryLock lock(kRemindersFileName);
  Reminders reminders = Reminders::Read();
  const std::string before = reminders.Text();
  change(reminders);
  if (reminders.Text() != before) WriteReminders(reminders);
  return reminders;
}

// Removes a deleted vehicle's lines (no file: nothing to do).
void RemoveVehicleReminders(int slot);

// Whether a date is one of the calendar (years 1 to 9999).
bool IsReadingDate(const ReadingDate& date);
// "2026-03-01", or nothing when the text is not such a date.
std::optional<ReadingDate> ReadReadingDate(std::string_view text);
std::string ReadingDateText(const ReadingDate& date);

}  // namespace odovant
