#include "commands/plausibility.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

#include "base/local_date.h"
#include "commands/duplicates.h"
#include "commands/field_text.h"
#include "commands/lubelogger.h"
#include "commands/numbers.h"

namespace odovant {
namespace {

constexpr float kMedianTimes = 10;
constexpr std::size_t kLeastGaps = 3;  // fewer gaps give no median to go by
constexpr long long kChunk = 4096;     // readings or hashes read back at a time
constexpr std::size_t kGapBuckets = 1 << 15;
constexpr std::uint64_t kFilterBits = std::uint64_t{1} << 23;  // 1 MiB
constexpr int kProbes = 4;
constexpr std::size_t kCandidateBlock = 16384;

// A positive gap's bucket: the top bits of its float, in the order of the
// values.
std::size_t GapBucket(float gap) {
  return std::bit_cast<std::uint32_t>(gap) >> 16;
}

std::int32_t DateKey(const CalendarDate& date) {
  return date.year * 10000 + date.month * 100 + date.day;
}

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\0' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Quote(std::string_view stored) {
  return "\"" + FieldText(Trimmed(stored), Justify::kLeft) + "\"";
}

}  // namespace

PlausibilityContext ContextOf(const VehicleSheet& sheet, std::optional<float> maxGap) {
  PlausibilityContext context;
  context.currentYear = CurrentYear();
  const std::string today = LocalDate();  // MM-DD-YYYY
  context.today = {std::stoi(today.substr(6)), std::stoi(today.substr(0, 2)),
                   std::stoi(today.substr(3, 2))};
  context.purchaseDate =
      ReadServiceDate(sheet.View(VehicleSheet::kPurchaseDate), context.currentYear);
  context.purchaseMileage = sheet.PurchaseMileage();
  context.maxGap = maxGap;
  return context;
}

PlausibilityRules::PlausibilityRules(const PlausibilityContext& context, Found found, Name name,
                                     Fetch fetch)
    : context_(context),
      found_(std::move(found)),
      name_(std::move(name)),
      fetch_(std::move(fetch)),
      today_(DateKey(context.today)),
      purchase_(context.purchaseDate ? DateKey(*context.purchaseDate) : 0) {}

void PlausibilityRules::Tell(long long id, std::string_view field, std::string what) {
  findings_.push_back({id, std::string(field), std::move(what)});
}

void PlausibilityRules::Add(const MaintenanceRecord& record, long long id, long long key,
                            bool told) {
  if (NeverWritten(record)) {
    if (told) Tell(id, "", "the record was never written (all zero bytes)");
    return;
  }
  // A record already in the log that a row equals is the duplicate test's
  // (at an import): only the records told take part.
  if (told) SameRecordCheck(record, id, key);
  const float mileage = record.Mileage();
  if (told && mileage > 0 && context_.purchaseMileage > 0 && mileage < context_.purchaseMileage) {
    Tell(id, "Mileage",
         PlainDecimal(mileage) + " is below the purchase mileage " +
             PlainDecimal(context_.purchaseMileage) + " on the sheet");
  }
  const std::string_view stored = record.View(MaintenanceRecord::kServiceDate);
  if (Trimmed(stored).empty()) return;
  const auto date = ReadServiceDate(stored, context_.currentYear);
  if (!date) {
    if (told) Tell(id, "ServiceDate", Quote(stored) + " does not read as a date");
    return;
  }
  const std::int32_t key8 = DateKey(*date);
  if (told && key8 > today_) {
    Tell(id, "ServiceDate", std::string(Trimmed(stored)) + " lies in the future");
  }
  if (told && purchase_ != 0 && key8 < purchase_) {
    Tell(id, "ServiceDate",
         std::string(Trimmed(stored)) + " is before the purchase date " +
             IsoDate(*context_.purchaseDate) + " on the sheet");
  }
  if (mileage > 0) AddReading({key8, mileage, id, told ? 1 : 0, 0});
}

void PlausibilityRules::AddReading(const Reading& reading) {
  if (!readings_) {
    readings_.emplace();
    gapBuckets_.assign(kGapBuckets, 0);
  }
  readings_->Append(&reading, sizeof reading);
  if (readingCount_ > 0) {
    if (reading.date < last_.date) inDateOrder_ = false;
    const float gap = reading.mileage - last_.mileage;
    if (inDateOrder_ && gap > 0) {
      ++gapBuckets_[GapBucket(gap)];
      ++gapCount_;
    }
  }
  last_ = reading;
  ++readingCount_;
}

