// The cost analysis's row computation over large logs: the records are
// streamed from the file in bounded runs, so the time grows linearly with the
// number of records and the memory held stays the same.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "analysis/cost_rows.h"
#include "console/printer.h"
#include "data/record_file.h"
#include "data/records.h"
#include "log/record_stream.h"

// Heap bytes held while a measured pass runs, and their peak, kept by the
// replaced global allocation functions below. Outside a measured pass they
// only note the block's size, so the other benchmarks of this program are
// barely touched.
namespace {
std::atomic<bool> counting{false};
std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

struct BlockHeader {
  std::size_t size;
  bool counted;
};
constexpr std::size_t kHeader = alignof(std::max_align_t);
static_assert(sizeof(BlockHeader) <= kHeader);

void* Allocate(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) throw std::bad_alloc();
  const bool counted = counting.load(std::memory_order_relaxed);
  *static_cast<BlockHeader*>(block) = {size, counted};
  if (counted) {
    const long long now = liveBytes += static_cast<long long>(size);
    long long peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
  }
  return static_cast<char*>(block) + kHeader;
}

void Release(void* pointer) noexcept {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  const BlockHeader header = *static_cast<BlockHeader*>(block);
  if (header.counted) liveBytes -= static_cast<long long>(header.size);
  std::free(block);
}
}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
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

namespace odovant {
namespace {

// The most heap bytes held at once by what `pass` allocates while it runs.
template <typename Pass>
long long PeakHeapOf(Pass pass) {
  liveBytes = 0;
  peakBytes = 0;
  counting = true;
  pass();
  counting = false;
  return peakBytes.load();
}

// A temporary directory holding one log file per size asked for, removed at
// the end of the run.
class LogFiles {
 public:
  LogFiles()
      : dir_(std::filesystem::temp_directory_path() /
             ("odovant-analysis-bench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
  }
  ~LogFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // The name of a log of `count` records: mileage rising by 250, a cost
  // that varies from record to record.
  std::string Log(long long count) {
    auto found = names_.find(count);
    if (found != names_.end()) return found->second;
    const std::string name = (dir_ / ("Car" + std::to_string(count) + ".001")).string();
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    for (long long n = 1; n <= count; ++n) {
      MaintenanceRecord record;
      record.SetNumber(MaintenanceRecord::kMileage, 1000.0f + 250.0f * static_cast<float>(n));
      record.SetText(MaintenanceRecord::kServiceDate, "03/15/91", Justify::kLeft);
      record.SetText(MaintenanceRecord::kDescription, "Oil and filter", Justify::kLeft);
      record.SetNumber(MaintenanceRecord::kCost, 19.95f + static_cast<float>(n % 7));
      const auto& bytes = record.Raw();
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
    out.close();
    names_.emplace(count, name);
    return name;
  }

 private:
  std::filesystem::path dir_;
  std::map<long long, std::string> names_;
};

LogFiles& Files() {
  static LogFiles files;
  return files;
}

// Lines counted and dropped: the rendering without a file behind it.
class CountingSink : public PrinterSink {
 public:
  void Line(std::string_view text) override {
    ++lines_;
    bytes_ += text.size();
  }
  void Flush() override {}
  void Close() override {}
  long long lines_ = 0;
  std::size_t bytes_ = 0;
};

// Values only: every record read and worked into its row.
void BM_CostRowValues(benchmark::State& state) {
  const long long count = state.range(0);
  RecordFile log;
  log.Open(Files().Log(count), MaintenanceRecord::kLength);
  const auto pass = [&] {
    CostRowCalculator calculator(1000.0f);
    RecordStream records(log, count, RecordStream::Order::kOldestFirst);
    float perMile = 0;
    while (records.Next()) {
      const CostRow row = calculator.Add(records.Record());
      perMile += row.costPerMile;
    }
    benchmark::DoNotOptimize(perMile);
    benchmark::DoNotOptimize(calculator.CumulativeCost());
  };
  for (auto _ : state) pass();
  state.SetComplexityN(count);
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["peak_heap_bytes"] = static_cast<double>(PeakHeapOf(pass));
}
BENCHMARK(BM_CostRowValues)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Values and their rendering: every row written through the patterns to a
// printer, as the printed analysis does.
void BM_CostRowsRendered(benchmark::State& state) {
  const long long count = state.range(0);
  RecordFile log;
  log.Open(Files().Log(count), MaintenanceRecord::kLength);
  auto sink = std::make_unique<CountingSink>();
  CountingSink& counted = *sink;
  Printer printer(std::move(sink));
  const auto pass = [&] {
    CostRowCalculator calculator(1000.0f);
    RecordStream records(log, count, RecordStream::Order::kOldestFirst);
    while (records.Next()) WriteCostRow(printer, calculator.Add(records.Record()));
  };
  for (auto _ : state) pass();
  benchmark::DoNotOptimize(counted.bytes_);
  state.SetComplexityN(count);
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["peak_heap_bytes"] = static_cast<double>(PeakHeapOf(pass));
}
BENCHMARK(BM_CostRowsRendered)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace odovant
