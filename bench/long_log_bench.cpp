// Logs of 100 to 100,000 records: the history viewer's first page, the whole
// viewer, the printed history, the cost analysis screen and the printed cost
// analysis, each against a plain sequential read of the same log file in the
// same run.
//
// Counters:
//   records       the log's length
//   heap_peak     the most heap bytes the run held at once above what was
//                 held before it (the program streams records, so this must
//                 not grow with the log)
//   raw_read_ms   reading the whole log file in 64 KiB blocks, nothing else
//   x_raw_read    the run's time over raw_read_ms
//   bytes_read    (first page) bytes read from files between the vehicle
//                 number typed and the first page drawn
//   terminal_bytes (first page) what that page sends to the terminal
//   terminal_kb   bytes the screens would send to the terminal

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/cost_analysis.h"
#include "bench_support.h"
#include "commands/report.h"
#include "commands/vehicle.h"
#include "console/console.h"
#include "console/printer.h"
#include "log/history.h"
#include "program/flow.h"

namespace odovant::bench {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One directory per log length, made at first use and removed at exit.
class LogDirs {
 public:
  ~LogDirs() {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    for (const auto& [count, path] : dirs_) std::filesystem::remove_all(path, ignored);
  }

  // Makes the directory of a log of `count` records current.
  void Enter(long long count) {
    auto found = dirs_.find(count);
    if (found == dirs_.end()) {
      const std::filesystem::path path =
          std::filesystem::temp_directory_path() /
          ("odovant-bench-" + std::to_string(::getpid()) + "-log" + std::to_string(count));
      std::filesystem::remove_all(path);
      std::filesystem::create_directories(path);
      std::filesystem::current_path(path);
      WriteVehicleFiles();
      WriteBenchLog(count);
      found = dirs_.emplace(count, path).first;
    }
    std::filesystem::current_path(found->second);
  }

 private:
  std::map<long long, std::filesystem::path> dirs_;
};

LogDirs& Dirs() {
  static LogDirs dirs;
  return dirs;
}

// Reads the whole log file front to back in 64 KiB blocks: the least any
// pass over the log can cost. Returns the best of a few rounds, in seconds.
double RawReadSeconds() {
  const int fd = ::open(LogFileName(1).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open the log");
  std::vector<char> block(64 * 1024);
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    off_t offset = 0;
    unsigned sum = 0;
    for (;;) {
      const ssize_t n = ::pread(fd, block.data(), block.size(), offset);
      if (n <= 0) break;
      sum += static_cast<unsigned char>(block[static_cast<std::size_t>(n) - 1]);
      offset += n;
    }
    benchmark::DoNotOptimize(sum);
    best = std::min(best, SecondsSince(start));
  }
  ::close(fd);
  return best;
}

void BenchRawRead(benchmark::State& state) {
  const long long count = state.range(0);
  Dirs().Enter(count);
  std::vector<char> block(64 * 1024);
  const int fd = ::open(LogFileName(1).c_str(), O_RDONLY | O_CLOEXEC);
  for (auto _ : state) {
    off_t offset = 0;
    for (;;) {
      const ssize_t n = ::pread(fd, block.data(), block.size(), offset);
      if (n <= 0) break;
      benchmark::DoNotOptimize(block.data());
      offset += n;
    }
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * count *
                          static_cast<std::int64_t>(MaintenanceRecord::kLength));
  state.counters["records"] = static_cast<double>(count);
}

// What the vehicle chooser leaves for the viewer, and the viewer for its
// reports: the colour set, the names, log and sheet files open, the record
// count and the vehicle name, the sheet's purchase mileage, NoDataRecovery in
// force, the text window at rows 3 to 25.
struct OpenVehicle {
  explicit OpenVehicle(RenderingBackend::Answer answer)
      : backend(std::move(answer)),
        con(backend, std::make_unique<FilePrinterSink>(kPrinterFileName)),
        s(con) {
    s.colors = ColorSet::Color();
    s.namesFile.Open(kNamesFileName, VehicleName::kLength);
    s.vehicleSlot = 1;
    s.logFile.Open(LogFileName(1), MaintenanceRecord::kLength);
    s.sheetFile.Open(SheetFileName(1), VehicleSheet::kLength);
    s.recordCount = s.logFile.Count();
    s.ReadVehicleName(1);
    s.purchaseMileage = 500.0f;
  }

