/*
 * Checks RecordFilter from its options to its verdict on single records. The constructor parses
 * the options and throws FilterError for a value it can't read. After that, Describe and
 * AsArguments turn the filter back into text, and Passes judges one record at a time while the
 * same object keeps the count that UndatedLeftOut returns. Regular expressions are held against a
 * plain std::regex search of the text fields, and the last test covers the case folding of
 * accented letters.
 */
#include "commands/filter.h"

#include <gtest/gtest.h>

// GCC 12 warns of its own <regex> wherever a pattern is compiled.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

#include "commands/field_text.h"
#include "data/encoding.h"
#include "data/fields.h"

namespace odovant {
namespace {

// Sets two numbers and two texts; the other fields keep what a new MaintenanceRecord holds, and
// tests that need them set them afterwards.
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
  // Describe rewrites the values for reading: 3/1/24 becomes 2024-03-01, the open range 50000-
  // becomes "50,000 and above", and 99.5 gains its dollar sign and second decimal.
  EXPECT_EQ(filter.Describe(),
            "since 2024-03-01, mileage 50,000 and above, matching \"brake pads\" and \"it's\", "
            "cost over $99.50");
  // AsArguments keeps each value as it was typed and quotes only where the shell needs it. Inside
  // single quotes an apostrophe can't be escaped, so it's closes the quotes, adds \' and opens
  // them again.
  EXPECT_EQ(filter.AsArguments(),
            "--since 3/1/24 --mileage 50000- --match 'brake pads' --match 'it'\\''s' "
            "--cost-over 99.5");
  EXPECT_EQ(RecordFilter(FilterOptions(), 2026).Describe(), "");
}

TEST(RecordFilter, ValuesThatDoNotReadNameTheirOption) {
  const struct {
    FilterOptions options;
    // Only the start of the message is compared, which must name the option at fault.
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
      // Reached only if the constructor threw nothing. ADD_FAILURE doesn't stop the test, so the
      // remaining cases still run.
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
  // One filter judges all five records, because the undated count builds up from call to call.
  RecordFilter filter(options, 2026);
  EXPECT_TRUE(filter.Passes(Record(100, "12/31/91", "Oil", 20)));  // the range's end
  EXPECT_FALSE(filter.Passes(Record(100, "1/1/92", "Oil", 20)));
  // "later" is no date, but 20 is over 10, so the date range alone leaves this record out and it
  // is counted.
  EXPECT_FALSE(filter.Passes(Record(100, "later", "Oil", 20)));
  EXPECT_FALSE(filter.Passes(Record(100, "", "Oil", 5)));   // out on its cost first
  EXPECT_FALSE(filter.Passes(Record(100, "", "Oil", 10)));  // "over": 10 is not
  // One out of four refusals: 1/1/92 has a date, and the two blank dates already fail on cost.
  EXPECT_EQ(filter.UndatedLeftOut(), 1);
}

// A pattern may be looked for through a literal it holds before the regular
// expression runs: every pattern must still pass exactly the records that a
// search of each text field alone passes.
TEST(RecordFilter, RegexPassesWhatASearchOfEachFieldAlonePasses) {
  std::vector<MaintenanceRecord> records = {
      Record(100, "3/15/91", "Oil, filter and brake check 99999", 20),
      Record(200, "3/16/91", "oil change", 20),
      Record(300, "3/17/91", "BRAKE PADS (front) 1.5", 20),
      Record(400, "", "Colour? colr", 20),
      Record(500, "4/1/92", "Spring.field", 20),
      Record(600, "4/2/92", "\u00c9lan check", 20),
  };
  records[1].SetText(MaintenanceRecord::kDealerName, "Northside Motors", Justify::kLeft);
  // Record 3 now has BRAKE in its description and 66 in its location, so brake.*66 would pass it
  // only if the search ran across fields.
  records[2].SetText(MaintenanceRecord::kLocation, "Springfield, Route 66", Justify::kLeft);
  records[3].SetText(MaintenanceRecord::kDoc1Number, "W1", Justify::kRight);
  // Several patterns hold letters that a match doesn't need: the 6 of 6{0}route, the u of colou?r,
  // either side of oil|brake. Demanding such a literal first would lose records. Others spell a
  // letter indirectly, as \x6F does for o.
  const char* patterns[] = {
      "check 9{5}$",
      "CHECK",
      "^oil",
      "oil$",
      "^OIL CHANGE$",
      "route 6+",
      "66{2}",
      "6{0}route",
      "colou?r",
      "colou*r",
      "x?oil",
      "oil|brake",
      "(brake|oil) (check|pads)",
      "\\(front\\)",
      "spring\\.field",
      "spring.field",
      "\\bcheck\\b",
      "motors\\s*$",
      "^w1$",
      "^ *w1",
      "[a-c]rake",
      "pads (?=\\()",
      "pads (?!\\()",
      "1\\.5$",
      "\\x6Fil",
      "(o)\\1?il",
      "oil, filter and brake check 99999 ",
      "\u00e9lan",
      "\u00c9LAN",
      "\\d{5}",
      "brake.*66",
  };
  for (const char* pattern : patterns) {
    // The reference ignores case.
    const std::regex reference(pattern, std::regex::ECMAScript | std::regex::icase);
    FilterOptions options;
    options.match = {pattern};
    options.regex = true;
    RecordFilter filter(options, 2026);
    for (std::size_t r = 0; r < records.size(); ++r) {
      // One matching text field is enough; number fields are never searched.
      bool expected = false;
      for (const FieldSpec& field : kLogFields) {
        if (field.IsText() &&
            std::regex_search(FieldText(records[r].View(field.text), field.justify), reference)) {
          expected = true;
        }
      }
      EXPECT_EQ(filter.Passes(records[r]), expected) << pattern << " on record " << r + 1;
    }
  }
}

TEST(CaseFolding, FoldsAsciiAndTheLatinCapitalsOfTheCodePage) {
  std::string folded;
  // The multiplication sign U+00D7 sits among the Latin capitals but is no letter. Adding 0x20,
  // which turns U+00C9 into U+00E9, would make it a division sign, so it must stay as it is.
  AppendCaseFolded("\u00c9LAN \u00c7a \u00d1 \u00d7 \u00dcber", folded);
  EXPECT_EQ(folded, "\u00e9lan \u00e7a \u00f1 \u00d7 \u00fcber");
}

}  // namespace
}  // namespace odovant