void PlausibilityRules::InDateOrder(const std::function<void(const Reading&)>& each) {
  if (readingCount_ == 0) return;
  readings_->Flush();
  if (inDateOrder_) {
    std::vector<Reading> chunk(kChunk);
    for (long long start = 0; start < readingCount_; start += kChunk) {
      const auto n = static_cast<std::size_t>(std::min<long long>(kChunk, readingCount_ - start));
      readings_->ReadAt(static_cast<std::uint64_t>(start) * sizeof(Reading), chunk.data(),
                        n * sizeof(Reading));
      for (std::size_t i = 0; i < n; ++i) each(chunk[i]);
    }
    return;
  }
  std::vector<Reading> all(static_cast<std::size_t>(readingCount_));
  readings_->ReadAt(0, all.data(), all.size() * sizeof(Reading));
  std::stable_sort(all.begin(), all.end(),
                   [](const Reading& a, const Reading& b) { return a.date < b.date; });
  for (const Reading& reading : all) each(reading);
}

std::optional<float> PlausibilityRules::MedianGap() {
  if (!inDateOrder_) {
    std::vector<float> gaps;
    std::optional<float> previous;
    InDateOrder([&](const Reading& reading) {
      if (previous && reading.mileage - *previous > 0) gaps.push_back(reading.mileage - *previous);
      previous = reading.mileage;
    });
    if (gaps.size() < kLeastGaps) return std::nullopt;
    const auto middle = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
    std::nth_element(gaps.begin(), middle, gaps.end());
    return *middle;
  }
  if (gapCount_ < static_cast<long long>(kLeastGaps)) return std::nullopt;
  // The middle gap's top 16 bits from the histogram, then its low 16 bits
  // from a histogram of the gaps in that bucket: its exact value, in memory
  // of a fixed size whatever the number of gaps.
  long long rank = gapCount_ / 2;
  std::uint32_t top = 0;
  while (rank >= gapBuckets_[top]) rank -= gapBuckets_[top++];
  std::vector<std::uint32_t> low(1 << 16, 0);
  std::optional<float> previous;
  InDateOrder([&](const Reading& reading) {
    if (previous) {
      const float gap = reading.mileage - *previous;
      if (gap > 0 && GapBucket(gap) == top) ++low[std::bit_cast<std::uint32_t>(gap) & 0xFFFF];
    }
    previous = reading.mileage;
  });
  std::uint32_t bits = 0;
  while (rank >= low[bits]) rank -= low[bits++];
  return std::bit_cast<float>(top << 16 | bits);
}

void PlausibilityRules::OrderRules() {
  float limit = context_.maxGap ? *context_.maxGap : 0;
  std::string why;
  if (context_.maxGap) {
    why = "more than --max-gap " + PlainDecimal(limit);
  } else if (const auto median = MedianGap()) {
    limit = kMedianTimes * *median;
    why = "more than " + PlainDecimal(limit) + ", ten times the median gap of " +
          PlainDecimal(*median) + "; --max-gap sets the limit";
  }
  // Each record is judged against the one before it; the way back after a
  // mistyped reading (down after a jump, up after a drop) is not told again.
  enum { kPlausible, kLower, kJump } previous = kPlausible;
  std::optional<Reading> before;
  InDateOrder([&](const Reading& now) {
    if (!before) {
      before = now;
      return;
    }
    auto finding = kPlausible;
    if (now.mileage < before->mileage && before->date < now.date) {
      finding = kLower;
      if (now.told && previous != kJump) {
        Tell(now.id, "Mileage",
             PlainDecimal(now.mileage) + " is lower than " + PlainDecimal(before->mileage) +
                 ", the mileage of " + name_(before->id) + ", dated before it");
      }
    } else if (limit > 0 && now.mileage - before->mileage > limit) {
      finding = kJump;
      if (now.told && previous != kLower) {
        Tell(now.id, "Mileage",
             PlainDecimal(now.mileage) + " is " + PlainDecimal(now.mileage - before->mileage) +
                 " above " + PlainDecimal(before->mileage) + ", the mileage of " +
                 name_(before->id) + " (" + why + ")");
      }
    }
    previous = finding;
    before = now;
  });
}