  // As the viewer leaves the screen when its questions are asked.
  void AtViewerQuestions() {
    s.recovery = Recovery::kNoData;
    con.SetColor(7, s.colors.backColor);
    con.SetWindow(3, kScreenRows);
    con.Locate(kScreenRows, 1);
  }

  RenderingBackend backend;
  Console con;
  Session s;
};

// Times runs of one part of the program and reports them against the raw
// read of the same log.
class LongRun {
 public:
  LongRun(benchmark::State& state) : state_(state), count_(state.range(0)) {
    Dirs().Enter(count_);
    rawRead_ = RawReadSeconds();
  }

  // Runs `part` once per iteration, timing it alone, or taking the time it
  // gives back.
  template <typename Part>
  void Time(Part part) {
    for (auto _ : state_) {
      // Each round prints onto an empty printer file.
      std::filesystem::remove(kPrinterFileName);
      const std::int64_t heapBefore = HeapInUse();
      ResetHeapPeak();
      const auto start = Clock::now();
      const std::optional<double> measured = part();
      const double seconds = measured ? *measured : SecondsSince(start);
      state_.SetIterationTime(seconds);
      total_ += seconds;
      heapPeak_ = std::max(heapPeak_, HeapPeak() - heapBefore);
    }
  }

  void Report() {
    const double mean = total_ / static_cast<double>(state_.iterations());
    state_.SetComplexityN(count_);
    state_.counters["records"] = static_cast<double>(count_);
    state_.counters["heap_peak"] = static_cast<double>(heapPeak_);
    state_.counters["raw_read_ms"] = rawRead_ * 1e3;
    state_.counters["x_raw_read"] = mean / rawRead_;
  }

