/*
 * Checks RecordStream against logs built by the test helpers, where the content of each record
 * follows from its number. The first test opens one log per length and drives a fresh stream over
 * it for each pairing of run lengths and order, comparing content during the walk and sequence
 * afterwards. The second covers a log without records.
 */
#include "data/record_stream.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "log/log_test_support.h"

namespace odovant::testing {
namespace {

// Every record once, in the walking order, whatever the length of the runs
// read (the first and the later ones) and wherever the runs end against the
// log's length.
TEST(RecordStream, WalksEveryRecordOnceInOrderForAnyRunLength) {
  TempDir dir;
  // The lengths straddle the runs: against runs of 5, a log of 5 ends with the run and one of 6
  // leaves a single record over; 64 and 65 do the same for runs of 64.
  for (const long long count : {1LL, 5LL, 6LL, 64LL, 65LL, 1000LL}) {
    WriteNumberedLog(1, count);
    RecordFile log;
    log.Open(LogFileName(1), MaintenanceRecord::kLength);
    const std::pair<long long, long long> runs[] = {{1, 0},
                                                    {5, 0},
                                                    {64, 0},
                                                    {RecordStream::kLongRunLength, 0},
                                                    {5, RecordStream::kLongRunLength},
                                                    {64, 7}};
    for (const auto& [runLength, laterRunLength] : runs) {
      for (const auto order :
           {RecordStream::Order::kNewestFirst, RecordStream::Order::kOldestFirst}) {
        const bool newestFirst = order == RecordStream::Order::kNewestFirst;
        RecordStream stream(log, count, order, runLength, laterRunLength);
        std::vector<long long> seen;
        while (stream.Next()) {
          seen.push_back(stream.Number());
          ASSERT_EQ(stream.Record(), NumberedRecord(stream.Number()))
              << count << " records, runs of " << runLength << " then " << laterRunLength;
        }
        // The size is settled before the loop below indexes `seen`, since a short walk would send
        // it past the end.
        ASSERT_EQ(static_cast<long long>(seen.size()), count) << runLength;
        for (long long i = 0; i < count; ++i) {
          ASSERT_EQ(seen[static_cast<std::size_t>(i)], newestFirst ? count - i : i + 1)
              << count << " records, runs of " << runLength << " then " << laterRunLength;
        }
      }
    }
  }
}

TEST(RecordStream, AnEmptyLogHasNoRecord) {
  TempDir dir;
  WriteLog(1, {});
  RecordFile log;
  log.Open(LogFileName(1), MaintenanceRecord::kLength);
  RecordStream stream(log, 0, RecordStream::Order::kNewestFirst, 5);
  EXPECT_FALSE(stream.Next());
}

}  // namespace
}  // namespace odovant::testing
