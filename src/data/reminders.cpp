/*
 * Keeps the reminders as a list of lines, each holding its text and, when it was understood, its
 * parsed values. Read loads the file and FromText parses it; the setters change parsed values and
 * text together, because Text joins only the stored texts and WriteReminders puts that result on
 * disk. Lines that are comments or were refused stay in the list as kOther, which is how they
 * survive a rewrite. Changes to the file go through UpdateReminders, which holds the directory
 * lock from the read to the write.
 */
#include "data/reminders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <string>

#include "base/file_error.h"

namespace odovant {
namespace {

constexpr int kMostMonths = 1200;

// Each line must start with '#', to be read back as a comment, and end in a newline, which
// FromHeader relies on to step forward.
constexpr std::string_view kHeader =
    "# Odovant's reminders, one entry a line (odovant remind, odovant odometer):\n"
    "#   months VEHICLE N                    a service every N months\n"
    "#   odometer VEHICLE YYYY-MM-DD MILES   an odometer reading\n";

// The words are views into line, valid only while its text lives. Repeated blanks give no empty
// words, so a word always has a first character.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

std::optional<int> WholeNumber(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must take up the whole text: "12x" and an empty text give nothing. "-3" does pass,
  // so callers check the range themselves.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<float> Miles(std::string_view text) {
  float value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // The fixed format stops at an exponent, so "1e5" leaves characters over and is refused.
  // from_chars also accepts "inf" and "nan", which the finite check turns away.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      value < 0) {
    return std::nullopt;
  }
  return value;
}

std::string MilesText(float miles) {
  char buffer[64];
  // Without a precision, to_chars writes the shortest decimal that reads back as the same float,
  // so rewriting a reading does not alter it.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, miles, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

void Digits(int value, int width, std::string& out) {
  const std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

}  // namespace

bool IsReadingDate(const ReadingDate& date) {
  if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1) {
    return false;
  }
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 is a leap year by the rule of 400 and 1900 is not, so February ends on the 29th and the
  // 28th.
  const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
  return date.day <= kDays[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
}

std::optional<ReadingDate> ReadReadingDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = WholeNumber(text.substr(0, 4));
  const auto month = WholeNumber(text.substr(5, 2));
  const auto day = WholeNumber(text.substr(8, 2));
  if (!year || !month || !day) return std::nullopt;
  for (const char c : text) {
    if (c != '-' && (c < '0' || c > '9')) return std::nullopt;
  }
  const ReadingDate date{*year, *month, *day};
  // A minus sign gets through the steps above: in "2026--1-05" the month reads as -1. The range
  // check is what refuses it.
  if (!IsReadingDate(date)) return std::nullopt;
  return date;
}

std::string ReadingDateText(const ReadingDate& date) {
  std::string out;
  Digits(date.year, 4, out);
  out += '-';
  Digits(date.month, 2, out);
  out += '-';
  Digits(date.day, 2, out);
  return out;
}

std::string Reminders::MonthsLine(int slot, int months) {
  return "months " + std::to_string(slot) + " " + std::to_string(months);
}

std::string Reminders::OdometerLine(int slot, const OdometerReading& reading) {
  return "odometer " + std::to_string(slot) + " " + ReadingDateText(reading.date) + " " +
         MilesText(reading.miles);
}

Reminders Reminders::FromText(std::string_view text, const std::string& name) {
  Reminders reminders;
  long long number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    // A last line without a newline leaves text empty, which ends the loop after that line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    // The carriage return is not kept, so a file with CRLF line ends is written back with plain
    // newlines.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // The line starts as kOther and gets another kind only once all its values have passed, so
    // Months and Readings never see a refused line.
    Line line;
    line.text = std::string(raw);
    const std::vector<std::string_view> words = Words(raw);
    // The number counts from 1 and includes blank and comment lines, so it matches what an editor
    // shows.
    const auto problem = [&](const std::string& why) {
      reminders.problems_.push_back(name + ":" + std::to_string(number) + ": " + why);
    };
    if (words.empty() || words[0].front() == '#') {
      reminders.lines_.push_back(std::move(line));
      continue;
    }
    const std::string_view kind = words[0];
    // 0 when the vehicle is missing or not a whole number.
    const int slot = words.size() > 1 ? WholeNumber(words[1]).value_or(0) : 0;
    // The order of these checks matters: the word counts are settled before the later branches use
    // words[1] to words[3].
    if (kind != "months" && kind != "odometer") {
      problem("'" + std::string(kind) +
              "' is not an entry (the entries are 'months VEHICLE N' and 'odometer VEHICLE "
              "YYYY-MM-DD MILES'); the line is not used");
    } else if (kind == "months" && words.size() != 3) {
      problem("a months entry is 'months VEHICLE N'; the line is not used");
    } else if (kind == "odometer" && words.size() != 4) {
      problem("an odometer entry is 'odometer VEHICLE YYYY-MM-DD MILES'; the line is not used");
    } else if (slot < 1 || slot > 5) {
      problem("the vehicle '" + std::string(words[1]) +
              "' is not one of 1 to 5; the line is not used");
    } else if (kind == "months") {
      const auto months = WholeNumber(words[2]);
      if (!months || *months < 1 || *months > kMostMonths) {
        problem("the months '" + std::string(words[2]) + "' are not a whole number of 1 to " +
                std::to_string(kMostMonths) + "; the line is not used");
      } else {
        line.kind = Kind::kMonths;
        line.slot = slot;
        line.months = *months;
      }
    } else {
      const auto date = ReadReadingDate(words[2]);
      const auto miles = Miles(words[3]);
      if (!date) {
        problem("the date '" + std::string(words[2]) +
                "' is not a date written YYYY-MM-DD; the line is not used");
      } else if (!miles) {
        problem("the mileage '" + std::string(words[3]) +
                "' is not a number of miles (digits, a point and decimals); the line is not used");
      } else {
        line.kind = Kind::kOdometer;
        line.slot = slot;
        line.reading = {*date, *miles};
      }
    }
    reminders.lines_.push_back(std::move(line));
  }
  return reminders;
}

