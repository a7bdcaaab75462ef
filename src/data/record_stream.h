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
