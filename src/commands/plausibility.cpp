#include "commands/plausibility.h"

#include <algorithm>
#include <bit>
#include <cstring>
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

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

// A stored date as YYYYMMDD, 0 where it does not read as a date (or is
// blank). The screens' own form, "MM/DD/YY" filling the field, is read at
// once; any other goes through ReadServiceDate, which reads this one the
// same.
std::int32_t StoredDateKey(std::string_view stored, int currentYear) {
  const char* d = stored.data();
  if (stored.size() == 8 && Digit(d[0]) && Digit(d[1]) && d[2] == '/' && Digit(d[3]) &&
      Digit(d[4]) && d[5] == '/' && Digit(d[6]) && Digit(d[7])) {
    const int year = FullYear((d[6] - '0') * 10 + (d[7] - '0'), currentYear);
    const int month = (d[0] - '0') * 10 + (d[1] - '0');
    const int day = (d[3] - '0') * 10 + (d[4] - '0');
    return IsCalendarDate(year, month, day) ? year * 10000 + month * 100 + day : 0;
  }
  if (Trimmed(stored).empty()) return 0;
  const auto date = ReadServiceDate(stored, currentYear);
  return date ? DateKey(*date) : 0;
}

// 32 bits of a record's hash for its entry among those seen: all of its
// bits mixed in, as a record the filter could not rule out shares many of
// them with earlier ones.
std::uint32_t Fold(std::uint64_t hash) {
  return static_cast<std::uint32_t>((hash * 0x9E3779B97F4A7C15ull) >> 32);
}

// The step from one whole number to the next, as the spools keep it.
std::uint64_t Step(std::int64_t from, std::int64_t to) {
  return Zigzag(static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from));
}
std::int64_t After(std::int64_t from, std::uint64_t zigzagged) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(from) + Unzigzag(zigzagged));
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
  const std::int32_t key8 = StoredDateKey(stored, context_.currentYear);
  if (key8 == 0) {
    if (told && !Trimmed(stored).empty()) {
      Tell(id, "ServiceDate", Quote(stored) + " does not read as a date");
    }
    return;
  }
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
    bucketLow_.assign(kGapBuckets, 0);
    bucketMixed_.assign(kGapBuckets / 64, 0);
  }
  // The steps from the reading before (a reading before the first is all
  // zero), told in the id's lowest bit, then the mileage.
  std::uint8_t* entry = readings_->Room(2 * kMaxVarint + sizeof(float));
  std::size_t size = PutVarint(Step(last_.id, reading.id) << 1 | (reading.told ? 1 : 0), entry);
  size += PutVarint(Step(last_.date, reading.date), entry + size);
  std::memcpy(entry + size, &reading.mileage, sizeof(float));
  readings_->Added(size + sizeof(float));
  if (readingCount_ > 0) {
    if (reading.date < last_.date && inDateOrder_) {
      inDateOrder_ = false;
      lowers_ = {};
    }
    const float gap = reading.mileage - last_.mileage;
    if (inDateOrder_ && gap > 0) {
      const std::size_t bucket = GapBucket(gap);
      const auto low = static_cast<std::uint16_t>(std::bit_cast<std::uint32_t>(gap));
      if (gapBuckets_[bucket]++ == 0) {
        bucketLow_[bucket] = low;
      } else if (bucketLow_[bucket] != low) {
        bucketMixed_[bucket / 64] |= std::uint64_t{1} << (bucket % 64);
      }
      ++gapCount_;
    }
    // As the rules over the readings in date order judge each one (see
    // OrderRules).
    if (inDateOrder_) {
      if (reading.mileage < last_.mileage && last_.date < reading.date) {
        if (reading.told) lowers_.push_back({reading.id, reading.mileage, last_.mileage, last_.id});
      } else if (!risen_ || gap > largestRise_) {
        risen_ = true;
        largestRise_ = gap;
      }
    }
  }
  last_ = reading;
  ++readingCount_;
}

