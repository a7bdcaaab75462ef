#include "commands/duplicates.h"

#include <gtest/gtest.h>

#include <map>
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

TEST(DuplicateFinder, FindsExactlyTheRecordsAlreadyInTheLog) {
  testing::TempDir dir;
  // A log of 5,000 records in which record 100 appears again as 4,100.
  RecordBytes log;
  for (int n = 1; n <= 5000; ++n) {
    const auto bytes = Numbered(n == 4100 ? 100 : n).Bytes();
    log.insert(log.end(), bytes.begin(), bytes.end());
  }
  testing::WriteFileBytes("Car1File.001", log);
  RecordFile file;
  file.Open("Car1File.001", MaintenanceRecord::kLength);

  std::map<long long, long long> found;
  std::vector<MaintenanceRecord> checked;
  DuplicateFinder finder(
      file, file.Count(),
      [&](long long line, long long number) {
        EXPECT_TRUE(found.emplace(line, number).second) << "line " << line << " told twice";
      },
      [&](long long index) { return checked.at(static_cast<std::size_t>(index)); });
  const auto check = [&](const MaintenanceRecord& record, long long line) {
    checked.push_back(record);
    finder.Check(record, line, static_cast<long long>(checked.size()) - 1);
  };
  // 20,000 rows that are in the log (more than one block of look-ups), among
  // as many that are not, and one that differs from a record by one byte.
  std::map<long long, long long> expected;
  long long line = 1;
  for (int n = 1; n <= 20000; ++n) {
    ++line;
    const int value = 1 + n % 5000;
    check(Numbered(value), line);
    if (value != 4100) expected[line] = value;  // 4100 is not in the log
    ++line;
    check(Numbered(10000 + n), line);
  }
  MaintenanceRecord almost = Numbered(7);
  almost.SetText(MaintenanceRecord::kDoc2Type, "x", Justify::kLeft);
  check(almost, ++line);
  finder.Finish();
  EXPECT_EQ(found, expected);  // record 100 is found as 100, its first place
}

TEST(DuplicateFinder, ALogOfOneRecordManyTimesGivesEachRowItsFirstPlace) {
  testing::TempDir dir;
  // Records 1 to 3000 are A, 3001 to 6000 B: the same file imported again
  // into a log of blank entries is the usual way to get there.
  RecordBytes log;
  for (int n = 1; n <= 6000; ++n) {
    const auto bytes = Numbered(n <= 3000 ? 1 : 2).Bytes();
    log.insert(log.end(), bytes.begin(), bytes.end());
  }
  testing::WriteFileBytes("Car1File.001", log);
  RecordFile file;
  file.Open("Car1File.001", MaintenanceRecord::kLength);

  std::map<long long, long long> found;
  std::vector<MaintenanceRecord> checked;
  DuplicateFinder finder(
      file, file.Count(),
      [&](long long line, long long number) {
        EXPECT_TRUE(found.emplace(line, number).second) << "line " << line << " told twice";
      },
      [&](long long index) { return checked.at(static_cast<std::size_t>(index)); });
  // 40,000 rows of A, B and a record not in the log, over more than two
  // blocks of look-ups.
  std::map<long long, long long> expected;
  for (long long line = 2; line < 40002; ++line) {
    const int which = static_cast<int>(line % 3);
    checked.push_back(Numbered(which == 0 ? 3 : which));
    finder.Check(checked.back(), line, static_cast<long long>(checked.size()) - 1);
    if (which == 1) expected[line] = 1;
    if (which == 2) expected[line] = 3001;
  }
  finder.Finish();
  EXPECT_EQ(found, expected);
}

TEST(DuplicateFinder, AnEmptyLogHoldsNothing) {
  testing::TempDir dir;
  RecordFile file;
  file.Open("Car1File.001", MaintenanceRecord::kLength);
  int found = 0;
  DuplicateFinder finder(
      file, 0, [&](long long, long long) { ++found; },
      [](long long) { return MaintenanceRecord(); });
  finder.Check(MaintenanceRecord(), 2, 0);
  finder.Finish();
  EXPECT_EQ(found, 0);
}

}  // namespace
}  // namespace odovant
