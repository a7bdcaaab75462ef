#include "commands/plausibility.h"

#include <algorithm>

#include "base/local_date.h"
#include "commands/duplicates.h"
#include "commands/field_text.h"
#include "commands/lubelogger.h"
#include "commands/numbers.h"

namespace odovant {
namespace {

constexpr float kMedianTimes = 10;
constexpr std::size_t kLeastGaps = 3;  // fewer gaps give no median to go by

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
  seen_.push_back({DuplicateFinder::Hash(record), id, key, told});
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
  if (mileage > 0) readings_.push_back({key8, mileage, id, told});
}

void PlausibilityRules::OrderRules() {
  std::stable_sort(readings_.begin(), readings_.end(),
                   [](const Reading& a, const Reading& b) { return a.date < b.date; });
  float limit = context_.maxGap ? *context_.maxGap : 0;
  std::string why;
  if (context_.maxGap) {
    why = "more than --max-gap " + PlainDecimal(limit);
  } else {
    std::vector<float> gaps;
    for (std::size_t i = 1; i < readings_.size(); ++i) {
      const float gap = readings_[i].mileage - readings_[i - 1].mileage;
      if (gap > 0) gaps.push_back(gap);
    }
    if (gaps.size() >= kLeastGaps) {
      auto middle = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
      std::nth_element(gaps.begin(), middle, gaps.end());
      const float median = *middle;
      limit = kMedianTimes * median;
      why = "more than " + PlainDecimal(limit) + ", ten times the median gap of " +
            PlainDecimal(median) + "; --max-gap sets the limit";
    }
  }
  // Each record is judged against the one before it; the way back after a
  // mistyped reading (down after a jump, up after a drop) is not told again.
  enum { kPlausible, kLower, kJump } previous = kPlausible;
  for (std::size_t i = 1; i < readings_.size(); ++i) {
    const Reading& before = readings_[i - 1];
    const Reading& now = readings_[i];
    auto finding = kPlausible;
    if (now.mileage < before.mileage && before.date < now.date) {
      finding = kLower;
      if (now.told && previous != kJump) {
        Tell(now.id, "Mileage",
             PlainDecimal(now.mileage) + " is lower than " + PlainDecimal(before.mileage) +
                 ", the mileage of " + name_(before.id) + ", dated before it");
      }
    } else if (limit > 0 && now.mileage - before.mileage > limit) {
      finding = kJump;
      if (now.told && previous != kLower) {
        Tell(now.id, "Mileage",
             PlainDecimal(now.mileage) + " is " + PlainDecimal(now.mileage - before.mileage) +
                 " above " + PlainDecimal(before.mileage) + ", the mileage of " + name_(before.id) +
                 " (" + why + ")");
      }
    }
    previous = finding;
  }
}

void PlausibilityRules::SameRecords() {
  // In the order added: the first of equal records is the one named.
  std::stable_sort(seen_.begin(), seen_.end(),
                   [](const Seen& a, const Seen& b) { return a.hash < b.hash; });
  for (std::size_t start = 0; start < seen_.size();) {
    std::size_t end = start + 1;
    while (end < seen_.size() && seen_[end].hash == seen_[start].hash) ++end;
    for (std::size_t i = start + 1; i < end; ++i) {
      if (!seen_[i].told) continue;
      const MaintenanceRecord record = fetch_(seen_[i].key);
      for (std::size_t j = start; j < i; ++j) {
        // A record already in the log is the duplicate test's (at an import).
        if (seen_[j].told && fetch_(seen_[j].key) == record) {
          Tell(seen_[i].id, "", "the same as " + name_(seen_[j].id));
          break;
        }
      }
    }
    start = end;
  }
}

void PlausibilityRules::Finish() {
  OrderRules();
  SameRecords();
  std::stable_sort(findings_.begin(), findings_.end(),
                   [](const Finding& a, const Finding& b) { return a.id < b.id; });
  for (const Finding& finding : findings_) found_(finding.id, finding.field, finding.what);
  findings_.clear();
}

}  // namespace odovant
