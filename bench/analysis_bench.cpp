// The cost analysis's row computation over large logs: the records are
// streamed from the file in bounded runs, so the time grows linearly with the
// number of records and the memory held stays the same.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "analysis/cost_row_writer.h"
#include "bench_support.h"
#include "console/printer.h"
#include "data/record_file.h"
#include "data/record_stream.h"
#include "data/records.h"

namespace odovant {
namespace {

// The most heap bytes held at once above what was held before `pass` ran
// (the process's allocations are counted by the benchmark support).
template <typename Pass>
long long PeakHeapOf(Pass pass) {
  const std::int64_t before = bench::HeapInUse();
  bench::ResetHeapPeak();
  pass();
  return bench::HeapPeak() - before;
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
