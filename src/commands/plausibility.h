#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/dates.h"
#include "commands/spool.h"
#include "data/records.h"

namespace odovant {

// What the rules know of the vehicle and the day.
struct PlausibilityContext {
  CalendarDate today;
  int currentYear = 0;  // for two-digit years
  // From the vehicle's sheet: records before these are implausible.
  std::optional<CalendarDate> purchaseDate;
  float purchaseMileage = 0;
  // A jump in mileage above this between two records in date order; without
  // it, ten times the median gap between services.
  std::optional<float> maxGap;
};

// The context of a vehicle: its sheet's purchase date and mileage, today.
PlausibilityContext ContextOf(const VehicleSheet& sheet, std::optional<float> maxGap);

// The rules that tell a record that is likely wrong, the same for the
// records coming in at an import and for those stored (odovant check):
// - a mileage lower than the previous record's in date order;
// - a mileage more than the largest gap (maxGap, or ten times the median
//   gap) above the previous record's in date order;
// - a service date that does not read as a date, or lies in the future;
// - a record dated before the purchase date, or with a mileage below the
//   purchase mileage;
// - a record the same, byte for byte, as an earlier one;
// - a record never written (all zero bytes) inside the log.
// A mileage of 0 (none given) and a blank date take part in no rule that
// needs them. Findings are told in the order of the records' ids.
class PlausibilityRules {
 public:
  // field: "Mileage", "ServiceDate" or empty for the record as a whole.
  using Found = std::function<void(long long id, std::string_view field, const std::string& what)>;
  // How a record is named in a finding about another ("record 5", "the row
  // on line 7").
  using Name = std::function<std::string(long long id)>;
  // The record added with the given key, fetched again: two records whose
  // hashes meet are compared byte for byte.
  using Fetch = std::function<MaintenanceRecord(long long key)>;

  PlausibilityRules(const PlausibilityContext& context, Found found, Name name, Fetch fetch);

  // A record, with the id its findings are told under (a record number, a
  // line). `told`: false for records that only give the others a context
  // (the log's records at an import), whose own findings are not told.
  void Add(const MaintenanceRecord& record, long long id, long long key, bool told = true);
  // The rules over all the records added; call once after the last Add.
  void Finish();

 private:
  struct Reading {
    std::int32_t date;  // YYYYMMDD
    float mileage;
    std::int64_t id;
    std::int32_t told;
    std::int32_t spare;
  };
  struct Finding {
    long long id;
    std::string field;
    std::string what;
  };
  struct Seen {
    std::uint64_t hash;
    std::int64_t id;
    std::int64_t key;
  };
  struct Candidate {
    Seen seen;
    long long position;  // among the records seen
    long long firstId = 0;
    bool found = false;
  };
  // A mileage lower than the one before it, in date order as the records
  // came.
  struct Lower {
    long long id;
    float mileage;
    float beforeMileage;
    long long beforeId;
  };

  void Tell(long long id, std::string_view field, std::string what);
  void AddReading(const Reading& reading);
  void SameRecordCheck(const MaintenanceRecord& record, long long id, long long key);
  // Probes the filter for the records waiting, in the order added.
  void ProbeWaiting();
  // Calls `each` with every reading in date order (records of one date in
  // the order added).
  void InDateOrder(const std::function<void(const Reading&)>& each);
  std::optional<float> MedianGap();
  void OrderRules();
  void TellLower(const Lower& lower);
  // Looks up the candidates waiting: the records that may equal an earlier
  // one.
  void SameRecords();

  PlausibilityContext context_;
  Found found_;
  Name name_;
  Fetch fetch_;
  std::int32_t today_;
  std::int32_t purchase_ = 0;
  std::vector<Finding> findings_;

  // The dated records with a mileage wait in a spool, so that memory stays
  // flat, each as the steps from the one before (a few bytes). While they
  // come in date order (as logs mostly do) the rules are worked out as they
  // come: the median gap from a histogram of the gaps (a bucket holding one
  // value only gives it at once; otherwise one more pass), the mileages
  // lower than the one before kept aside, and the spool read back only where
  // a rise is above the limit found at the end. Records out of date order
  // are sorted in memory.
  std::optional<Spool> readings_;
  long long readingCount_ = 0;
  bool inDateOrder_ = true;
  Reading last_{};
  std::vector<std::uint32_t> gapBuckets_;   // by the top 16 bits of a positive gap
  std::vector<std::uint16_t> bucketLow_;    // the low 16 bits of a bucket's first gap
  std::vector<std::uint64_t> bucketMixed_;  // a bit a bucket: other gaps in it since
  long long gapCount_ = 0;
  bool risen_ = false;  // a rise (not a lower mileage) seen, the largest:
  float largestRise_ = 0;
  std::vector<Lower> lowers_;  // told ones, in the order they came

  // Records the same as an earlier one: a filter of fixed size lets almost
  // every record through at once; the few it cannot rule out are looked up
  // against the records seen, kept in a spool (32 bits of the hash and the
  // steps of id and key, a few bytes a record), the bytes deciding.
  std::vector<std::uint64_t> filter_;
  std::optional<Spool> seen_;
  long long seenCount_ = 0;
  std::int64_t lastSeenId_ = 0;
  std::int64_t lastSeenKey_ = 0;
  std::vector<Candidate> candidates_;
  // A few records wait for their probe, their filter words fetched ahead,
  // so that the cache misses overlap. Each keeps the count of findings at
  // its check: what its probe tells goes in there, as if told at once.
  struct Waiting {
    Seen seen;
    std::size_t findingsAt;
  };
  static constexpr std::size_t kWaiting = 16;
  Waiting waiting_[kWaiting];
  std::size_t waitingCount_ = 0;
};

}  // namespace odovant