Reminders Reminders::Read() {
  const std::string path = ResolveFileName(kRemindersFileName);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // No file means no reminders yet; any other failure is raised, so that an unreadable file is
    // not taken for an empty one and then replaced.
    if (errno == ENOENT) return Reminders();
    throw FileError(path, FileOp::kOpen, errno);
  }
  std::string text;
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // close may overwrite errno, so it is saved first.
      const int error = errno;
      ::close(fd);
      throw FileError(path, FileOp::kRead, error);
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return FromText(text, path);
}

std::optional<int> Reminders::Months(int slot) const {
  std::optional<int> months;
  for (const Line& line : lines_) {
    if (line.kind == Kind::kMonths && line.slot == slot) months = line.months;  // the last wins
  }
  return months;
}

std::vector<OdometerReading> Reminders::Readings(int slot) const {
  std::vector<OdometerReading> readings;
  for (const Line& line : lines_) {
    if (line.kind == Kind::kOdometer && line.slot == slot) readings.push_back(line.reading);
  }
  return readings;
}

// Leaves at most one months line per vehicle. If vehicle 1 has lines for 6 and then 12 months,
// setting 9 turns the first into "months 1 9" and drops the second, which Months would otherwise
// prefer. With no value, both go.
void Reminders::SetMonths(int slot, std::optional<int> months) {
  bool placed = false;
  std::vector<Line> kept;
  for (Line& line : lines_) {
    if (line.kind == Kind::kMonths && line.slot == slot) {
      if (!months || placed) continue;
      line.months = *months;
      line.text = MonthsLine(slot, *months);
      placed = true;
    }
    kept.push_back(std::move(line));
  }
  lines_ = std::move(kept);
  if (months && !placed) {
    // Only a list with no lines at all gets the header; a file holding just comments keeps its
    // own.
    if (lines_.empty()) FromHeader();
    Line line;
    line.kind = Kind::kMonths;
    line.slot = slot;
    line.months = *months;
    line.text = MonthsLine(slot, *months);
    lines_.push_back(std::move(line));
  }
}

// Readings are appended without sorting or replacing an earlier one of the same date. The slot and
// date must be ones FromText accepts, or the line is refused at the next read.
void Reminders::AddReading(int slot, const OdometerReading& reading) {
  if (lines_.empty()) FromHeader();
  Line line;
  line.kind = Kind::kOdometer;
  line.slot = slot;
  line.reading = reading;
  line.text = OdometerLine(slot, reading);
  lines_.push_back(std::move(line));
}

void Reminders::RemoveVehicle(int slot) {
  // A refused line stays even if it names this vehicle, since its kind is kOther.
  std::erase_if(
      lines_, [slot](const Line& line) { return line.kind != Kind::kOther && line.slot == slot; });
}

void Reminders::FromHeader() {
  std::string_view header = kHeader;
  while (!header.empty()) {
    const std::size_t end = header.find('\n');
    Line line;
    line.text = std::string(header.substr(0, end));
    lines_.push_back(std::move(line));
    header.remove_prefix(end + 1);
  }
}

// The last line gets a newline even if the file read had none. UpdateReminders compares two
// results of this method, so that difference alone causes no write.
std::string Reminders::Text() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.text;
    out += '\n';
  }
  return out;
}

void WriteReminders(const Reminders& reminders) {
  const std::string path = ResolveFileName(kRemindersFileName);
  const std::string text = reminders.Text();
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  std::string temporary;
  int fd = -1;
  // O_EXCL makes open fail on a name already taken, for example by a file left behind, and the
  // next number is tried. Any other error, or a clash at attempt 100, ends the search.
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) throw FileError(path, FileOp::kWrite, errno);
  }
  // Does not return. The error is passed in by value because close and unlink may change errno.
  const auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw FileError(path, FileOp::kWrite, error);
  };
  // A file replaced keeps its permissions.
  if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0) fail(errno);
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t wrote = ::write(fd, rest.data(), rest.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) fail(errno);
    // write may take only part of the text, so the loop goes on with what remains.
    rest.remove_prefix(static_cast<std::size_t>(wrote));
  }
  // The contents are synced before the rename, so that the real name does not come to stand for
  // data that has not reached the disk.
  if (::fsync(fd) != 0) fail(errno);
  // This does not use fail, which would close the descriptor a second time.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw FileError(path, FileOp::kWrite, error);
  }
  // The temporary file is in the same directory, so rename swaps it in as one step and a reader
  // finds either the old file or the new one.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw FileError(path, FileOp::kWrite, error);
  }
  // The new file is in place; a directory that cannot be synced only leaves
  // the rename less durable, as when a data file is created.
  (void)SyncDirectory();
}

void RemoveVehicleReminders(int slot) {
  // Going through UpdateReminders takes the lock and leaves the file untouched when the vehicle
  // has no lines.
  UpdateReminders([slot](Reminders& reminders) { reminders.RemoveVehicle(slot); });
}

}  // namespace odovant
