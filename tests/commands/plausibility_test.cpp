#include "commands/plausibility.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/vehicle_files.h"

namespace odovant {
namespace {

using testing::MakeRecord;

struct Told {
  long long id;
  std::string field;
  std::string what;
  friend bool operator==(const Told&, const Told&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Told& t) {
    return out << t.id << " " << t.field << ": " << t.what;
  }
};

// Runs the rules over the records, every one told, and returns the findings.
std::vector<Told> FindingsOf(const std::vector<MaintenanceRecord>& records, float purchaseMileage) {
  PlausibilityContext context;
  context.today = {2030, 1, 1};
  context.currentYear = 2030;
  context.purchaseMileage = purchaseMileage;
  std::vector<Told> told;
  PlausibilityRules rules(
      context,
      [&](long long id, std::string_view field, const std::string& what) {
        told.push_back({id, std::string(field), what});
      },
      [](long long id) { return "record " + std::to_string(id); },
      [&](long long key) { return records[static_cast<std::size_t>(key)]; });
  for (std::size_t i = 0; i < records.size(); ++i) {
    rules.Add(records[i], static_cast<long long>(i + 1), static_cast<long long>(i));
  }
  rules.Finish();
  return told;
}

TEST(PlausibilityRules, EqualRecordsAreToldAtTheirPlaceAcrossTheLookupBlocks) {
  // More equal records than one lookup block holds (16,384 candidates), each
  // also below the purchase mileage. A record's findings keep the order in
  // which its rules ran: where a block filled at a record, its "same as"
  // came before its mileage.
  const MaintenanceRecord same =
      MakeRecord({.mileage = 100, .date = "03/15/91", .description = "Oil"});
  const std::vector<MaintenanceRecord> records(16400, same);
  const std::vector<Told> told = FindingsOf(records, 500);
  ASSERT_EQ(told.size(), 2u * 16400 - 1);
  const Told mileage{0, "Mileage", "100 is below the purchase mileage 500 on the sheet"};
  const Told sameAs{0, "", "the same as record 1"};
  EXPECT_EQ(told[0], (Told{1, mileage.field, mileage.what}));
  for (long long id = 2; id <= 16400; ++id) {
    const std::size_t at = static_cast<std::size_t>(2 * id - 3);
    const bool blockFilledHere = id == 16385;
    const Told& first = blockFilledHere ? sameAs : mileage;
    const Told& second = blockFilledHere ? mileage : sameAs;
    ASSERT_EQ(told[at], (Told{id, first.field, first.what})) << "record " << id;
    ASSERT_EQ(told[at + 1], (Told{id, second.field, second.what})) << "record " << id;
  }
}

TEST(PlausibilityRules, OnlyEqualRecordsAreToldTheSame) {
  // Fewer records than are probed together, and more: each record that
  // repeats an earlier one names the first of them.
  for (const std::size_t count : {3u, 17u, 40u}) {
    std::vector<MaintenanceRecord> records;
    for (std::size_t i = 0; i < count; ++i) {
      records.push_back(MakeRecord({.mileage = static_cast<float>(1000 + 10 * (i % 5)),
                                    .date = "03/15/91",
                                    .description = "Oil"}));
    }
    std::vector<Told> expected;
    for (std::size_t i = 5; i < count; ++i) {
      expected.push_back(
          {static_cast<long long>(i + 1), "", "the same as record " + std::to_string(i % 5 + 1)});
    }
    std::vector<Told> sameAs;
    for (const Told& t : FindingsOf(records, 0)) {
      if (t.what.starts_with("the same as")) sameAs.push_back(t);
    }
    EXPECT_EQ(sameAs, expected) << count << " records";
  }
}

// A record of the mileage rules' cases: told ones are rows (id: their line,
// from 2), the others the log's records before them (id: minus their number).
struct Reading {
  float mileage;
  std::string date;
  bool told = true;
};

std::string StoredDay(long long day) {
  // Day 0 is 01/01/60; two-digit years as the rules read them in 2030.
  const CalendarDate date = DateOfDay(DayNumber({1960, 1, 1}) + day);
  return StoredDate(date);
}

// The rules' findings about mileages over the readings, each record made
// different from the others by its description.
std::vector<Told> MileageFindings(const std::vector<Reading>& readings,
                                  std::optional<float> maxGap = std::nullopt) {
  PlausibilityContext context;
  context.today = {2030, 1, 1};
  context.currentYear = 2030;
  context.maxGap = maxGap;
  std::vector<MaintenanceRecord> records;
  for (std::size_t i = 0; i < readings.size(); ++i) {
    records.push_back(MakeRecord({.mileage = readings[i].mileage,
                                  .date = readings[i].date,
                                  .description = "Service " + std::to_string(i)}));
  }
  std::vector<Told> told;
  PlausibilityRules rules(
      context,
      [&](long long id, std::string_view field, const std::string& what) {
        if (field == "Mileage") told.push_back({id, std::string(field), what});
      },
      [](long long id) {
        return id < 0 ? "record " + std::to_string(-id) : "line " + std::to_string(id);
      },
      [&](long long key) { return records[static_cast<std::size_t>(key < 0 ? -key - 1 : key)]; });
  long long logged = 0;
  long long line = 1;
  for (std::size_t i = 0; i < readings.size(); ++i) {
    if (readings[i].told) {
      rules.Add(records[i], ++line, static_cast<long long>(i));
    } else {
      ++logged;
      rules.Add(records[i], -logged, -logged, false);
    }
  }
  rules.Finish();
  return told;
}

TEST(PlausibilityRules, MileagesAreJudgedInDateOrder) {
  const std::string median = ", ten times the median gap of ";
  const std::string setBy = "; --max-gap sets the limit)";
  struct Case {
    const char* name;
    std::vector<Reading> readings;
    std::optional<float> maxGap;
    std::vector<Told> expected;
  };
  const std::vector<Case> cases = {
      {"a drop, no rise above the limit",
       {{1000, "01/01/90"},
        {1100, "01/02/90"},
        {1200, "01/03/90"},
        {1150, "01/04/90"},
        {1300, "01/05/90"}},
       std::nullopt,
       {{5, "Mileage", "1150 is lower than 1200, the mileage of line 4, dated before it"}}},
      {"a drop within one day is no finding",
       {{1000, "01/01/90"}, {1100, "01/02/90"}, {1050, "01/02/90"}, {1200, "01/03/90"}},
       std::nullopt,
       {}},
      {"a jump, and the way back not told again",
       {{1000, "01/01/90"},
        {1100, "01/02/90"},
        {1200, "01/03/90"},
        {1300, "01/04/90"},
        {91300, "01/05/90"},
        {1400, "01/06/90"},
        {1000, "01/07/90"}},
       std::nullopt,
       {{6, "Mileage",
         "91300 is 90000 above 1300, the mileage of line 5 (more than 1000" + median + "100" +
             setBy},
        {8, "Mileage", "1000 is lower than 1400, the mileage of line 7, dated before it"}}},
      {"the median among gaps that share their top bits",
       {{1000, "01/01/90"},
        {2000, "01/02/90"},
        {3001, "01/03/90"},
        {4003, "01/04/90"},
        {5004, "01/05/90"},
        {6005, "01/06/90"},
        {16016, "01/07/90"},
        {26027, "01/08/90"}},
       std::nullopt,
       {{8, "Mileage",
         "16016 is 10011 above 6005, the mileage of line 7 (more than 10010" + median + "1001" +
             setBy},
        {9, "Mileage",
         "26027 is 10011 above 16016, the mileage of line 8 (more than 10010" + median + "1001" +
             setBy}}},
      {"the limit given",
       {{1000, "01/01/90"}, {1100, "01/02/90"}, {1300, "01/03/90"}, {1350, "01/04/90"}},
       150.0f,
       {{4, "Mileage", "1300 is 200 above 1100, the mileage of line 3 (more than --max-gap 150)"}}},
      {"a row below a record of the log",
       {{1000, "01/01/90", false}, {2000, "01/02/90", false}, {1500, "01/03/90"}},
       std::nullopt,
       {{2, "Mileage", "1500 is lower than 2000, the mileage of record 2, dated before it"}}},
      {"records out of date order sorted first",
       {{1000, "01/03/90"}, {1100, "01/01/90"}, {1300, "01/02/90"}, {900, "01/04/90"}},
       std::nullopt,
       {{2, "Mileage", "1000 is lower than 1300, the mileage of line 4, dated before it"},
        {5, "Mileage", "900 is lower than 1000, the mileage of line 2, dated before it"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MileageFindings(c.readings, c.maxGap), c.expected) << c.name;
  }
}

TEST(PlausibilityRules, ALateRecordOutOfDateOrderAfterManyInOrder) {
  // More readings than the spool hands back in one run, in date order, a
  // mileage of 10 more a day; then one dated back among them. Sorted, it
  // comes after the record of its date, and the record after it rises from
  // it far above ten times the median gap.
  std::vector<Reading> readings;
  for (long long day = 0; day < 20000; ++day) {
    readings.push_back({10.0f * static_cast<float>(day + 1), StoredDay(day)});
  }
  readings.push_back({5, StoredDay(366)});
  const std::vector<Told> expected = {
      {369, "Mileage",
       "3680 is 3675 above 5, the mileage of line 20002 (more than 100, ten times the median gap "
       "of 10; --max-gap sets the limit)"}};
  EXPECT_EQ(MileageFindings(readings), expected);
}

}  // namespace
}  // namespace odovant
