// Record files under crashes, other runs and odd surroundings: the rollback
// journal, the locks, the record count of any length and files that are not
// regular files.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "base/file_error.h"
#include "data/journal.h"
#include "data/record_file.h"
#include "data/records.h"
#include "data/vehicle_files.h"
#include "support/test_support.h"

namespace odovant {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

constexpr std::size_t kLog = MaintenanceRecord::kLength;

// Records 1..count, record n filled with the byte n.
RecordBytes NumberedRecords(int count) {
  RecordBytes bytes;
  for (int n = 1; n <= count; ++n) bytes.insert(bytes.end(), kLog, static_cast<std::uint8_t>(n));
  return bytes;
}

std::vector<std::string> Headlines(const std::vector<FileNote>& notes) {
  std::vector<std::string> lines;
  for (const FileNote& note : notes) lines.push_back(note.headline);
  return lines;
}

// The state a run killed in the middle of a write leaves: the journal made
// durable, then only `written` bytes of the new record on the disk.
void CrashDuringWrite(const std::string& name, long long number, std::size_t written) {
  const int fd = ::open(name.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  const off_t offset = static_cast<off_t>(number - 1) * static_cast<off_t>(kLog);
  const off_t size = ::lseek(fd, 0, SEEK_END);
  JournalContent content;
  content.recordLength = kLog;
  content.oldLength = static_cast<std::uint64_t>(size);
  content.offset = static_cast<std::uint64_t>(std::min(offset, size));
  const RecordBytes all = ReadFileBytes(name);
  content.saved.assign(all.begin() + static_cast<long>(content.offset),
                       all.begin() + static_cast<long>(std::min<off_t>(offset + kLog, size)));
  {
    JournalFile journal(JournalName(name), true, 0644);
    std::string why;
    ASSERT_FALSE(journal.Guard(content, name, why)) << why;
    const RecordBytes record(written, 0xEE);
    ASSERT_EQ(::pwrite(fd, record.data(), record.size(), offset),
              static_cast<ssize_t>(record.size()));
  }  // the journal never stops guarding
  ::close(fd);
  ASSERT_TRUE(std::filesystem::exists(name + "-journal"));
}

TEST(Journal, WritesCutOffByACrashAreRolledBackAtTheNextOpening) {
  struct Case {
    const char* what;
    int records;
    long long number;
    std::size_t written;
  };
  // 28 records end 64 bytes before a 4 KiB page: record 29 cut at the page
  // is the torn record a killed run leaves behind.
  const Case cases[] = {
      {"append cut at the 4 KiB page", 28, 29, 4096 - 28 * kLog},
      {"record rewritten in place, cut half way", 3, 2, kLog / 2},
      {"record far past the end, cut after 10 bytes", 2, 6, 10},
      {"whole record written, journal not yet removed", 2, 3, kLog},
      {"first record of an empty log", 0, 1, 100},
  };
  for (const Locking locking : {Locking::kWhileOpen, Locking::kForEachUse}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      TempDir dir;
      TakeFileNotes();
      const RecordBytes before = NumberedRecords(c.records);
      WriteFileBytes("Car1File.001", before);
      CrashDuringWrite("Car1File.001", c.number, c.written);
      ASSERT_NE(ReadFileBytes("Car1File.001"), before);

      RecordFile log;
      log.Open("Car1File.001", kLog, locking);
      EXPECT_EQ(ReadFileBytes("Car1File.001"), before);
      EXPECT_EQ(log.Count(), c.records);
      EXPECT_FALSE(std::filesystem::exists("Car1File.001-journal"));
      EXPECT_EQ(
          Headlines(TakeFileNotes()),
          std::vector<std::string>{"An unfinished write to \"Car1File.001\" was rolled back."});
      // And the next record lands where it should; the journal it keeps
      // while the file is open goes at the close.
      EXPECT_EQ(log.Append(RecordBytes(kLog, 0x77)), c.records + 1);
      log.Close();
      EXPECT_FALSE(std::filesystem::exists("Car1File.001-journal"));
    }
  }
}

TEST(Journal, AWriteThatFinishedStandsThoughItsJournalStillGuards) {
  // A power cut after the record reached the disk but before the journal's
  // idling did: the journal knows the state its write leaves, the file
  // holds it, and the write stands. One byte short of it, it is rolled back.
  for (const bool finished : {true, false}) {
    SCOPED_TRACE(finished ? "finished" : "cut one byte short");
    TempDir dir;
    TakeFileNotes();
    RecordBytes after = NumberedRecords(3);
    if (!finished) after.back() ^= 0xFF;
    WriteFileBytes("Car1File.001", after);
    const RecordBytes record(kLog, 3);
    WriteFileBytes("Car1File.001-journal",
                   EncodeJournal({.recordLength = kLog,
                                  .oldLength = 2 * kLog,
                                  .offset = 2 * kLog,
                                  .newLength = 3 * kLog,
                                  .checkSize = kLog,
                                  .newCheck = JournalCheckOf(record.data(), record.size()),
                                  .saved = {}}));
    RecordFile log;
    log.Open("Car1File.001", kLog, Locking::kWhileOpen);
    EXPECT_EQ(ReadFileBytes("Car1File.001"), finished ? NumberedRecords(3) : NumberedRecords(2));
    EXPECT_FALSE(std::filesystem::exists("Car1File.001-journal"));
    EXPECT_EQ(TakeFileNotes().size(), finished ? 0u : 1u);
  }
}

TEST(Journal, AJournalCutShortIsRemovedAndTheFileLeftAlone) {
  // Such a journal was being written when the run ended: the file itself
  // had not been touched yet.
  const std::vector<std::uint8_t> whole = EncodeJournal(
      {.recordLength = kLog, .oldLength = 2 * kLog, .offset = kLog, .saved = RecordBytes(kLog, 2)});
  std::vector<std::vector<std::uint8_t>> journals;
  for (const std::size_t length : {std::size_t{0}, std::size_t{5}, std::size_t{16}, std::size_t{47},
                                   std::size_t{100}, whole.size() - 1}) {
    journals.emplace_back(whole.begin(), whole.begin() + static_cast<long>(length));
  }
  std::vector<std::uint8_t> flipped = whole;
  flipped[60] ^= 1;  // one saved byte never reached the disk as written
  journals.push_back(flipped);

  for (const auto& journal : journals) {
    SCOPED_TRACE(journal.size());
    TempDir dir;
    TakeFileNotes();
    const RecordBytes before = NumberedRecords(2);
    WriteFileBytes("Car1File.001", before);
    WriteFileBytes("Car1File.001-journal", journal);
    RecordFile log;
    log.Open("Car1File.001", kLog, Locking::kWhileOpen);
    EXPECT_EQ(ReadFileBytes("Car1File.001"), before);
    EXPECT_FALSE(std::filesystem::exists("Car1File.001-journal"));
    EXPECT_TRUE(TakeFileNotes().empty());
  }
}

TEST(Journal, NoWriteLeavesAFileBehind) {
  TempDir dir;
  RecordFile names;
  names.Open(kNamesFileName, VehicleName::kLength);
  names.Write(3, VehicleName::Encode("Ford"));
  RecordFile log;
  log.Open("Car1File.001", kLog, Locking::kWhileOpen);
  log.Append(RecordBytes(kLog, 1));
  log.Write(5, RecordBytes(kLog, 5));
  log.Write(1, RecordBytes(kLog, 9));
  // Between writes the journal the log keeps guards nothing; the names,
  // shared with other runs for each use, keep none.
  struct stat info {};
  ASSERT_EQ(::stat("Car1File.001", &info), 0);
  EXPECT_EQ(InspectJournal("Car1File.001-journal", info, kLog).kind, JournalFound::Kind::kIdle);
  EXPECT_FALSE(std::filesystem::exists("CARNAMES.001-journal"));
  log.Close();
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    entries.push_back(entry.path().filename().string());
  }
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"CARNAMES.001", "Car1File.001"}));
}

