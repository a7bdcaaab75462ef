/*
 * Replaces the process's global new and delete with counting versions, and supplies the fixtures
 * the benchmarks run on. The file writers use the current directory, so a benchmark enters its own
 * directory, through BenchDir or otherwise, before calling them. During a run the backend draws
 * each screen, asks its answer function for a line at each input and hands that line out key by
 * key. Heap use is measured by reading HeapInUse, calling ResetHeapPeak, running the work and
 * subtracting the first reading from HeapPeak.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <stdexcept>

#include "base/cp437.h"
#include "data/record_file.h"

// Every allocation of the benchmark process goes through these, so that a
// benchmark can tell how much heap a run needed at most. Each block carries
// its size in front of it.
namespace {

// Both counters are constant-initialized, so allocations made by other static constructors are
// already counted correctly.
std::atomic<std::int64_t> heapInUse{0};
std::atomic<std::int64_t> heapPeak{0};
constexpr std::size_t kHeader = 16;  // keeps the default new alignment

// Only the requested size is counted, not the header: a request for 100 bytes takes 116 from
// malloc, adds 100 to the count and returns the address 16 bytes into the block.
void* Allocate(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) throw std::bad_alloc();
  std::memcpy(block, &size, sizeof size);
  const std::int64_t now =
      heapInUse.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed) +
      static_cast<std::int64_t>(size);
  std::int64_t peak = heapPeak.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
  // has recorded one at least as high.
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  return static_cast<char*>(block) + kHeader;
}

// The pointer must come from Allocate, since the size is read from the 16 bytes before it.
// Deleting null is legal and has no header to read.
void Release(void* pointer) noexcept {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  heapInUse.fetch_sub(static_cast<std::int64_t>(size), std::memory_order_relaxed);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    // An exception leaving a noexcept function would terminate the process, so failure becomes
    // null here.
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* pointer) noexcept {
  Release(pointer);
}
void operator delete[](void* pointer) noexcept {
  Release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
  Release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
  Release(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
  Release(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
  Release(pointer);
}

namespace odovant::bench {

BenchDir::BenchDir() {
  static int counter = 0;
  previous_ = std::filesystem::current_path();
  path_ = std::filesystem::temp_directory_path() /
          ("odovant-bench-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Clears what an earlier process with the same id may have left behind.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
  std::filesystem::current_path(path_);
}

BenchDir::~BenchDir() {
  std::error_code ignored;
  // Steps out of the directory before it is deleted.
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

// The values depend on n alone, so every run gets the same log. Record 1 has mileage 509.5 and
// cost 38.99; costs repeat every 27 records, because 27 * 37 is 999.
MaintenanceRecord BenchRecord(long long n) {
  using R = MaintenanceRecord;
  const std::string number = std::to_string(n);
  R record;
  record.SetNumber(R::kMileage, 500.0f + 9.5f * static_cast<float>(n));
  record.SetText(R::kServiceDate, "03/15/91", Justify::kLeft);
  record.SetText(R::kDescription, "Oil, filter, lube, rotation and brake check " + number,
                 Justify::kLeft);
  record.SetText(R::kDealerName, "Northside Motors " + number, Justify::kLeft);
  record.SetText(R::kLocation, "Springfield, Route 66", Justify::kLeft);
  record.SetNumber(R::kCost, 1.99f + static_cast<float>((n * 37) % 999));
  record.SetText(R::kDoc1Number, number, Justify::kLeft);
  record.SetText(R::kDoc1Type, "Invoice", Justify::kLeft);
  record.SetText(R::kDoc2Number, "W" + number, Justify::kLeft);
  record.SetText(R::kDoc2Type, "Warranty", Justify::kLeft);
  return record;
}

namespace {

void WriteWhole(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

}  // namespace

void WriteVehicleFiles() {
  WriteWhole(kSettingsFileName, ColorSet::Color().Encode());
  std::vector<std::uint8_t> names;
  for (const char* name : {"1990 Sedan", "Pickup", "Van", "Wagon", "Coupe"}) {
    const RecordBytes one = VehicleName::Encode(name);
    names.insert(names.end(), one.begin(), one.end());
  }
  WriteWhole(kNamesFileName, names);
  VehicleSheet sheet;
  sheet.SetNumber(VehicleSheet::kServiceInterval, 3000.0f);
  sheet.SetNumber(VehicleSheet::kPurchaseMileage, 500.0f);
  WriteWhole(SheetFileName(1), sheet.Bytes());
}

void WriteBenchLog(long long count) {
  std::ofstream out(LogFileName(1), std::ios::binary | std::ios::trunc);
  for (long long n = 1; n <= count; ++n) {
    const MaintenanceRecord record = BenchRecord(n);
    out.write(reinterpret_cast<const char*>(record.Raw().data()),
              static_cast<std::streamsize>(record.Raw().size()));
  }
  if (!out) throw std::runtime_error("cannot write the log");
}

// With two lines and enters 3, inputs 1 and 2 get the lines, 3 to 5 get an empty string, which
// ReadKey turns into a bare ENTER, and input 6 ends the input.
RenderingBackend::Answer RenderingBackend::Lines(std::vector<std::string> lines, long long enters) {
  return [lines = std::move(lines), enters](const Screen&,
                                            long long input) -> std::optional<std::string> {
    const auto index = static_cast<std::size_t>(input - 1);
    if (index < lines.size()) return lines[index];
    if (input - static_cast<long long>(lines.size()) <= enters) return std::string();
    return std::nullopt;
  };
}

void RenderingBackend::Present(const Screen& screen) {
  renderer_.Render(screen.Cells(), screen.CursorRow(), screen.CursorCol(), out_);
  // Each bell since the last Present counts as one byte.
  bytes_ += out_.size() + static_cast<std::uint64_t>(bells_);
  bells_ = 0;
  out_.clear();
}

void RenderingBackend::BeginInput(const Screen& screen) {
  // Drawing comes first so that an answer function reading BytesSent finds the prompt screen
  // already included.
  Present(screen);
  typing_ = answer_(screen, ++inputs_);
  position_ = 0;
}

// The line "2" gives the character 2, then ENTER on each further call until the next BeginInput.
Key RenderingBackend::ReadKey() {
  if (!typing_) return {Key::Kind::kEndOfInput, 0};
  if (position_ < typing_->size()) {
    return {Key::Kind::kChar, static_cast<std::uint8_t>((*typing_)[position_++])};
  }
  return {Key::Kind::kEnter, 0};
}

std::string PromptOf(const Screen& screen) {
  const std::string row = screen.RowText(screen.CursorRow());
  // Columns count from 1: a cursor in column 10 gives the first 9 characters.
  return row.substr(0, static_cast<std::size_t>(std::min(screen.CursorCol(), kScreenCols + 1) - 1));
}

std::int64_t HeapInUse() {
  return heapInUse.load(std::memory_order_relaxed);
}

void ResetHeapPeak() {
  // Starts from the current use, not zero, because blocks already held still count towards the
  // peak.
  heapPeak.store(heapInUse.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

std::int64_t HeapPeak() {
  return heapPeak.load(std::memory_order_relaxed);
}

// Reading this file adds to the count itself, so a caller taking a difference must allow for that.
// Gives -1 when the entry cannot be read.
std::int64_t BytesReadByProcess() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::int64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

}  // namespace odovant::bench
