#include "commands/import.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <ostream>

#include "base/file_error.h"
#include "base/file_name.h"
#include "commands/duplicates.h"
#include "commands/input.h"
#include "commands/spool.h"
#include "commands/vehicle.h"

namespace odovant {
namespace {

constexpr std::size_t kRunRecords = 64 * 1024 / MaintenanceRecord::kLength;

// The checked records wait in a spool: one pass over the input, which may
// be standard input; the search for rows already in the log reads them back
// from it, and the append copies them.
class RecordSpool {
 public:
  void Add(const MaintenanceRecord& record) {
    spool_.Append(record.Raw().data(), MaintenanceRecord::kLength);
  }
  void Flush() { spool_.Flush(); }
  // Record `index` (from 0) of those added.
  MaintenanceRecord One(long long index) const {
    std::array<std::uint8_t, MaintenanceRecord::kLength> bytes;
    spool_.ReadAt(Offset(index), bytes.data(), bytes.size());
    return MaintenanceRecord(bytes.data());
  }
  // Records first..first+count-1 (from 0).
  RecordBytes Run(long long first, long long count) const {
    RecordBytes bytes(static_cast<std::size_t>(count) * MaintenanceRecord::kLength);
    spool_.ReadAt(Offset(first), bytes.data(), bytes.size());
    return bytes;
  }

 private:
  static std::uint64_t Offset(long long index) {
    return static_cast<std::uint64_t>(index) * MaintenanceRecord::kLength;
  }
  Spool spool_;
};

// Holds back the signals that end a run while the records go in, so that
// Ctrl-C cannot stop an import half-way; they take effect once it is over.
class HoldEndingSignals {
 public:
  HoldEndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~HoldEndingSignals() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  HoldEndingSignals(const HoldEndingSignals&) = delete;
  HoldEndingSignals& operator=(const HoldEndingSignals&) = delete;

 private:
  sigset_t previous_;
};

// The log as it was before the append: its length, and the bytes past its
// last whole record that the first new record writes over (a damaged log's
// partial record), to put back if the append fails after its first run.
struct LogState {
  std::string path;
  bool existed = false;
  off_t length = 0;
  off_t tailOffset = 0;
  RecordBytes tail;
};

LogState Remember(const RecordFile& log, long long count, bool existed) {
  LogState state;
  state.path = ResolveFileName(log.Name());
  state.existed = existed;
  struct stat info {};
  if (::stat(state.path.c_str(), &info) != 0) throw FileError(log.Name(), FileOp::kRead, errno);
  state.length = info.st_size;
  state.tailOffset = static_cast<off_t>(count) * MaintenanceRecord::kLength;
  if (state.length > state.tailOffset) {
    RecordBytes next = log.Read(count + 1);
    next.resize(static_cast<std::size_t>(state.length - state.tailOffset));
    state.tail = next;
  }
  return state;
}

// Puts the log back as it was. Best effort: the write that failed is what
// gets reported.
void Restore(const LogState& state) {
  if (!state.existed) {
    ::unlink(state.path.c_str());
    return;
  }
  const int fd = ::open(state.path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  if (!state.tail.empty()) {
    if (::pwrite(fd, state.tail.data(), state.tail.size(), state.tailOffset) < 0) {
      // Reported through the failure of the append itself.
    }
  }
  if (::ftruncate(fd, state.length) != 0) {
    // As above.
  }
  ::close(fd);
}

std::string Records(long long n) {
  return std::to_string(n) + (n == 1 ? " record" : " records");
}

std::string Where(long long first, long long count) {
  if (count == 1) return "as record " + std::to_string(first);
  return "as records " + std::to_string(first) + " to " + std::to_string(first + count - 1);
}

int Import(const ImportRequest& request, Vehicle& vehicle, InputFile& input, std::ostream& out,
           std::ostream& err) {
  const long long countBefore = vehicle.Count();
  // A dry run keeps the records too: the rows already in the log are found
  // from them.
  RecordSpool spool;

  long long duplicates = 0;
  std::optional<DuplicateFinder> finder;
  if (!request.allowDuplicates && countBefore > 0) {
    finder.emplace(
        vehicle.Log(), countBefore,
        [&](long long line, long long number) {
          ++duplicates;
          err << input.Name() << ':' << line << ": the same as record " << number << " of "
              << vehicle.Label() << "\n";
        },
        [&](long long index) { return spool.One(index); });
  }

  ImportReader reader(input, input.Name(), request.options, err);
  MaintenanceRecord record;
  long long line = 0;
  long long records = 0;
  while (reader.Next(record, line)) {
    // Into the spool first: the check may fetch it back at once.
    spool.Add(record);
    if (finder) finder->Check(record, line, records);
    ++records;
  }
  if (finder) finder->Finish();

  if (reader.Problems() > 0 || duplicates > 0) {
    std::string why;
    if (reader.Problems() > 0) {
      why = std::to_string(reader.Problems()) +
            (reader.Problems() == 1 ? " problem" : " problems") + " in " + input.Name();
    }
    if (duplicates > 0) {
      if (!why.empty()) why += "; ";
      why += std::to_string(duplicates) + (duplicates == 1 ? " row is" : " rows are") +
             " already in the log (--allow-duplicates adds them all the same)";
    }
    err << "odovant import: nothing imported: " << why << "\n";
    return 1;
  }

  const std::string notes =
      reader.RowsWithNotesOrTags() == 0
          ? ""
          : "Notes and Tags " + std::string(request.dryRun ? "would not be" : "were not") +
                " kept: Odovant has no such fields (" +
                std::to_string(reader.RowsWithNotesOrTags()) +
                (reader.RowsWithNotesOrTags() == 1 ? " row has" : " rows have") + " them)\n";

  if (request.dryRun || records == 0) {
    const long long first = countBefore + 1;
    if (records == 0) {
      out << "0 records " << (request.dryRun ? "would be added" : "added") << " to "
          << vehicle.Label() << "\n";
    } else {
      out << Records(records) << " would be added to " << vehicle.Label() << " "
          << Where(first, records) << "\n";
    }
    out << notes;
    out.flush();
    return 0;
  }

  spool.Flush();
  const HoldEndingSignals hold;
  const bool existed = vehicle.HasLog();
  RecordFile& log = vehicle.LogForAppending();
  // The count again, just before: whatever was added meanwhile stays.
  const long long count = log.Count();
  const LogState before = Remember(log, count, existed);
  try {
    for (long long done = 0; done < records; done += static_cast<long long>(kRunRecords)) {
      const long long n = std::min<long long>(static_cast<long long>(kRunRecords), records - done);
      log.WriteRun(count + 1 + done, spool.Run(done, n));
    }
  } catch (const FileError&) {
    Restore(before);
    throw;
  }
  out << Records(records) << " added to " << vehicle.Label() << " " << Where(count + 1, records)
      << "\n"
      << notes;
  out.flush();
  return 0;
}

}  // namespace

int RunImport(const ImportRequest& request, std::ostream& out, std::ostream& err) {
  Vehicle vehicle = OpenVehicle(request.slot);
  InputFile input(request.file);
  try {
    return Import(request, vehicle, input, out, err);
  } catch (const FileError& error) {
    err << "odovant import: " << error.what() << "\n"
        << "odovant import: nothing imported: " << vehicle.Label() << " is as it was\n";
    return 1;
  }
}

}  // namespace odovant
