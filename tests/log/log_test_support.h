#pragma once

// Helpers shared by the maintenance log tests: logs, sheets and names written
// straight into the test directory, and whole-program scripts.

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/printer.h"
#include "console/scripted_backend.h"
#include "data/record_file.h"
#include "data/records.h"
#include "program/flow.h"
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

inline void WriteNumberedLog(int slot, long long count) {
  std::vector<MaintenanceRecord> records;
  for (long long n = 1; n <= count; ++n) records.push_back(NumberedRecord(n));
  WriteLog(slot, records);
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

// The title screen's ENTER, then the given lines (settings are written by
// the test, so the colour question is not asked).
inline std::vector<std::string> Script(std::vector<std::string> lines) {
  lines.insert(lines.begin(), "");
  return lines;
}

inline bool ScreenHas(const Screen& screen, const std::string& text) {
  for (int row = 1; row <= kScreenRows; ++row) {
    if (screen.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// A name padded to its stored 33 characters.
inline std::string Stored(const std::string& name) {
  std::string text = name.substr(0, 33);
  text.resize(33, ' ');
  return text;
}

// A scripted backend that also calls a hook at every input (to change files
// while the program waits for an answer) and keeps the screen as it stood at
// every pause without input.
class HookedBackend : public ScriptedBackend {
 public:
  using Hook = std::function<void(const Screen&)>;
  HookedBackend(std::vector<std::string> lines, Hook hook)
      : ScriptedBackend(std::move(lines)), hook_(std::move(hook)) {}
  void BeginInput(const Screen& screen) override {
    ScriptedBackend::BeginInput(screen);
    if (hook_) hook_(screen);
  }
  void Present(const Screen& screen) override { presented_ = screen; }
  void Sleep(int milliseconds) override {
    ScriptedBackend::Sleep(milliseconds);
    pauses_.push_back(presented_);
  }
  const std::vector<Screen>& PauseScreens() const { return pauses_; }

 private:
  Hook hook_;
  Screen presented_;
  std::vector<Screen> pauses_;
};

// RunProgram with a hooked backend.
inline std::unique_ptr<HookedBackend> RunHooked(std::vector<std::string> lines,
                                                HookedBackend::Hook hook) {
  auto backend = std::make_unique<HookedBackend>(std::move(lines), std::move(hook));
  Console con(*backend, std::make_unique<FilePrinterSink>(kPrinterFileName));
  RunOdovant(con);
  return backend;
}

}  // namespace odovant::testing
