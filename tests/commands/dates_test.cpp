/*
 * Checks, mostly from tables, how dates are read from text, written back, moved by months and
 * numbered by day. Both readers take the current year as an argument instead of asking the clock,
 * so a two-digit year means the same on whatever day the tests run. Text that is no calendar date
 * gives an empty optional, and the tables set such refusals beside the accepted forms.
 */
#include "commands/dates.h"

#include <gtest/gtest.h>

#include <optional>

namespace odovant {
namespace {

// The result is the latest year with those last two digits that is not after the current one: 1 in
// 2100 gives 2001, since 2101 is still ahead, while 0 gives 2100 itself.
TEST(FullYear, AboveTheCurrentYearsLastTwoDigitsIsThePreviousCentury) {
  const struct {
    int twoDigits, currentYear, year;
  } cases[] = {
      {26, 2026, 2026}, {27, 2026, 1927}, {0, 2026, 2000}, {99, 2026, 1999}, {91, 2026, 1991},
      {99, 2099, 2099}, {0, 2100, 2100},  {1, 2100, 2001}, {50, 1999, 1950},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FullYear(c.twoDigits, c.currentYear), c.year)
        << c.twoDigits << " in " << c.currentYear;
  }
}

// Padding may stand on either side, but the two separators must match and the year needs two or
// four digits.
TEST(ReadServiceDate, MonthDayYearWithAnyOfThreeSeparators) {
  const int year = 2026;
  const struct {
    // A view with its own length carries the leading zero bytes whole. That literal is split
    // because \0 followed directly by 1 would be read as a single octal escape.
    std::string_view stored;
    std::optional<CalendarDate> date;
  } cases[] = {
      {"  1/5/91", CalendarDate{1991, 1, 5}},
      {"1/5/91  ", CalendarDate{1991, 1, 5}},
      {"01-05-91", CalendarDate{1991, 1, 5}},
      {"12.31.26", CalendarDate{2026, 12, 31}},
      {"2/29/2024", CalendarDate{2024, 2, 29}},
      {"3/1/27", CalendarDate{1927, 3, 1}},
      {std::string_view("\0\0"
                        "1/5/91",
                        8),
       CalendarDate{1991, 1, 5}},
      {"2/29/23", std::nullopt},
      {"2/29/1900", std::nullopt},
      {"13/1/91", std::nullopt},
      {"0/1/91", std::nullopt},
      {"1/32/91", std::nullopt},
      {"1/5-91", std::nullopt},
      {"1/5/991", std::nullopt},
      {"1/5/9", std::nullopt},
      {"1/5", std::nullopt},
      {"", std::nullopt},
      {"Jan 5 91", std::nullopt},
      {"1/5/91/2", std::nullopt},
      {"001/5/91", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadServiceDate(c.stored, year), c.date) << '"' << c.stored << '"';
  }
  // A never-written date: eight zero bytes.
  EXPECT_EQ(ReadServiceDate(std::string(8, '\0'), year), std::nullopt);
}

// A 13 in the month's place is refused, not swapped with the day.
TEST(ReadForeignDate, IsoAlwaysOtherwiseTheOrderGiven) {
  const int year = 2026;
  using O = DateOrder;
  const struct {
    const char* text;
    DateOrder order;
    std::optional<CalendarDate> date;
  } cases[] = {
      {"2026-01-03", O::kMonthDayYear, CalendarDate{2026, 1, 3}},
      {"2026-01-03", O::kDayMonthYear, CalendarDate{2026, 1, 3}},
      {"1/3/2026", O::kMonthDayYear, CalendarDate{2026, 1, 3}},
      {"1/3/2026", O::kDayMonthYear, CalendarDate{2026, 3, 1}},
      {"3.1.26", O::kDayMonthYear, CalendarDate{2026, 1, 3}},
      {"26/01/03", O::kYearMonthDay, CalendarDate{2026, 1, 3}},
      {"2026/1/3", O::kYearMonthDay, CalendarDate{2026, 1, 3}},
      {"13/1/2026", O::kMonthDayYear, std::nullopt},
      {"13/1/2026", O::kDayMonthYear, CalendarDate{2026, 1, 13}},
      {"2026-02-30", O::kMonthDayYear, std::nullopt},
      {"", O::kMonthDayYear, std::nullopt},
      {"yesterday", O::kMonthDayYear, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadForeignDate(c.text, c.order, year), c.date) << c.text;
  }
}

TEST(DateTexts, IsoAndStoredForms) {
  EXPECT_EQ(IsoDate({1991, 1, 5}), "1991-01-05");
  EXPECT_EQ(IsoDate({2026, 12, 31}), "2026-12-31");
  EXPECT_EQ(StoredDate({2026, 1, 3}), "01/03/26");
  // Only two digits of the year are kept, so the century is lost: 1905 ends in 05, as 2005 would.
  EXPECT_EQ(StoredDate({1905, 11, 9}), "11/09/05");
  EXPECT_EQ(StoredDate({2026, 1, 3}).size(), 8u);
}

// The steps go both ways, and a result outside the years 1 to 9999 is empty.
TEST(AddMonths, TheSameDayOrTheLastOfAShorterMonth) {
  const struct {
    CalendarDate from;
    int months;
    std::optional<CalendarDate> to;
  } cases[] = {
      {{2026, 1, 31}, 1, CalendarDate{2026, 2, 28}},
      {{2028, 1, 31}, 1, CalendarDate{2028, 2, 29}},
      {{2100, 1, 31}, 1, CalendarDate{2100, 2, 28}},
      {{2000, 1, 31}, 1, CalendarDate{2000, 2, 29}},
      {{2026, 8, 31}, 6, CalendarDate{2027, 2, 28}},
      {{2026, 3, 31}, 1, CalendarDate{2026, 4, 30}},
      {{2026, 12, 15}, 1, CalendarDate{2027, 1, 15}},
      {{2024, 2, 29}, 12, CalendarDate{2025, 2, 28}},
      {{2026, 1, 5}, 1200, CalendarDate{2126, 1, 5}},
      {{2026, 3, 31}, -1, CalendarDate{2026, 2, 28}},
      {{9999, 12, 1}, 1, std::nullopt},
      {{1, 1, 1}, -1, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AddMonths(c.from, c.months), c.to) << IsoDate(c.from) << " + " << c.months;
  }
}

TEST(DayNumber, CountsEveryDayOnceAndBack) {
  EXPECT_EQ(DayNumber({1, 1, 1}), 0);
  EXPECT_EQ(DayNumber({2026, 3, 1}) - DayNumber({2026, 2, 28}), 1);
  EXPECT_EQ(DayNumber({2028, 3, 1}) - DayNumber({2028, 2, 28}), 2);
  EXPECT_EQ(DayNumber({2027, 1, 1}) - DayNumber({2026, 1, 1}), 365);
  // The day before the loop's first date, so the first increment lands on 1900-01-01.
  long long day = DayNumber({1899, 12, 31});
  // The span takes in 1900 and 2100, which have no February 29, and 2000, which has one.
  for (int year = 1900; year <= 2101; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int d = 1; d <= 31; ++d) {
        if (!IsCalendarDate(year, month, d)) continue;
        ++day;
        // A wrong leap day would shift all later numbers, so the first mismatch ends the test.
        ASSERT_EQ(DayNumber({year, month, d}), day) << year << "-" << month << "-" << d;
        ASSERT_EQ(DateOfDay(day), (CalendarDate{year, month, d}));
      }
    }
  }
}

}  // namespace
}  // namespace odovant