// The odovant-test-* directories in the temporary directory.
std::vector<std::string> TestDirectories() {
  std::vector<std::string> found;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("odovant-test-")) found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(Journal, WithoutRoomForAJournalWritesGoAheadAndTheRunSaysSoOnce) {
  // A run's first unguarded write is told once; a fresh process stands for
  // a fresh run. Its directory is made and removed here, outside the child,
  // which ends by exit() and so runs no clean-up of its own.
  const std::vector<std::string> before = TestDirectories();
  {
    TempDir dir;
    WriteFileBytes("Car1File.001", {});
    EXPECT_EXIT(
        {
          // A read-only directory takes no new file. Root writes anywhere,
          // so as root the child runs as nobody, who owns the log.
          if (::chmod(".", 0555) != 0) _exit(3);
          if (::geteuid() == 0) {
            if (::chown("Car1File.001", 65534, 65534) != 0 || ::setgroups(0, nullptr) != 0 ||
                ::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) {
              _exit(2);
            }
          }
          RecordFile log;
          log.Open("Car1File.001", kLog, Locking::kWhileOpen);
          log.Append(RecordBytes(kLog, 1));
          log.Append(RecordBytes(kLog, 2));
          const std::vector<FileNote> notes = TakeFileNotes();
          const bool ok =
              notes.size() == 1 &&
              notes[0].headline.find("without a journal") != std::string::npos &&
              notes[0].reason == "Cannot create \"Car1File.001-journal\": Permission denied" &&
              ReadFileBytes("Car1File.001") == NumberedRecords(2) &&
              !std::filesystem::exists("Car1File.001-journal");
          for (const FileNote& note : notes) fprintf(stderr, "%s\n", note.OneLine().c_str());
          exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
  // Nothing is left in the temporary directory: a new directory there may
  // only be one of a test still running beside this one.
  for (const std::string& name : TestDirectories()) {
    if (std::binary_search(before.begin(), before.end(), name)) continue;
    const pid_t owner = std::atoi(name.c_str() + std::strlen("odovant-test-"));
    EXPECT_TRUE(owner > 0 && ::kill(owner, 0) == 0) << name << " was left behind";
  }
}

RecordBytes RecordsFrom(int first, int count) {
  RecordBytes bytes;
  for (int n = first; n < first + count; ++n) {
    bytes.insert(bytes.end(), kLog, static_cast<std::uint8_t>(n));
  }
  return bytes;
}

TEST(WriteGroup, RunsGoInTogetherOrNotAtAll) {
  // A log with a damaged half record after record 1: the group's first run
  // lands on it, so its bytes must come back too.
  RecordBytes damaged = NumberedRecords(1);
  damaged.insert(damaged.end(), 56, 0xDD);
  enum class End { kCommit, kFailure, kKilled };
  for (const End end : {End::kCommit, End::kFailure, End::kKilled}) {
    SCOPED_TRACE(static_cast<int>(end));
    TempDir dir;
    TakeFileNotes();
    WriteFileBytes("Car1File.001", damaged);
    if (end == End::kKilled) {
      // A run killed between its runs: no destructor, no commit.
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        RecordFile log;
        log.Open("Car1File.001", kLog, Locking::kWhileOpen);
        new RecordFile::WriteGroup(log);
        log.WriteRun(2, RecordsFrom(2, 3));
        log.WriteRun(5, RecordsFrom(5, 3));
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(std::filesystem::exists("Car1File.001-journal"));
    } else {
      RecordFile log;
      log.Open("Car1File.001", kLog, Locking::kWhileOpen);
      try {
        RecordFile::WriteGroup group(log);
        log.WriteRun(2, RecordsFrom(2, 3));
        log.WriteRun(5, RecordsFrom(5, 3));
        EXPECT_TRUE(std::filesystem::exists("Car1File.001-journal"));
        if (end == End::kFailure) throw FileError("Car1File.001", FileOp::kWrite, ENOSPC);
        group.Commit();
      } catch (const FileError&) {
      }
    }
    RecordFile log;
    log.Open("Car1File.001", kLog, Locking::kWhileOpen);
    EXPECT_EQ(ReadFileBytes("Car1File.001"), end == End::kCommit ? NumberedRecords(7) : damaged);
    EXPECT_FALSE(std::filesystem::exists("Car1File.001-journal"));
    EXPECT_EQ(TakeFileNotes().size(), end == End::kKilled ? 1u : 0u);
  }
}

TEST(Locks, AVehicleIsOneRunsAloneFromItsOpeningToItsClosing) {
  TempDir dir;
  RecordFile log;
  RecordFile sheet;
  OpenVehicleFiles(3, {}, log, sheet);
  ASSERT_TRUE(log.IsOpen() && sheet.IsOpen());

  RecordFile otherLog;
  RecordFile otherSheet;
  // The sheet screens' spelling and open (no log created) meet the same lock.
  const VehicleOpening openings[] = {
      {}, {.createLog = false, .createSheet = true, .sheetName = "Veh3stat.001"}};
  for (const VehicleOpening& opening : openings) {
    try {
      OpenVehicleFiles(3, opening, otherLog, otherSheet);
      ADD_FAILURE() << "a vehicle open in one run must be refused to another";
    } catch (const VehicleInUseError& error) {
      EXPECT_STREQ(error.what(), "Vehicle 3 is in use by another Odovant run.");
      EXPECT_EQ(error.Slot(), 3);
    }
    EXPECT_FALSE(otherLog.IsOpen());
    EXPECT_FALSE(otherSheet.IsOpen());
  }
  OpenVehicleFiles(4, {}, otherLog, otherSheet);  // another vehicle is free
  otherLog.Close();
  otherSheet.Close();

  log.Close();  // the sheet alone still holds the vehicle
  EXPECT_THROW(OpenVehicleFiles(3, {}, otherLog, otherSheet), VehicleInUseError);
  sheet.Close();
  EXPECT_NO_THROW(OpenVehicleFiles(3, {}, otherLog, otherSheet));
}

TEST(Locks, TheSheetScreensLockAVehicleWithoutCreatingItsLog) {
  TempDir dir;
  RecordFile log;
  RecordFile sheet;
  OpenVehicleFiles(2, {.createLog = false, .createSheet = true, .sheetName = "Veh2stat.001"}, log,
                   sheet);
  EXPECT_FALSE(log.IsOpen());
  EXPECT_FALSE(std::filesystem::exists("Car2File.001"));
  RecordFile chooserLog;
  RecordFile chooserSheet;
  EXPECT_THROW(OpenVehicleFiles(2, {}, chooserLog, chooserSheet), VehicleInUseError);
  EXPECT_FALSE(std::filesystem::exists("Car2File.001"))
      << "a refused opening leaves no file it would have created";
  sheet.Close();

  // An existing log is locked by the sheet screens too.
  WriteFileBytes("Car2File.001", NumberedRecords(1));
  OpenVehicleFiles(2, {.createLog = false, .createSheet = true, .sheetName = "Veh2stat.001"}, log,
                   sheet);
  EXPECT_TRUE(log.IsOpen());
  RecordFile command;
  EXPECT_THROW(command.Open("Car2File.001", kLog, Locking::kWhileOpen), FileInUseError);
}

TEST(Locks, EachAppendCountsTheRecordsAgain) {
  // Two holders that counted the same records: the second append must not
  // land on the first.
  TempDir dir;
  WriteFileBytes("Car1File.001", NumberedRecords(2));
  RecordFile first;
  RecordFile second;
  first.Open("Car1File.001", kLog);
  second.Open("Car1File.001", kLog);
  ASSERT_EQ(first.Count(), 2);
  ASSERT_EQ(second.Count(), 2);
  EXPECT_EQ(first.Append(RecordBytes(kLog, 3)), 3);
  EXPECT_EQ(second.Append(RecordBytes(kLog, 4)), 4);
  EXPECT_EQ(ReadFileBytes("Car1File.001"), NumberedRecords(4));
}

// A directory on tmpfs, which takes sparse files of any length up to 2^63.
class SparseDir {
 public:
  SparseDir() {
    char pattern[] = "/dev/shm/odovant-sparse-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    path_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~SparseDir() {
    if (path_.empty()) return;
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  bool Ok() const { return !path_.empty(); }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

TEST(RecordCount, AnyLengthIsCountedOrRefused) {
  SparseDir dir;
  if (!dir.Ok()) GTEST_SKIP() << "no tmpfs at /dev/shm";
  constexpr long long kMax = LLONG_MAX;
  constexpr long long kLength = kLog;
  // The largest count whose next record still has a place.
  constexpr long long kLargest = kMax / kLength - 1;
  struct Case {
    long long size;
    long long count;  // -1: refused
  };
  const Case cases[] = {
      {kLargest * kLength, kLargest},
      {kLargest * kLength + kLength / 2 - 1, kLargest},
      {kLargest * kLength + kLength / 2, -1},      // rounds up past the largest
      {kMax - 1000, (kMax - 1000) / kLength + 1},  // 87 bytes past a record: rounds up
      {kMax - 100, -1},
      {kMax, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    WriteFileBytes("Car1File.001", {});
    if (::truncate("Car1File.001", c.size) != 0) GTEST_SKIP() << "no sparse file of that size";
    RecordFile log;
    log.Open("Car1File.001", kLog);
    if (c.count >= 0) {
      EXPECT_EQ(log.Count(), c.count);
      EXPECT_EQ(log.Read(c.count), RecordBytes(kLog, 0));
      continue;
    }
    try {
      log.Count();
      ADD_FAILURE() << "a log too long to count must be refused";
    } catch (const FileError& error) {
      EXPECT_EQ(error.Reason(), "it holds more records than can be counted");
    }
    // Records past any offset read as zeros; writing there fails cleanly.
    EXPECT_EQ(log.Read(kMax / kLength + 5), RecordBytes(kLog, 0));
    EXPECT_THROW(log.Write(kMax / kLength + 5, RecordBytes(kLog, 1)), FileError);
    EXPECT_EQ(std::filesystem::file_size("Car1File.001"), static_cast<std::uintmax_t>(c.size));
  }
}

TEST(SpecialFiles, AreRefusedWithWhatTheyAre) {
  TempDir dir;
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  std::filesystem::create_directory("directory");
  std::filesystem::create_symlink("/dev/null", "device");
  const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "socket");
  ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Case {
    const char* name;
    const char* reason;
  };
  const Case cases[] = {
      {"fifo", "it is a FIFO, not a regular file"},
      {"device", "it is a character device, not a regular file"},
      {"socket", "it is a socket, not a regular file"},
      {"directory", "Is a directory"},
  };
  for (const Case& c : cases) {
    for (const bool create : {true, false}) {
      SCOPED_TRACE(c.name);
      RecordFile file;
      try {
        if (create) {
          file.Open(c.name, kLog);
        } else {
          file.OpenIfExists(c.name, kLog);
        }
        ADD_FAILURE() << "only a regular file is a record file";
      } catch (const FileError& error) {
        EXPECT_EQ(error.Op(), FileOp::kOpen);
        EXPECT_EQ(error.Reason(), c.reason);
      }
    }
  }
  ::close(socketFd);
}

}  // namespace
}  // namespace odovant
