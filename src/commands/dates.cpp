/*
 * Reads date text into calendar dates, writes dates back as text, and counts with them in days and
 * months. Both readers take the same path: trim, split at the separator, work out the year, then
 * check the whole in Make, so a date they return exists in the calendar. The writers and DayNumber
 * check nothing and rely on being given such a date. DayNumber and DateOfDay undo each other
 * through the same March-based year and the same shift of 306 days, so a change to one needs the
 * other.
 */
#include "commands/dates.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/local_date.h"

namespace odovant {
namespace {

// The parts are views into the text given to Split and hold only as long as that text does.
struct DateParts {
  std::array<std::string_view, 3> parts;
};

// Splits "a/b/c" (or with "-" or "."; the same separator twice) into its
// three runs of digits.
std::optional<DateParts> Split(std::string_view text) {
  std::size_t first = text.find_first_of("/-.");
  if (first == std::string_view::npos) return std::nullopt;
  const char separator = text[first];
  // A mixed "1/5-91" has no second "/" and fails here; a third separator, as in "1/5/91/2", lands
  // in the last part and fails the digit test.
  const std::size_t second = text.find(separator, first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  DateParts result{
      {text.substr(0, first), text.substr(first + 1, second - first - 1), text.substr(second + 1)}};
  for (const std::string_view part : result.parts) {
    // At most four digits keeps Value at 9999 or below, so it cannot overflow.
    if (part.empty() || part.size() > 4) return std::nullopt;
    for (const char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
    }
  }
  return result;
}

int Value(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

// A year of two or four digits.
std::optional<int> Year(std::string_view digits, int currentYear) {
  if (digits.size() == 4) return Value(digits);
  if (digits.size() == 2) return FullYear(Value(digits), currentYear);
  return std::nullopt;
}

std::optional<CalendarDate> Make(std::optional<int> year, std::string_view month,
                                 std::string_view day) {
  // Stops a four-digit part in the place of a month or day, such as "1991/5/1" read as
  // month/day/year.
  if (!year || month.size() > 2 || day.size() > 2) return std::nullopt;
  const CalendarDate date{*year, Value(month), Value(day)};
  if (!IsCalendarDate(date.year, date.month, date.day)) return std::nullopt;
  return date;
}

std::string_view TrimStored(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\0' || c == '\t'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

void AppendDigits(int value, int width, std::string& out) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

}  // namespace

bool IsCalendarDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

int FullYear(int twoDigitYear, int currentYear) {
  // In 2100 the last two digits are 0, so 1 gives 2100 - 100 + 1 = 2001, while 0 gives 2100.
  const int currentCentury = currentYear - currentYear % 100;
  return twoDigitYear > currentYear % 100 ? currentCentury - 100 + twoDigitYear
                                          : currentCentury + twoDigitYear;
}

std::optional<CalendarDate> ReadServiceDate(std::string_view stored, int currentYear) {
  const auto split = Split(TrimStored(stored));
  if (!split) return std::nullopt;
  const auto& p = split->parts;
  return Make(Year(p[2], currentYear), p[0], p[1]);
}

std::optional<CalendarDate> ReadForeignDate(std::string_view text, DateOrder order,
                                            int currentYear) {
  const auto split = Split(TrimStored(text));
  if (!split) return std::nullopt;
  const auto& p = split->parts;
  // Split does not hand back the separator; it is the character right after the first part.
  const char separator = TrimStored(text)[p[0].size()];
  if (p[0].size() == 4 && separator == '-') return Make(Value(p[0]), p[1], p[2]);  // ISO
  switch (order) {
    case DateOrder::kMonthDayYear:
      return Make(Year(p[2], currentYear), p[0], p[1]);
    case DateOrder::kDayMonthYear:
      return Make(Year(p[2], currentYear), p[1], p[0]);
    case DateOrder::kYearMonthDay:
      return Make(Year(p[0], currentYear), p[1], p[2]);
  }
  return std::nullopt;
}

std::string IsoDate(const CalendarDate& date) {
  std::string out;
  AppendDigits(date.year, 4, out);
  out += '-';
  AppendDigits(date.month, 2, out);
  out += '-';
  AppendDigits(date.day, 2, out);
  return out;
}

std::string StoredDate(const CalendarDate& date) {
  std::string out;
  AppendDigits(date.month, 2, out);
  out += '/';
  AppendDigits(date.day, 2, out);
  out += '/';
  // The century is lost: 1926 and 2026 both give "26", and FullYear picks one again on reading.
  AppendDigits(date.year % 100, 2, out);
  return out;
}

namespace {

// Year and month must be in range, or no day ends the loop. In range it stops at 28 at the latest.
int DaysInMonth(int year, int month) {
  for (int day = 31;; --day) {
    if (IsCalendarDate(year, month, day)) return day;
  }
}

}  // namespace

CalendarDate Today() {
  // "MM-DD-YYYY".
  const std::string today = LocalDate();
  return {std::stoi(today.substr(6)), std::stoi(today.substr(0, 2)), std::stoi(today.substr(3, 2))};
}

long long DayNumber(const CalendarDate& date) {
  // Counted from March, so that the leap day ends a year.
  const long long year = date.year - (date.month <= 2 ? 1 : 0);
  const long long month = (date.month + 9) % 12;  // March 0 ... February 11
  // (153 * month + 2) / 5 is the number of days before the month: March 0, April 31, May 61.
  const long long days =
      365 * year + year / 4 - year / 100 + year / 400 + (153 * month + 2) / 5 + date.day - 1;
  return days - 306;  // 0001-01-01 is day 0
}

CalendarDate DateOfDay(long long dayNumber) {
  const long long shifted = dayNumber + 306;
  long long year = (10000 * shifted + 14780) / 3652425;
  long long dayOfYear = shifted - (365 * year + year / 4 - year / 100 + year / 400);
  // The estimate of the year can be one too high. Day 58 shifts to 364, which gives year 1 and day
  // -1; stepping back gives year 0, day 364, which is 0001-02-28.
  if (dayOfYear < 0) {
    --year;
    dayOfYear = shifted - (365 * year + year / 4 - year / 100 + year / 400);
  }
  const long long month = (100 * dayOfYear + 52) / 3060;  // March 0
  const int day = static_cast<int>(dayOfYear - (month * 306 + 5) / 10 + 1);
  const int calendarMonth = static_cast<int>((month + 2) % 12 + 1);
  // January and February are months 10 and 11 here, and (month + 2) / 12 moves them into the next
  // calendar year.
  return {static_cast<int>(year + (month + 2) / 12), calendarMonth, day};
}

std::optional<CalendarDate> AddMonths(const CalendarDate& date, int months) {
  const long long index = static_cast<long long>(date.year) * 12 + (date.month - 1) + months;
  const long long year = index / 12;
  const int month = static_cast<int>(index % 12) + 1;
  // This must come before DaysInMonth, which needs a year in range. 2026-11-30 plus 3 gives index
  // 24325, so year 2027, month 2, and the day drops to 28.
  if (index < 0 || year < 1 || year > 9999) return std::nullopt;
  const int y = static_cast<int>(year);
  return CalendarDate{y, month, std::min(date.day, DaysInMonth(y, month))};
}

int CurrentYear() {
  // "MM-DD-YYYY".
  return std::stoi(LocalDate().substr(6));
}

}  // namespace odovant