 private:
  benchmark::State& state_;
  long long count_;
  double rawRead_ = 0;
  double total_ = 0;
  std::int64_t heapPeak_ = 0;
};

bool Shows(const std::string& prompt, const char* text) {
  return prompt.find(text) != std::string::npos;
}

// From the vehicle number typed at the chooser to the first page of the
// history drawn and waiting for ENTER, through the whole program.
void BenchHistoryFirstPage(benchmark::State& state) {
  LongRun run(state);
  // What reading the kernel's count itself adds.
  const std::int64_t countOverhead = [] {
    const std::int64_t first = BytesReadByProcess();
    return BytesReadByProcess() - first;
  }();
  std::int64_t bytesRead = 0;
  std::uint64_t pageBytes = 0;
  run.Time([&]() -> std::optional<double> {
    std::int64_t readBefore = 0;
    std::uint64_t sentBefore = 0;
    Clock::time_point typed;
    std::optional<double> latency;
    RenderingBackend* shown = nullptr;
    RenderingBackend backend(
        [&](const Screen& screen, long long input) -> std::optional<std::string> {
          const std::string prompt = PromptOf(screen);
          if (input == 1) return std::string();  // the title screen
          if (input == 2) return std::string("2");
          if (Shows(prompt, "Choice number:")) {
            sentBefore = shown->BytesSent();
            readBefore = BytesReadByProcess();
            typed = Clock::now();
            return std::string("1");
          }
          if (Shows(prompt, "ENTER for more...")) {
            latency = SecondsSince(typed);
            bytesRead = BytesReadByProcess() - readBefore - countOverhead;
            pageBytes = shown->BytesSent() - sentBefore;
          }
          return std::nullopt;
        });
    shown = &backend;
    Console con(backend, std::make_unique<FilePrinterSink>(kPrinterFileName));
    RunOdovant(con);
    if (!latency) throw std::logic_error("the first page was not shown");
    return latency;
  });
  run.Report();
  // Also the vehicle name (33 bytes) is read again on the way.
  state.counters["bytes_read"] = static_cast<double>(bytesRead);
  state.counters["terminal_bytes"] = static_cast<double>(pageBytes);
}

// The whole list, every page answered, up to the hard copy question.
void BenchHistoryAllPages(benchmark::State& state) {
  LongRun run(state);
  std::uint64_t terminalBytes = 0;
  run.Time([&]() -> std::optional<double> {
    OpenVehicle v([](const Screen& screen, long long) -> std::optional<std::string> {
      if (Shows(PromptOf(screen), "ENTER for more...")) return std::string();
      return std::nullopt;
    });
    v.con.SetColor(7, v.s.colors.backColor);
    v.con.Clear();
    try {
      RunHistory(v.s);
    } catch (const EndOfInput&) {
      // At "Print hard copy (y/N)? ": the list is done.
    }
    terminalBytes = v.backend.BytesSent();
    return std::nullopt;
  });
  run.Report();
  state.counters["terminal_kb"] = static_cast<double>(terminalBytes) / 1024.0;
}

// The printed history, every page prompt answered, onto the printer file.
void BenchPrintHistory(benchmark::State& state) {
  LongRun run(state);
  std::uint64_t terminalBytes = 0;
  run.Time([&]() -> std::optional<double> {
    OpenVehicle v([](const Screen&, long long) { return std::string(); });
    v.AtViewerQuestions();
    if (PrintHistory(v.s) != Step::kCostQuestion) throw std::logic_error("printing failed");
    v.con.Print().Close();
    terminalBytes = v.backend.BytesSent();
    return std::nullopt;
  });
  run.Report();
  state.counters["printed_kb"] =
      static_cast<double>(std::filesystem::file_size(kPrinterFileName)) / 1024.0;
  state.counters["terminal_kb"] = static_cast<double>(terminalBytes) / 1024.0;
}

// The cost analysis table on the screen, every page answered, up to its
// print question.
void BenchCostAnalysis(benchmark::State& state) {
  LongRun run(state);
  std::uint64_t terminalBytes = 0;
  run.Time([&]() -> std::optional<double> {
    OpenVehicle v([](const Screen&, long long) { return std::string(); });
    v.AtViewerQuestions();
    if (RunCostAnalysis(v.s) != Step::kCurrentCost) throw std::logic_error("analysis stopped");
    terminalBytes = v.backend.BytesSent();
    return std::nullopt;
  });
  run.Report();
  state.counters["terminal_kb"] = static_cast<double>(terminalBytes) / 1024.0;
}

// The printed cost analysis, every page prompt answered, onto the printer
// file.
void BenchPrintCostAnalysis(benchmark::State& state) {
  LongRun run(state);
  std::uint64_t terminalBytes = 0;
  run.Time([&]() -> std::optional<double> {
    OpenVehicle v([](const Screen&, long long) { return std::string(); });
    v.AtViewerQuestions();
    // As the analysis screen leaves it: the table's window.
    v.con.SetWindow(5, kScreenRows);
    v.con.Locate(kScreenRows, 1);
    if (PrintCostAnalysis(v.s) != Step::kCurrentCost) throw std::logic_error("printing failed");
    v.con.Print().Close();
    terminalBytes = v.backend.BytesSent();
    return std::nullopt;
  });
  run.Report();
  state.counters["printed_kb"] =
      static_cast<double>(std::filesystem::file_size(kPrinterFileName)) / 1024.0;
  state.counters["terminal_kb"] = static_cast<double>(terminalBytes) / 1024.0;
}

// The service-history report, written to a file 64 KiB at a time, from the
// files as a command opens them.
void BenchServiceReport(benchmark::State& state) {
  LongRun run(state);
  std::uint64_t written = 0;
  run.Time([&]() -> std::optional<double> {
    const Vehicle opened = odovant::OpenVehicle(1);
    const ReportVehicle vehicle = ReportVehicleOf(opened, "03-15-1991");
    const int fd = ::open("report.html", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write the report");
    written = 0;
    WriteServiceReport(vehicle, [&](std::string_view piece) {
      if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) {
        throw std::runtime_error("cannot write the report");
      }
      written += piece.size();
    });
    ::close(fd);
    return std::nullopt;
  });
  run.Report();
  state.counters["html_mb"] = static_cast<double>(written) / (1024.0 * 1024.0);
}

void LogLengths(benchmark::internal::Benchmark* b) {
  for (const long long count : {100LL, 1'000LL, 10'000LL, 100'000LL}) b->Arg(count);
}

BENCHMARK(BenchRawRead)->Apply(LogLengths);
BENCHMARK(BenchHistoryFirstPage)
    ->Arg(100)
    ->Arg(100'000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchHistoryAllPages)
    ->Apply(LogLengths)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BenchPrintHistory)
    ->Apply(LogLengths)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK(BenchCostAnalysis)
    ->Apply(LogLengths)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BenchPrintCostAnalysis)
    ->Apply(LogLengths)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BenchServiceReport)
    ->Apply(LogLengths)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace odovant::bench
