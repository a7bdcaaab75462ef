#pragma once

#include "data/record_file.h"
#include "data/records.h"

namespace odovant {

// Walks the records 1 to count of a log, newest or oldest first, reading a
// bounded run of records at a time so that a long log is never held in
// memory as a whole.
class RecordStream {
 public:
  enum class Order { kNewestFirst, kOldestFirst };
  static constexpr long long kRunLength = 64;
  // Runs of 64 KiB, for going through a whole log at once (the printed
  // reports): few reads, and still a fixed amount of memory.
  static constexpr long long kLongRunLength = 64 * 1024 / MaintenanceRecord::kLength;

  // runLength: the records read at a time. A screen that shows a page and
  // then waits reads just its page, so the first page of a long log comes
  // after reading only what it shows. laterRunLength, when given: the
  // records read at a time after the first run (a screen going on through
  // a long log takes the rest in long runs).
  RecordStream(const RecordFile& file, long long count, Order order,
               long long runLength = kRunLength, long long laterRunLength = 0);

  // Moves to the next record; false when every record has been seen.
  bool Next();
  long long Number() const { return number_; }
  const MaintenanceRecord& Record() const { return record_; }
  // Whether the count records after the current one, in the walking order,
  // are all in the run already read and each passes test (called with a
  // record's stored bytes). False as soon as one is not read yet or fails;
  // nothing is read.
  template <typename Test>
  bool AheadInRun(long long count, Test test) const {
    const bool newestFirst = order_ == Order::kNewestFirst;
    const long long last = newestFirst ? number_ - count : number_ + count;
    if (last < runFirst_ || last >= runFirst_ + runCount_) return false;
    for (long long ahead = 1; ahead <= count; ++ahead) {
      const long long next = newestFirst ? number_ - ahead : number_ + ahead;
      const auto offset = static_cast<std::size_t>(next - runFirst_) * MaintenanceRecord::kLength;
      if (!test(run_.data() + offset)) return false;
    }
    return true;
  }

 private:
  const RecordFile& file_;
  long long count_;
  Order order_;
  long long runLength_;
  long long laterRunLength_;
  long long number_ = 0;  // the record last returned; 0 before the first
  long long runFirst_ = 0;
  long long runCount_ = 0;
  RecordBytes run_;
  MaintenanceRecord record_;
};

}  // namespace odovant
