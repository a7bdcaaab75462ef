// What making record writes durable costs: one entry saved through the
// journal (the journal the log keeps rewritten and synced, the record
// written and synced, the journal made idle),
// and an import of many records in 64 KiB runs under one journal, each
// against plain writes of the same bytes in the same run. The directory is
// the temporary directory (TMPDIR), so TMPDIR=/dev/shm measures tmpfs,
// where a sync costs nothing.
//
// Counters:
//   records_per_s  records stored per second of wall time

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "bench_support.h"
#include "data/record_file.h"
#include "data/records.h"

namespace odovant::bench {
namespace {

constexpr std::size_t kLength = MaintenanceRecord::kLength;
// The import's run: what fits in 64 KiB.
constexpr long long kRunRecords = 64 * 1024 / kLength;

RecordBytes Records(long long first, long long count) {
  RecordBytes bytes;
  bytes.reserve(static_cast<std::size_t>(count) * kLength);
  for (long long n = first; n < first + count; ++n) {
    const RecordBytes one = BenchRecord(n).Bytes();
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return bytes;
}

// One entry, as the entry form saves it: the program's own path.
void BenchEntrySave(benchmark::State& state) {
  BenchDir dir;
  WriteBenchLog(1000);
  RecordFile log;
  log.Open(LogFileName(1), kLength, Locking::kWhileOpen);
  const RecordBytes record = BenchRecord(1001).Bytes();
  for (auto _ : state) log.Append(record);
  state.counters["records_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BenchEntrySave)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same record written at the end with one pwrite and nothing else (what
// a save cost before the journal), and with one pwrite and one fdatasync (a
// durable write without the journal's atomicity).
void BenchEntrySaveReference(benchmark::State& state) {
  const bool sync = state.range(0) != 0;
  BenchDir dir;
  WriteBenchLog(1000);
  const int fd = ::open(LogFileName(1).c_str(), O_RDWR);
  const RecordBytes record = BenchRecord(1001).Bytes();
  off_t end = ::lseek(fd, 0, SEEK_END);
  for (auto _ : state) {
    if (::pwrite(fd, record.data(), record.size(), end) != static_cast<ssize_t>(kLength)) {
      state.SkipWithError("write failed");
      break;
    }
    end += static_cast<off_t>(kLength);
    if (sync) ::fdatasync(fd);
  }
  ::close(fd);
  state.SetLabel(sync ? "pwrite + fdatasync" : "pwrite only");
  state.counters["records_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BenchEntrySaveReference)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// An import of state.range(0) records appended in runs: range(1) 1 under
// one write group (one journal, one sync at the commit: the import's way),
// 0 each run written alone (a journal and its syncs per run).
void BenchImport(benchmark::State& state) {
  const long long count = state.range(0);
  const bool grouped = state.range(1) != 0;
  BenchDir dir;
  const RecordBytes all = Records(1, count);
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink(LogFileName(1).c_str());
    RecordFile log;
    log.Open(LogFileName(1), kLength, Locking::kWhileOpen);
    state.ResumeTiming();
    std::optional<RecordFile::WriteGroup> group;
    if (grouped) group.emplace(log);
    for (long long done = 0; done < count; done += kRunRecords) {
      const long long n = std::min(kRunRecords, count - done);
      const auto from = all.begin() + static_cast<long>(done * static_cast<long long>(kLength));
      log.WriteRun(done + 1, RecordBytes(from, from + static_cast<long>(n * kLength)));
    }
    if (group) group->Commit();
  }
  state.SetLabel(grouped ? "one group" : "each run alone");
  state.counters["records_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * count), benchmark::Counter::kIsRate);
}
BENCHMARK(BenchImport)
    ->Args({10'000, 1})
    ->Args({10'000, 0})
    ->Args({100'000, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same records in the same runs with plain pwrite calls, no journal and
// no sync.
void BenchImportReference(benchmark::State& state) {
  const long long count = state.range(0);
  BenchDir dir;
  const RecordBytes all = Records(1, count);
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink(LogFileName(1).c_str());
    const int fd = ::open(LogFileName(1).c_str(), O_RDWR | O_CREAT, 0644);
    state.ResumeTiming();
    for (long long done = 0; done < count; done += kRunRecords) {
      const long long n = std::min(kRunRecords, count - done);
      const auto bytes = static_cast<std::size_t>(n) * kLength;
      if (::pwrite(fd, all.data() + done * static_cast<long long>(kLength), bytes,
                   static_cast<off_t>(done) * static_cast<off_t>(kLength)) !=
          static_cast<ssize_t>(bytes)) {
        state.SkipWithError("write failed");
      }
    }
    ::close(fd);
  }
  state.SetLabel("pwrite only");
  state.counters["records_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * count), benchmark::Counter::kIsRate);
}
BENCHMARK(BenchImportReference)
    ->Arg(10'000)
    ->Arg(100'000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace odovant::bench
