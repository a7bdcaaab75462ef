#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "commands/spool.h"
#include "data/record_file.h"
#include "data/records.h"

namespace odovant {

// Finds the records about to be imported that equal, byte for byte, a
// record already in the log, in bounded memory whatever the lengths: a
// fixed-size filter learnt from the log in one pass lets almost every new
// record through at once, and the few it cannot rule out are looked up in
// the log a block at a time, against the log's record hashes kept in a
// spool (reading 8 bytes a record instead of 144, and hashing once). The
// records checked are not kept: the finder is given a way to fetch one
// again by its index.
class DuplicateFinder {
 public:
  // Told of each duplicate found: the line of the imported row, its index
  // and the number of the first record of the log it equals.
  using Found = std::function<void(long long line, long long index, long long recordNumber)>;
  // The record checked with the given index.
  using Fetch = std::function<MaintenanceRecord(long long index)>;

  DuplicateFinder(const RecordFile& log, long long count, Found found, Fetch fetch);

  // A record about to be imported, from the row starting on `line`; index
  // is how it is fetched again.
  void Check(const MaintenanceRecord& record, long long line, long long index);
  // Looks up what is still waiting; call once after the last Check.
  void Finish();

  static std::uint64_t Hash(const MaintenanceRecord& record);

 private:
  struct Candidate {
    std::uint64_t hash;
    long long line;
    long long index;
  };
  static constexpr std::size_t kBlock = 16384;  // 384 KiB of candidates

  bool MayHold(std::uint64_t hash) const;
  void LookUp();

  const RecordFile& log_;
  long long count_;
  Found found_;
  Fetch fetch_;
  std::vector<std::uint64_t> bits_;
  std::uint64_t mask_ = 0;
  std::vector<Candidate> waiting_;
  std::optional<Spool> hashes_;  // the log's, in record order
};

}  // namespace odovant
