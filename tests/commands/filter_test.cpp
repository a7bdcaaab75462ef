#include "commands/filter.h"

#include <gtest/gtest.h>

#include "data/encoding.h"

namespace odovant {
namespace {

MaintenanceRecord Record(float mileage, std::string_view date, std::string_view description,
                         float cost) {
  MaintenanceRecord record;
  record.SetNumber(MaintenanceRecord::kMileage, mileage);
  record.SetText(MaintenanceRecord::kServiceDate, date, Justify::kRight);
  record.SetText(MaintenanceRecord::kDescription, description, Justify::kLeft);
  record.SetNumber(MaintenanceRecord::kCost, cost);
  return record;
}

TEST(RecordFilter, DescribesItselfInWordsAndAsOptionsAShellReadsBack) {
  FilterOptions options;
  options.since = "3/1/24";
  options.mileage = "50000-";
  options.match = {"brake pads", "it's"};
  options.costOver = "99.5";
  const RecordFilter filter(options, 2026);
  EXPECT_EQ(filter.Describe(),
            "since 2024-03-01, mileage 50,000 and above, matching \"brake pads\" and \"it's\", "
            "cost over $99.50");
  EXPECT_EQ(filter.AsArguments(),
            "--since 3/1/24 --mileage 50000- --match 'brake pads' --match 'it'\\''s' "
            "--cost-over 99.5");
  EXPECT_EQ(RecordFilter(FilterOptions(), 2026).Describe(), "");
}

TEST(RecordFilter, ValuesThatDoNotReadNameTheirOption) {
  const struct {
    FilterOptions options;
    std::string_view starts;
  } cases[] = {
      {{.since = "2024-02-30"}, "--since must be a date"},
      {{.until = "soon"}, "--until must be a date"},
      {{.since = "2025-01-01", .until = "2024-01-01"}, "--until 2024-01-01 comes before"},
      {{.mileage = "10000"}, "--mileage must be FROM-TO"},
      {{.mileage = "-"}, "--mileage must be FROM-TO"},
      {{.mileage = "20000-10000"}, "--mileage 20000-10000: FROM is above TO"},
      {{.match = {"(unclosed"}, .regex = true}, "--match '(unclosed' is not a regular"},
      {{.costOver = "much"}, "--cost-over must be an amount"},
  };
  for (const auto& c : cases) {
    try {
      RecordFilter filter(c.options, 2026);
      ADD_FAILURE() << c.starts << ": no error";
    } catch (const FilterError& error) {
      EXPECT_TRUE(error.message.starts_with(c.starts)) << error.message;
    }
  }
}

TEST(RecordFilter, CountsOnlyTheUndatedRecordsADateRangeLeavesOut) {
  FilterOptions options;
  options.until = "1991-12-31";
  options.costOver = "10";
  RecordFilter filter(options, 2026);
  EXPECT_TRUE(filter.Passes(Record(100, "12/31/91", "Oil", 20)));  // the range's end
  EXPECT_FALSE(filter.Passes(Record(100, "1/1/92", "Oil", 20)));
  EXPECT_FALSE(filter.Passes(Record(100, "later", "Oil", 20)));
  EXPECT_FALSE(filter.Passes(Record(100, "", "Oil", 5)));   // out on its cost first
  EXPECT_FALSE(filter.Passes(Record(100, "", "Oil", 10)));  // "over": 10 is not
  EXPECT_EQ(filter.UndatedLeftOut(), 1);
}

TEST(CaseFolding, FoldsAsciiAndTheLatinCapitalsOfTheCodePage) {
  std::string folded;
  AppendCaseFolded("\u00c9LAN \u00c7a \u00d1 \u00d7 \u00dcber", folded);
  EXPECT_EQ(folded, "\u00e9lan \u00e7a \u00f1 \u00d7 \u00fcber");
}

}  // namespace
}  // namespace odovant
