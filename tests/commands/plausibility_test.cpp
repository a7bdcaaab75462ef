#include "commands/plausibility.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace odovant
