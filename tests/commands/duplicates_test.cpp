#include "commands/duplicates.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "support/test_support.h"

namespace odovant {
namespace {

MaintenanceRecord Numbered(int n) {
  MaintenanceRecord record;
  record.SetNumber(MaintenanceRecord::kMileage, static_cast<float>(n));
  record.SetText(MaintenanceRecord::kDescription, "Service " + std::to_string(n), Justify::kLeft);
  return record;
}

// A log of `count` records, record n being Numbered(valueOf(n)), and a
// finder over it that notes every row it finds as (line, record number).
struct LogLookup {
  template <typename ValueOf>
  LogLookup(int count, ValueOf valueOf) {
    RecordBytes log;
    for (int n = 1; n <= count; ++n) {
      const auto bytes = Numbered(valueOf(n)).Bytes();
      log.insert(log.end(), bytes.begin(), bytes.end());
    }
    testing::WriteFileBytes("Car1File.001", log);
    file.Open("Car1File.001", MaintenanceRecord::kLength);
    finder.emplace(
        file, file.Count(),
        [this](long long line, long long, long long number) {
          EXPECT_TRUE(found.emplace(line, number).second) << "line " << line << " told twice";
        },
        [this](long long index) { return checked.at(static_cast<std::size_t>(index)); });
  }

  void Check(const MaintenanceRecord& record, long long line) {
    checked.push_back(record);
    finder->Check(record, line, static_cast<long long>(checked.size()) - 1);
  }

  testing::TempDir dir;
  RecordFile file;
  std::map<long long, long long> found;
  std::vector<MaintenanceRecord> checked;
  std::optional<DuplicateFinder> finder;
};

TEST(DuplicateFinder, FindsExactlyTheRecordsAlreadyInTheLog) {
  // A log of 5,000 records in which record 100 appears again as 4,100.
  LogLookup lookup(5000, [](int n) { return n == 4100 ? 100 : n; });
  // 20,000 rows that are in the log (more than one block of look-ups), among
  // as many that are not, and one that differs from a record by one byte.
  std::map<long long, long long> expected;
  long long line = 1;
  for (int n = 1; n <= 20000; ++n) {
    ++line;
    const int value = 1 + n % 5000;
    lookup.Check(Numbered(value), line);
    if (value != 4100) expected[line] = value;  // 4100 is not in the log
    ++line;
    lookup.Check(Numbered(10000 + n), line);
  }
  MaintenanceRecord almost = Numbered(7);
  almost.SetText(MaintenanceRecord::kDoc2Type, "x", Justify::kLeft);
  lookup.Check(almost, ++line);
  lookup.finder->Finish();
  EXPECT_EQ(lookup.found, expected);  // record 100 is found as 100, its first place
}

TEST(DuplicateFinder, ALogOfOneRecordManyTimesGivesEachRowItsFirstPlace) {
  // Records 1 to 3000 are A, 3001 to 6000 B: the same file imported again
  // into a log of blank entries is the usual way to get there.
  LogLookup lookup(6000, [](int n) { return n <= 3000 ? 1 : 2; });
  // 40,000 rows of A, B and a record not in the log, over more than two
  // blocks of look-ups.
  std::map<long long, long long> expected;
  for (long long line = 2; line < 40002; ++line) {
    const int which = static_cast<int>(line % 3);
    lookup.Check(Numbered(which == 0 ? 3 : which), line);
    if (which == 1) expected[line] = 1;
    if (which == 2) expected[line] = 3001;
  }
  lookup.finder->Finish();
  EXPECT_EQ(lookup.found, expected);
}

TEST(DuplicateFinder, AnEmptyLogHoldsNothing) {
  testing::TempDir dir;
  RecordFile file;
  file.Open("Car1File.001", MaintenanceRecord::kLength);
  int found = 0;
  DuplicateFinder finder(
      file, 0, [&](long long, long long, long long) { ++found; },
      [](long long) { return MaintenanceRecord(); });
  finder.Check(MaintenanceRecord(), 2, 0);
  finder.Finish();
  EXPECT_EQ(found, 0);
}

}  // namespace
}  // namespace odovant