void PlausibilityRules::InDateOrder(const std::function<void(const Reading&)>& each) {
  if (readingCount_ == 0) return;
  SpoolReader reader(*readings_);
  Reading reading{};
  const auto next = [&] {
    const std::uint8_t* at = reader.Here(2 * kMaxVarint + sizeof(float));
    const std::uint8_t* from = at;
    const std::uint64_t idStep = GetVarint(at);
    reading.id = After(reading.id, idStep >> 1);
    reading.told = static_cast<std::int32_t>(idStep & 1);
    reading.date = static_cast<std::int32_t>(After(reading.date, GetVarint(at)));
    std::memcpy(&reading.mileage, at, sizeof(float));
    reader.Skip(static_cast<std::size_t>(at - from) + sizeof(float));
  };
  if (inDateOrder_) {
    for (long long i = 0; i < readingCount_; ++i) {
      next();
      each(reading);
    }
    return;
  }
  std::vector<Reading> all(static_cast<std::size_t>(readingCount_));
  for (Reading& one : all) {
    next();
    one = reading;
  }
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
  if ((bucketMixed_[top / 64] >> (top % 64) & 1) == 0) {
    return std::bit_cast<float>(top << 16 | bucketLow_[top]);
  }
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
  // In date order with no rise above the limit, the lower mileages kept
  // aside are all there is to tell.
  if (inDateOrder_ && !(limit > 0 && risen_ && largestRise_ > limit)) {
    for (const Lower& lower : lowers_) TellLower(lower);
    return;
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
        TellLower({now.id, now.mileage, before->mileage, before->id});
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

void PlausibilityRules::TellLower(const Lower& lower) {
  Tell(lower.id, "Mileage",
       PlainDecimal(lower.mileage) + " is lower than " + PlainDecimal(lower.beforeMileage) +
           ", the mileage of " + name_(lower.beforeId) + ", dated before it");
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
    std::uint8_t* entry = seen_->Room(sizeof(std::uint32_t) + 2 * kMaxVarint);
    const std::uint32_t fold = Fold(seen.hash);
    std::memcpy(entry, &fold, sizeof fold);
    std::size_t size = sizeof fold;
    size += PutVarint(Step(lastSeenId_, seen.id), entry + size);
    size += PutVarint(Step(lastSeenKey_, seen.key), entry + size);
    seen_->Added(size);
    lastSeenId_ = seen.id;
    lastSeenKey_ = seen.key;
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
  // The candidates by the folded hash; each is looked for among the records
  // before it.
  std::unordered_multimap<std::uint32_t, std::size_t> byHash;
  // A bit a hash ahead of the table: nearly every record read back has no
  // candidate of its hash, and the bit says so without a look in the table.
  constexpr std::uint32_t kMarkBits = std::uint32_t{1} << 20;
  std::vector<std::uint64_t> marked(kMarkBits / 64, 0);
  const auto markOf = [](std::uint32_t fold) { return fold >> 12; };
  for (std::size_t i = 0; i < candidates_.size(); ++i) {
    const std::uint32_t fold = Fold(candidates_[i].seen.hash);
    byHash.emplace(fold, i);
    const std::uint32_t bit = markOf(fold);
    marked[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
  const long long end = candidates_.back().position;
  SpoolReader reader(*seen_);
  std::int64_t id = 0;
  std::int64_t key = 0;
  for (long long position = 0; position < end; ++position) {
    const std::uint8_t* at = reader.Here(sizeof(std::uint32_t) + 2 * kMaxVarint);
    const std::uint8_t* from = at;
    std::uint32_t fold;
    std::memcpy(&fold, at, sizeof fold);
    at += sizeof fold;
    id = After(id, GetVarint(at));
    key = After(key, GetVarint(at));
    reader.Skip(static_cast<std::size_t>(at - from));
    const std::uint32_t bit = markOf(fold);
    if ((marked[bit / 64] >> (bit % 64) & 1) == 0) continue;
    const auto [first, last] = byHash.equal_range(fold);
    std::optional<MaintenanceRecord> earlier;
    for (auto it = first; it != last; ++it) {
      Candidate& candidate = candidates_[it->second];
      if (candidate.found || candidate.position <= position) continue;
      if (!earlier) earlier.emplace(fetch_(key));
      if (fetch_(candidate.seen.key) == *earlier) {
        candidate.found = true;
        candidate.firstId = id;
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