void PlausibilityRules::SameRecordCheck(const MaintenanceRecord& record, long long id,
                                        long long key) {
  if (!seen_) {
    seen_.emplace();
    filter_.assign(kFilterBits / 64, 0);
  }
  const Seen seen{DuplicateFinder::Hash(record), id, key};
  __builtin_prefetch(&filter_[(seen.hash & (kFilterBits - 1)) / 64], 1);
  waiting_[waitingCount_++] = {seen, findings_.size()};
  if (waitingCount_ == kWaiting) ProbeWaiting();
}

void PlausibilityRules::ProbeWaiting() {
  for (std::size_t w = 0; w < waitingCount_; ++w) {
    const Seen& seen = waiting_[w].seen;
    // The probes of a record all fall in one word: one cache line a record.
    std::uint64_t& word = filter_[(seen.hash & (kFilterBits - 1)) / 64];
    std::uint64_t mask = 0;
    for (int k = 0; k < kProbes; ++k) {
      mask |= std::uint64_t{1} << ((seen.hash >> (32 + 6 * k)) & 63);
    }
    const bool mayHold = (word & mask) == mask;
    word |= mask;
    if (mayHold) candidates_.push_back({seen, seenCount_});
    seen_->Append(&seen, sizeof seen);
    ++seenCount_;
    // Looked up a block at a time, so that memory stays flat.
    if (candidates_.size() == kCandidateBlock) {
      const std::size_t before = findings_.size();
      SameRecords();
      // Told where they would have been had the record been probed at once.
      std::rotate(findings_.begin() + static_cast<std::ptrdiff_t>(waiting_[w].findingsAt),
                  findings_.begin() + static_cast<std::ptrdiff_t>(before), findings_.end());
      for (std::size_t later = w + 1; later < waitingCount_; ++later) {
        waiting_[later].findingsAt += findings_.size() - before;
      }
    }
  }
  waitingCount_ = 0;
}

void PlausibilityRules::SameRecords() {
  if (candidates_.empty()) return;
  seen_->Flush();
  // The candidates by hash; each is looked for among the records before it.
  std::unordered_multimap<std::uint64_t, std::size_t> byHash;
  // A bit a hash ahead of the table: nearly every record read back has no
  // candidate of its hash, and the bit says so without a look in the table.
  constexpr std::uint64_t kMarkBits = std::uint64_t{1} << 20;
  std::vector<std::uint64_t> marked(kMarkBits / 64, 0);
  const auto markOf = [](std::uint64_t hash) { return (hash >> 7) & (kMarkBits - 1); };
  for (std::size_t i = 0; i < candidates_.size(); ++i) {
    byHash.emplace(candidates_[i].seen.hash, i);
    const std::uint64_t bit = markOf(candidates_[i].seen.hash);
    marked[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
  const long long end = candidates_.back().position;
  std::vector<Seen> chunk(kChunk);
  for (long long start = 0; start < end; start += kChunk) {
    const auto n = static_cast<std::size_t>(std::min<long long>(kChunk, end - start));
    seen_->ReadAt(static_cast<std::uint64_t>(start) * sizeof(Seen), chunk.data(), n * sizeof(Seen));
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t bit = markOf(chunk[i].hash);
      if ((marked[bit / 64] >> (bit % 64) & 1) == 0) continue;
      const auto [from, to] = byHash.equal_range(chunk[i].hash);
      std::optional<MaintenanceRecord> earlier;
      for (auto it = from; it != to; ++it) {
        Candidate& candidate = candidates_[it->second];
        if (candidate.found || candidate.position <= start + static_cast<long long>(i)) continue;
        if (!earlier) earlier.emplace(fetch_(chunk[i].key));
        if (fetch_(candidate.seen.key) == *earlier) {
          candidate.found = true;
          candidate.firstId = chunk[i].id;
        }
      }
    }
  }
  for (const Candidate& candidate : candidates_) {
    if (candidate.found) Tell(candidate.seen.id, "", "the same as " + name_(candidate.firstId));
  }
  candidates_.clear();
}

void PlausibilityRules::Finish() {
  OrderRules();
  if (seen_) ProbeWaiting();
  SameRecords();
  std::stable_sort(findings_.begin(), findings_.end(),
                   [](const Finding& a, const Finding& b) { return a.id < b.id; });
  for (const Finding& finding : findings_) found_(finding.id, finding.field, finding.what);
  findings_.clear();
}

}  // namespace odovant
