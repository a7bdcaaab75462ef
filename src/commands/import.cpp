#include "commands/import.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ostream>

#include "base/file_error.h"
#include "base/file_name.h"
#include "commands/duplicates.h"
#include "commands/input.h"
#include "commands/vehicle.h"

namespace odovant {
namespace {

constexpr std::size_t kRunRecords = 64 * 1024 / MaintenanceRecord::kLength;

// The checked records wait in a temporary file of the data directory (or,
// where that takes no file, of $TMPDIR): one pass over the input, which may
// be standard input, and the append then copies them. The file has no name
// from the start, so nothing is left behind whatever ends the run.
class Spool {
 public:
  Spool() {
    fd_ = ::open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) fd_ = Named(".");
    if (fd_ < 0) {
      const char* tmp = std::getenv("TMPDIR");
      fd_ = ::open(tmp && *tmp ? tmp : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
      if (fd_ < 0) fd_ = Named(tmp && *tmp ? tmp : "/tmp");
    }
    if (fd_ < 0) throw FileError("a temporary file", FileOp::kOpen, errno);
  }
  ~Spool() {
    if (fd_ >= 0) ::close(fd_);
  }
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  void Add(const MaintenanceRecord& record) {
    const auto& bytes = record.Raw();
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    if (buffer_.size() >= kRunRecords * MaintenanceRecord::kLength) Flush();
  }
  void Flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
      const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw FileError("a temporary file", FileOp::kWrite, n < 0 ? errno : ENOSPC);
      done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
  }
  // Records first..first+count-1 (from 0) of what was added.
  RecordBytes Run(long long first, long long count) const {
    RecordBytes bytes(static_cast<std::size_t>(count) * MaintenanceRecord::kLength);
    const off_t offset = static_cast<off_t>(first) * MaintenanceRecord::kLength;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n =
          ::pread(fd_, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw FileError("a temporary file", FileOp::kRead, n < 0 ? errno : EIO);
      done += static_cast<std::size_t>(n);
    }
    return bytes;
  }

 private:
  static int Named(const std::string& directory) {
    std::string name = directory + "/.odovant-import-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
  }

  int fd_ = -1;
  RecordBytes buffer_;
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
  std::optional<Spool> spool;
  if (!request.dryRun) spool.emplace();

  long long duplicates = 0;
  std::optional<DuplicateFinder> finder;
  if (!request.allowDuplicates && countBefore > 0) {
    finder.emplace(vehicle.Log(), countBefore, [&](long long line, long long number) {
      ++duplicates;
      err << input.Name() << ':' << line << ": the same as record " << number << " of "
          << vehicle.Label() << "\n";
    });
  }

  ImportReader reader(input, input.Name(), request.options, err);
  MaintenanceRecord record;
  long long line = 0;
  long long records = 0;
  while (reader.Next(record, line)) {
    ++records;
    if (finder) finder->Check(record, line);
    if (spool) spool->Add(record);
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

  spool->Flush();
  const HoldEndingSignals hold;
  const bool existed = vehicle.HasLog();
  RecordFile& log = vehicle.LogForAppending();
  // The count again, just before: whatever was added meanwhile stays.
  const long long count = log.Count();
  const LogState before = Remember(log, count, existed);
  try {
    for (long long done = 0; done < records; done += static_cast<long long>(kRunRecords)) {
      const long long n = std::min<long long>(static_cast<long long>(kRunRecords), records - done);
      log.WriteRun(count + 1 + done, spool->Run(done, n));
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
