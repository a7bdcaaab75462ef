/*
 * Steps through a log one record at a time while reading the file in runs. Next works out the
 * number that follows number_, refills run_ only when that number lies outside the run held, and
 * copies the record into record_. At either end it returns false and changes nothing.
 */
#include "data/record_stream.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace odovant {

RecordStream::RecordStream(const RecordFile& file, long long count, Order order,
                           long long runLength, long long laterRunLength)
    : file_(file),
      count_(count),
      order_(order),
      runLength_(std::max(1LL, runLength)),
      laterRunLength_(laterRunLength > 0 ? laterRunLength : runLength_) {}

bool RecordStream::Next() {
  long long next = 0;
  if (order_ == Order::kNewestFirst) {
    next = number_ == 0 ? count_ : number_ - 1;
    if (next < 1) return false;
  } else {
    next = number_ + 1;
    if (next > count_) return false;
  }
  if (next < runFirst_ || next >= runFirst_ + runCount_) {
    // Read the run of records that comes next in the walking order.
    if (order_ == Order::kNewestFirst) {
      // Walking down, a run ends at next, so the records that follow are already held. With 100
      // records and runs of 64, the reads are 37 to 100, then 1 to 36.
      runFirst_ = std::max(1LL, next - runLength_ + 1);
      runCount_ = next - runFirst_ + 1;
    } else {
      runFirst_ = next;
      runCount_ = std::min(runLength_, count_ - next + 1);
    }
    file_.ReadRunInto(runFirst_, runCount_, run_);
    runLength_ = laterRunLength_;
  }
  const std::size_t offset =
      static_cast<std::size_t>(next - runFirst_) * MaintenanceRecord::kLength;
  // The record is its 144 bytes and nothing else: taken as one copy.
  static_assert(std::is_trivially_copyable_v<MaintenanceRecord> &&
                sizeof(MaintenanceRecord) == MaintenanceRecord::kLength);
  std::memcpy(static_cast<void*>(&record_), run_.data() + offset, MaintenanceRecord::kLength);
  number_ = next;
  return true;
}

}  // namespace odovant
