#include "commands/duplicates.h"

#include <algorithm>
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
  const auto& bytes = record.Raw();
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  for (std::size_t i = 0; i < bytes.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + i, 8);
    h = Mix(h ^ word) + i;
  }
  return Mix(h);
}

DuplicateFinder::DuplicateFinder(const RecordFile& log, long long count, Found found)
    : log_(log), count_(count), found_(std::move(found)) {
  if (count_ <= 0) return;
  // About 16 bits a record, from 64 Kib up to 8 Mib (1 MiB).
  std::uint64_t bits = 1 << 16;
  while (bits < static_cast<std::uint64_t>(count_) * 16 && bits < (1u << 23)) bits <<= 1;
  bits_.assign(bits / 64, 0);
  mask_ = bits - 1;
  RecordStream stream(log_, count_, RecordStream::Order::kOldestFirst,
                      RecordStream::kLongRunLength);
  while (stream.Next()) {
    const std::uint64_t h = Hash(stream.Record());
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

void DuplicateFinder::Check(const MaintenanceRecord& record, long long line) {
  const std::uint64_t h = Hash(record);
  if (!MayHold(h)) return;
  waiting_.push_back({h, line, record});
  if (waiting_.size() == kBlock) LookUp();
}

void DuplicateFinder::Finish() {
  if (!waiting_.empty()) LookUp();
}

void DuplicateFinder::LookUp() {
  std::vector<std::size_t> byHash(waiting_.size());
  for (std::size_t i = 0; i < byHash.size(); ++i) byHash[i] = i;
  std::sort(byHash.begin(), byHash.end(),
            [&](std::size_t a, std::size_t b) { return waiting_[a].hash < waiting_[b].hash; });
  std::vector<long long> first(waiting_.size(), 0);
  RecordStream stream(log_, count_, RecordStream::Order::kOldestFirst,
                      RecordStream::kLongRunLength);
  while (stream.Next()) {
    const std::uint64_t h = Hash(stream.Record());
    auto it = std::lower_bound(
        byHash.begin(), byHash.end(), h,
        [&](std::size_t i, std::uint64_t value) { return waiting_[i].hash < value; });
    for (; it != byHash.end() && waiting_[*it].hash == h; ++it) {
      if (first[*it] == 0 && waiting_[*it].record == stream.Record()) {
        first[*it] = stream.Number();
      }
    }
  }
  for (std::size_t i = 0; i < waiting_.size(); ++i) {
    if (first[i] != 0) found_(waiting_[i].line, first[i]);
  }
  waiting_.clear();
}

}  // namespace odovant
