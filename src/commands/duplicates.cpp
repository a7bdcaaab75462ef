#include "commands/duplicates.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

#include "data/record_stream.h"

namespace odovant {
namespace {

constexpr int kProbes = 4;

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

}  // namespace

std::uint64_t DuplicateFinder::Hash(const MaintenanceRecord& record) {
  // A multiply and a rotation a word, in three independent lanes so that
  // the multiplies overlap, mixed once at the end: the hashes only live for
  // one run.
  const auto& bytes = record.Raw();
  static_assert(MaintenanceRecord::kLength % 24 == 0);
  std::uint64_t a = 0x9E3779B97F4A7C15ull;
  std::uint64_t b = 0xC2B2AE3D27D4EB4Full;
  std::uint64_t c = 0x165667B19E3779F9ull;
  for (std::size_t i = 0; i < bytes.size(); i += 24) {
    std::uint64_t words[3];
    std::memcpy(words, bytes.data() + i, sizeof words);
    a = std::rotl((a ^ words[0]) * 0xFF51AFD7ED558CCDull, 29);
    b = std::rotl((b ^ words[1]) * 0xFF51AFD7ED558CCDull, 29);
    c = std::rotl((c ^ words[2]) * 0xFF51AFD7ED558CCDull, 29);
  }
  return Mix(a ^ std::rotl(b, 21) ^ std::rotl(c, 42));
}

DuplicateFinder::DuplicateFinder(const RecordFile& log, long long count, Found found, Fetch fetch)
    : log_(log), count_(count), found_(std::move(found)), fetch_(std::move(fetch)) {
  if (count_ <= 0) return;
  // About 16 bits a record, from 64 Kib up to 8 Mib (1 MiB).
  std::uint64_t bits = 1 << 16;
  while (bits < static_cast<std::uint64_t>(count_) * 16 && bits < (1u << 23)) bits <<= 1;
  bits_.assign(bits / 64, 0);
  mask_ = bits - 1;
  hashes_.emplace();
  RecordStream stream(log_, count_, RecordStream::Order::kOldestFirst,
                      RecordStream::kLongRunLength);
  while (stream.Next()) {
    const std::uint64_t h = Hash(stream.Record());
    hashes_->Append(&h, sizeof h);
    const std::uint64_t step = (h >> 32) | 1;
    for (int k = 0; k < kProbes; ++k) {
      const std::uint64_t bit = (h + k * step) & mask_;
      bits_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
  }
}

bool DuplicateFinder::MayHold(std::uint64_t h) const {
  if (bits_.empty()) return false;
  const std::uint64_t step = (h >> 32) | 1;
  for (int k = 0; k < kProbes; ++k) {
    const std::uint64_t bit = (h + k * step) & mask_;
    if ((bits_[bit / 64] & (std::uint64_t{1} << (bit % 64))) == 0) return false;
  }
  return true;
}

void DuplicateFinder::Check(const MaintenanceRecord& record, long long line, long long index) {
  const std::uint64_t h = Hash(record);
  if (!MayHold(h)) return;
  waiting_.push_back({h, line, index});
  if (waiting_.size() == kBlock) LookUp();
}

void DuplicateFinder::Finish() {
  if (!waiting_.empty()) LookUp();
}

void DuplicateFinder::LookUp() {
  // An open-addressing table from hash to the first waiting record with it;
  // the others of the same hash are chained behind it.
  constexpr std::uint32_t kNone = UINT32_MAX;
  std::size_t slots = 1;
  while (slots < 2 * waiting_.size()) slots <<= 1;
  std::vector<std::uint32_t> table(slots, kNone);
  std::vector<std::uint32_t> next(waiting_.size(), kNone);
  const auto slotOf = [&](std::uint64_t h) {
    std::size_t slot = static_cast<std::size_t>(h) & (slots - 1);
    while (table[slot] != kNone && waiting_[table[slot]].hash != h) slot = (slot + 1) & (slots - 1);
    return slot;
  };
  for (std::size_t i = waiting_.size(); i-- > 0;) {
    const std::size_t slot = slotOf(waiting_[i].hash);
    next[i] = table[slot];
    table[slot] = static_cast<std::uint32_t>(i);
  }

  // The candidates of each hash still to be found. A candidate found is
  // taken out of its chain: a log that holds one record many times, looked
  // up by as many rows, would otherwise walk the whole chain at each of them.
  std::vector<std::uint32_t> unfound = table;
  std::size_t left = waiting_.size();
  std::vector<long long> first(waiting_.size(), 0);
  std::vector<std::uint64_t> chunk(8192);
  for (long long start = 0; start < count_ && left > 0;
       start += static_cast<long long>(chunk.size())) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<long long>(count_ - start, chunk.size()));
    hashes_->ReadAt(static_cast<std::uint64_t>(start) * sizeof(std::uint64_t), chunk.data(),
                    n * sizeof(std::uint64_t));
    for (std::size_t i = 0; i < n; ++i) {
      std::uint32_t* link = &unfound[slotOf(chunk[i])];
      if (*link == kNone) continue;
      // The same hash: the bytes decide.
      const long long number = start + static_cast<long long>(i) + 1;
      std::optional<MaintenanceRecord> inLog;
      while (*link != kNone) {
        const std::uint32_t at = *link;
        if (!inLog) inLog.emplace(log_.Read(number));
        if (fetch_(waiting_[at].index) == *inLog) {
          first[at] = number;
          *link = next[at];
          --left;
        } else {
          link = &next[at];
        }
      }
    }
  }
  for (std::size_t i = 0; i < waiting_.size(); ++i) {
    if (first[i] != 0) found_(waiting_[i].line, waiting_[i].index, first[i]);
  }
  waiting_.clear();
}

}  // namespace odovant
