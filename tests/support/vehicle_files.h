#pragma once

// A vehicle's files written straight into the current directory, byte for
// byte as the program stores them: records, logs, sheets and names, and the
// whole of one vehicle as most whole-program tests want it.

#include <map>
#include <string>
#include <vector>

#include "data/record_file.h"
#include "data/records.h"
#include "support/test_support.h"

namespace odovant::testing {

// A record with every field given; texts are stored left-justified.
struct RecordFields {
  float mileage = 0;
  std::string date = {};
  std::string description = {};
  std::string dealer = {};
  std::string location = {};
  float cost = 0;
  std::string doc1Number = {};
  std::string doc1Type = {};
  std::string doc2Number = {};
  std::string doc2Type = {};
};

inline MaintenanceRecord MakeRecord(const RecordFields& f) {
  using R = MaintenanceRecord;
  R record;
  record.SetNumber(R::kMileage, f.mileage);
  record.SetText(R::kServiceDate, f.date, Justify::kLeft);
  record.SetText(R::kDescription, f.description, Justify::kLeft);
  record.SetText(R::kDealerName, f.dealer, Justify::kLeft);
  record.SetText(R::kLocation, f.location, Justify::kLeft);
  record.SetNumber(R::kCost, f.cost);
  record.SetText(R::kDoc1Number, f.doc1Number, Justify::kLeft);
  record.SetText(R::kDoc1Type, f.doc1Type, Justify::kLeft);
  record.SetText(R::kDoc2Number, f.doc2Number, Justify::kLeft);
  record.SetText(R::kDoc2Type, f.doc2Type, Justify::kLeft);
  return record;
}

// Record n of a numbered test log: mileage 1000 n, "Service n", cost n.
inline MaintenanceRecord NumberedRecord(long long n) {
  const std::string number = std::to_string(n);
  return MakeRecord({.mileage = 1000.0f * static_cast<float>(n),
                     .date = "01/02/90",
                     .description = "Service " + number,
                     .dealer = "Dealer " + number,
                     .location = "Town " + number,
                     .cost = static_cast<float>(n),
                     .doc1Number = "A" + number,
                     .doc1Type = "Invoice",
                     .doc2Number = "B" + number,
                     .doc2Type = "Receipt"});
}

inline void WriteLog(int slot, const std::vector<MaintenanceRecord>& records) {
  std::vector<std::uint8_t> bytes;
  for (const MaintenanceRecord& record : records) {
    const RecordBytes one = record.Bytes();
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  WriteFileBytes(LogFileName(slot), bytes);
}

// Records 1 to count of the numbered test log.
inline std::vector<MaintenanceRecord> NumberedRecords(long long count) {
  std::vector<MaintenanceRecord> records;
  for (long long n = 1; n <= count; ++n) records.push_back(NumberedRecord(n));
  return records;
}

inline void WriteNumberedLog(int slot, long long count) {
  WriteLog(slot, NumberedRecords(count));
}

// A sheet holding only the two numbers the log uses.
inline void WriteSheet(int slot, float serviceInterval, float purchaseMileage) {
  VehicleSheet sheet;
  sheet.SetNumber(VehicleSheet::kServiceInterval, serviceInterval);
  sheet.SetNumber(VehicleSheet::kPurchaseMileage, purchaseMileage);
  WriteFileBytes(SheetFileName(slot), sheet.Bytes());
}

// The five names; missing ones are blank.
inline void WriteNames(const std::vector<std::string>& names) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < 5; ++i) {
    const RecordBytes one = VehicleName::Encode(i < names.size() ? names[i] : "");
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  WriteFileBytes(kNamesFileName, bytes);
}

// Names at the given slots, as records 1 to the last slot; the slots
// between are blank.
inline void WriteNamesAt(const std::map<int, std::string>& names) {
  std::vector<std::uint8_t> bytes;
  const int last = names.empty() ? 0 : names.rbegin()->first;
  for (int n = 1; n <= last; ++n) {
    const auto it = names.find(n);
    const RecordBytes one = VehicleName::Encode(it == names.end() ? "" : it->second);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  WriteFileBytes(kNamesFileName, bytes);
}

// One name written in place, the other records as they are (a file made
// for it has zero bytes before it).
inline void WriteName(int slot, const std::string& name) {
  RecordFile names;
  names.Open(kNamesFileName, VehicleName::kLength);
  names.Write(slot, VehicleName::Encode(name));
}

inline MaintenanceRecord ReadLogRecord(int slot, long long number) {
  RecordFile file;
  file.Open(LogFileName(slot), MaintenanceRecord::kLength);
  return MaintenanceRecord(file.Read(number));
}

inline long long LogCount(int slot) {
  RecordFile file;
  file.Open(LogFileName(slot), MaintenanceRecord::kLength);
  return file.Count();
}

// Vehicle 1 as most whole-program tests want it: the colour settings, its
// name as the first of five, its log and a sheet holding the two numbers the
// log uses.
inline void WriteVehicle(const std::string& name, const std::vector<MaintenanceRecord>& records,
                         float serviceInterval, float purchaseMileage) {
  WriteColorSettings();
  WriteNames({name});
  WriteLog(1, records);
  WriteSheet(1, serviceInterval, purchaseMileage);
}

}  // namespace odovant::testing
