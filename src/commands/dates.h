#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace odovant {

struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

bool IsCalendarDate(int year, int month, int day);

// A two-digit year: 19YY when YY is above the current year's last two
// digits, otherwise 20YY (in 2026, "26" is 2026 and "27" is 1927).
int FullYear(int twoDigitYear, int currentYear);

// A service date as the screens store it, read as month/day/year with "/",
// "-" or "." between the parts (the same one twice), blanks and never-written
// bytes around it ignored: "1/5/91", "01-05-1991". The year has two or four
// digits.
std::optional<CalendarDate> ReadServiceDate(std::string_view stored, int currentYear);

enum class DateOrder { kMonthDayYear, kDayMonthYear, kYearMonthDay };

// A date as other programs write it: ISO ("2026-01-03") always, and
// otherwise three parts in the order given, with "/", "-" or "." between
// them (the same one twice), the year of two or four digits.
std::optional<CalendarDate> ReadForeignDate(std::string_view text, DateOrder order,
                                            int currentYear);

// "2026-01-03".
std::string IsoDate(const CalendarDate& date);
// "01/03/26": how an imported date is stored (8 characters).
std::string StoredDate(const CalendarDate& date);

// The current year of the system's local time.
int CurrentYear();

// Today in the system's local time.
CalendarDate Today();

// Days since 0001-01-01 (day 0), and back.
long long DayNumber(const CalendarDate& date);
CalendarDate DateOfDay(long long dayNumber);

// The date months later (or earlier), on the same day of the month or, for
// a month that has no such day, on its last day: January 31 plus 1 month is
// the last day of February (28 or 29). Years outside 1 to 9999: nothing.
std::optional<CalendarDate> AddMonths(const CalendarDate& date, int months);

}  // namespace odovant
