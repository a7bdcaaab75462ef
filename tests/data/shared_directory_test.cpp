// Record files in a directory others can write: journals that are not the
// file's own, links of another user's, and readers beside a writer.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "base/file_error.h"
#include "console/printer.h"
#include "data/journal.h"
#include "data/record_file.h"
#include "data/records.h"
#include "support/test_support.h"

namespace odovant {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

constexpr std::size_t kLog = MaintenanceRecord::kLength;
constexpr uid_t kOtherUser = 65534;  // nobody

// Record n is kLog bytes of the value n, so a moved, lost or overwritten record can be told from
// its content. The value is one byte, which keeps records distinct up to 255.
RecordBytes NumberedRecords(int count) {
  RecordBytes bytes;
  for (int n = 1; n <= count; ++n) bytes.insert(bytes.end(), kLog, static_cast<std::uint8_t>(n));
  return bytes;
}

// Builds the bytes of an encoded journal. `oldLength` is the length the data file is to go back
// to, and `saved` are the bytes to put back at `offset`; both may be nonsense here, as the cases
// below want them.
std::vector<std::uint8_t> Journal(std::uint32_t recordLength, std::uint64_t oldLength,
                                  std::uint64_t offset, RecordBytes saved) {
  return EncodeJournal({.recordLength = recordLength,
                        .oldLength = oldLength,
                        .offset = offset,
                        .saved = std::move(saved)});
}

// Runs `what` in a child as the other user; its exit status (0 for true).
int AsOtherUser(const std::function<bool()>& what) {
  const pid_t child = ::fork();
  if (child == 0) {
    // Groups go first and the user last: once the process has given up root it may no longer
    // change its groups.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
        ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0) {
      // 2 tells a failed change of user from a false result, which is 1. _exit leaves out the exit
      // handlers and the buffered output that the child has copied from the test process.
      _exit(2);
    }
    _exit(what() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal gives 100 plus its number, 111 for SIGSEGV, which cannot be mistaken
  // for 0, 1 or 2.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// One line for each note waiting. Tests that compare the text call TakeFileNotes() beforehand, so
// that notes of earlier opens do not get into it.
std::string NotesText() {
  std::string text;
  for (const FileNote& note : TakeFileNotes()) text += note.OneLine() + "\n";
  return text;
}

// A 10-record log with a journal beside it that is not its own, or is
// damaged: none may change a byte of the log. One that is not its own (all
// but the flipped bit) leaves the log readable only, says so and stays.
TEST(ForeignJournals, NeverChangeAByteOfTheLog) {
  const RecordBytes log = NumberedRecords(10);
  // Whole and well formed, with an old length of 9 records. Applying it would cut record 10 off
  // the log, so a journal wrongly accepted always shows.
  const std::vector<std::uint8_t> good = Journal(kLog, 9 * kLog, 9 * kLog, {});
  // Its old length is the log's own, and its saved bytes would turn record 2 into 0x55. Only the
  // flipped bit marks it as damaged.
  std::vector<std::uint8_t> flipped = Journal(kLog, 10 * kLog, kLog, RecordBytes(kLog, 0x55));
  flipped[100] ^= 0x10;
  std::vector<std::uint8_t> notOurs = good;
  notOurs[3] ^= 0x01;  // in the magic
  struct Case {
    const char* what;
    std::function<void()> put;  // makes "Car1File.001-journal"
    const char* why;            // in the notice; nullptr: ours, damaged, no notice
    bool asRoot = false;        // needs a second user
  };
  // The returned function owns a copy of the bytes, as it runs later, once for each locking mode,
  // in a directory that does not exist yet.
  const auto write = [](std::vector<std::uint8_t> bytes) {
    return [bytes] { WriteFileBytes("Car1File.001-journal", bytes); };
  };
  // Each reason has to be the one reported first. 2^40 is no multiple of 144 either, but the
  // notice names the file's end; 700 is 4 * 144 + 124, while its saved bytes, 576 to 676, would
  // fit. For the saved bytes past the old length, 144 + 288 = 432 is more than 288. Offset 100 is
  // inside record 1.
  const Case cases[] = {
      {"record length 33, old length 700 (tears the log)", write(Journal(33, 700, 0, {})),
       "record length 33, not 144"},
      {"old length 2^40 (grows the log to 1 TB)", write(Journal(kLog, 1ULL << 40, 1440, {})),
       "its old length is past the file's end"},
      {"old length 700, not whole records", write(Journal(kLog, 700, 576, RecordBytes(100, 1))),
       "its old length is not whole records"},
      {"saved bytes past the old length",
       write(Journal(kLog, 2 * kLog, kLog, RecordBytes(2 * kLog, 7))),
       "saved bytes past its old length"},
      {"saved bytes not at a record", write(Journal(kLog, 3 * kLog, 100, RecordBytes(10, 7))),
       "its saved bytes start inside a record"},
      {"not an Odovant journal", write(notOurs), "it is not an Odovant journal"},
      {"a symbolic link to a whole journal",
       [&] {
         WriteFileBytes("elsewhere", good);
         std::filesystem::create_symlink("elsewhere", "Car1File.001-journal");
       },
       "it is a symbolic link"},
      {"a hard link to a whole journal",
       [&] {
         WriteFileBytes("elsewhere", good);
         std::filesystem::create_hard_link("elsewhere", "Car1File.001-journal");
       },
       "it has other names (hard links)"},
      {"a directory", [] { std::filesystem::create_directory("Car1File.001-journal"); },
       "it is not a regular file"},
      {"another user's whole journal",
       [&] {
         WriteFileBytes("Car1File.001-journal", good);
         ASSERT_EQ(::chown("Car1File.001-journal", kOtherUser, kOtherUser), 0);
       },
       "it is another user's file", true},
      {"a whole journal beside another user's log",
       [&] {
         // The reverse of the case before: the journal is this user's and the log is not.
         WriteFileBytes("Car1File.001-journal", good);
         ASSERT_EQ(::chown("Car1File.001", kOtherUser, kOtherUser), 0);
       },
       "its owner does not own the data file", true},
      {"a flipped bit in the saved bytes", write(flipped), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the cases that need chown are left out without root; the others still run.
    if (c.asRoot && ::geteuid() != 0) {
      std::cerr << "[  SKIP    ] " << c.what << ": only root can give a file to another user\n";
      continue;
    }
    for (const Locking locking : {Locking::kWhileOpen, Locking::kAlongside}) {
      TempDir dir;
      TakeFileNotes();
      // The log has to be there before put(), since one case changes its owner.
      WriteFileBytes("Car1File.001", log);
      c.put();
      // A directory has no bytes to read, so an empty list stands for it and the comparison below
      // passes it by.
      const auto journalBefore = std::filesystem::is_directory("Car1File.001-journal")
                                     ? std::vector<std::uint8_t>{}
                                     : ReadFileBytes("Car1File.001-journal");
      RecordFile file;
      file.Open("Car1File.001", kLog, locking);
      // Count and the last record are looked at through the open file as well, as the whole
      // journal would have taken record 10 away.
      EXPECT_EQ(file.Count(), 10);
      EXPECT_EQ(file.Read(10), RecordBytes(kLog, 10));
      EXPECT_EQ(ReadFileBytes("Car1File.001"), log);
      const std::string notes = NotesText();
      // A damaged journal of our own is passed over in silence and the log stays writable, so the
      // checks for foreign journals do not apply.
      if (c.why == nullptr) {
        EXPECT_EQ(notes, "");
        EXPECT_FALSE(file.ReadOnly());
        continue;
      }
      EXPECT_EQ(notes, std::string("\"Car1File.001-journal\" was not applied: ") + c.why +
                           ". \"Car1File.001\" is only read now. Remove the journal once it is "
                           "checked.\n");
      // symlink_status looks at the link itself; exists() on the plain path would answer for its
      // target.
      EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status("Car1File.001-journal")));
      if (!std::filesystem::is_directory("Car1File.001-journal")) {
        EXPECT_EQ(ReadFileBytes("Car1File.001-journal"), journalBefore);
      }
      // A refused journal must also stop writing: a new journal would need the name that the
      // foreign one holds.
      if (locking == Locking::kWhileOpen) {
        EXPECT_TRUE(file.ReadOnly());
        EXPECT_THROW(file.Append(RecordBytes(kLog, 0x77)), FileError);
        EXPECT_EQ(ReadFileBytes("Car1File.001"), log);
      }
    }
  }
}

// Item by item what another user of a shared directory (mode 2775, or here
// 0777) can plant, run as two users: the other user plants, this one runs.
class TwoUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run a second user's part as nobody";
    // The directory all may write; beside it, one of this user's alone.
    std::filesystem::create_directory("shared");
    std::filesystem::create_directory("own");
    ASSERT_EQ(::chmod("shared", 0777), 0);
    // The other user may enter `own` and read mine.bin, but can neither write it nor add a file
    // beside it. A change there can only come from this process.
    ASSERT_EQ(::chmod("own", 0755), 0);
    WriteFileBytes("own/mine.bin", NumberedRecords(3));
    ASSERT_EQ(::chmod("own/mine.bin", 0644), 0);
    // The tests use bare file names, which now fall in the shared directory; this user's own files
    // are reached through "../own".
    std::filesystem::current_path("shared");
  }
  // As a member it is built before SetUp() runs, so both directories are made inside it.
  TempDir dir_;
};

TEST_F(TwoUsers, AnotherUsersLinkToMyFileIsRefusedAndItsJournalNeverApplied) {
  const std::string mine = std::filesystem::absolute("../own/mine.bin");
  ASSERT_EQ(AsOtherUser([&] {
              std::filesystem::create_symlink(mine, "Car1File.001");
              // With an old length of 0, this journal would empty the file the link leads to if it
              // were applied.
              WriteFileBytes("Car1File.001-journal", Journal(kLog, 0, 0, RecordBytes(11, 'B')));
              return true;
            }),
            0);
  // Each way of locking has to refuse the link at Open(), before anything is read or rolled back.
  for (const Locking locking : {Locking::kAlongside, Locking::kWhileOpen, Locking::kForEachUse}) {
    RecordFile file;
    try {
      file.Open("Car1File.001", kLog, locking);
      ADD_FAILURE() << "opened through another user's link";
    } catch (const FileError& error) {
      EXPECT_EQ(std::string(error.what()),
                "cannot open \"Car1File.001\": it is a symbolic link of another user's, which "
                "Odovant does not follow");
    }
  }
  EXPECT_EQ(ReadFileBytes(mine), NumberedRecords(3)) << "my file keeps every byte";
}

TEST_F(TwoUsers, AnotherUsersDanglingLinkMakesNoFileOfMine) {
  // The target does not exist. Creating the log through the link would make a file in a directory
  // where the other user cannot make one.
  const std::string outside = std::filesystem::absolute("../own/made-by-link.bin");
  ASSERT_EQ(AsOtherUser([&] {
              std::filesystem::create_symlink(outside, "Car3File.001");
              WriteFileBytes("Car3File.001-journal", Journal(kLog, 0, 0, {}));
              return true;
            }),
            0);
  RecordFile log;
  EXPECT_THROW(log.Open("Car3File.001", kLog, Locking::kWhileOpen), FileError);
  EXPECT_FALSE(std::filesystem::exists(outside));
  // Nor does the printer file follow it.
  ASSERT_EQ(AsOtherUser([&] {
              std::filesystem::create_symlink(outside, "Odovant.PRN");
              return true;
            }),
            0);
  FilePrinterSink printer("Odovant.PRN");
  try {
    // Line() may hold the text back until Flush(), so both calls stand in the try block and either
    // may throw.
    printer.Line("a line");
    printer.Flush();
    ADD_FAILURE() << "printed through another user's link";
  } catch (const FileError& error) {
    EXPECT_EQ(error.Op(), FileOp::kPrint);
    EXPECT_NE(error.Reason().find("symbolic link of another user's"), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(outside));
}

TEST_F(TwoUsers, AJournalOfAnotherUserIsNotAppliedToMyLog) {
  WriteFileBytes("Car1File.001", NumberedRecords(10));
  // Even a log that everyone may write is not enough: the journal's owner is what counts.
  ASSERT_EQ(::chmod("Car1File.001", 0666), 0);
  ASSERT_EQ(AsOtherUser([] {
              // Well formed, so only its owner speaks against it. Applied, it would cut ten
              // records to one and fill that one with 'B'.
              WriteFileBytes("Car1File.001-journal",
                             Journal(kLog, kLog, 0, RecordBytes(kLog, 'B')));
              return true;
            }),
            0);
  TakeFileNotes();
  RecordFile log;
  log.Open("Car1File.001", kLog, Locking::kAlongside);
  EXPECT_EQ(log.Count(), 10);
  EXPECT_EQ(ReadFileBytes("Car1File.001"), NumberedRecords(10));
  EXPECT_NE(NotesText().find("it is another user's file"), std::string::npos);
}

TEST(OwnLinks, AreFollowedAndFilesAreNeverCreatedThroughALink) {
  TempDir dir;
  std::filesystem::create_directory("elsewhere");
  WriteFileBytes("elsewhere/log", NumberedRecords(2));
  std::filesystem::create_symlink("elsewhere/log", "Car1File.001");
  {
    RecordFile log;
    log.Open("Car1File.001", kLog, Locking::kWhileOpen);
    // Append returns the number of the new record, 3 after the two already there.
    EXPECT_EQ(log.Append(RecordBytes(kLog, 3)), 3);
  }
  EXPECT_EQ(ReadFileBytes("elsewhere/log"), NumberedRecords(3));
  // Writing went through the link and did not put a plain file in its place.
  EXPECT_TRUE(std::filesystem::is_symlink("Car1File.001"));
  // My own dangling link: the file is made where it points, with O_EXCL.
  std::filesystem::create_symlink("elsewhere/sheet", "Veh1Stat.001");
  {
    RecordFile sheet;
    sheet.Open("Veh1Stat.001", VehicleSheet::kLength, Locking::kWhileOpen);
    sheet.Write(1, RecordBytes(VehicleSheet::kLength, 's'));
  }
  EXPECT_EQ(ReadFileBytes("elsewhere/sheet"), RecordBytes(VehicleSheet::kLength, 's'));
  // A journal is never written through a link, even my own.
  std::filesystem::create_symlink("elsewhere/journal", "Car1File.001-journal");
  TakeFileNotes();
  RecordFile log;
  log.Open("Car1File.001", kLog, Locking::kWhileOpen);
  // The link dangles, yet its name is taken, so no journal can be made and the log is opened for
  // reading only.
  EXPECT_TRUE(log.ReadOnly());
  EXPECT_THROW(log.Append(RecordBytes(kLog, 4)), FileError);
  EXPECT_FALSE(std::filesystem::exists("elsewhere/journal"));
  EXPECT_EQ(ReadFileBytes("elsewhere/log"), NumberedRecords(3));
}

// A reader beside a long import sees the records before it or after it,
// never a count in between; a killed import is rolled back by the next
// reader that finds nobody holding the log.
TEST(Readers, SeeOnlyCommittedRecordsBesideALongImport) {
  TempDir dir;
  WriteFileBytes("Car1File.001", NumberedRecords(5));
  constexpr int kRuns = 200;
  constexpr int kRunRecords = 50;
  // 5 + 200 * 50 = 10005. Apart from 5, this is the one count a reader may see.
  const long long after = 5 + kRuns * kRunRecords;
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "committed");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RecordFile log;
      log.Open("Car1File.001", kLog, Locking::kWhileOpen);
      auto* group = new RecordFile::WriteGroup(log);
      for (int run = 0; run < kRuns; ++run) {
        // Run 0 writes records 6 to 55 and run 199 writes 9956 to 10005, without a gap.
        const long long first = 6 + run * kRunRecords;
        log.WriteRun(first, RecordBytes(kLog * kRunRecords, static_cast<std::uint8_t>(run)));
        // Sent after the first run, so the parent starts looking when uncommitted records have
        // already been written.
        if (run == 0) (void)!::write(ready[1], "r", 1);
        // The 200 pauses stretch the import to at least a tenth of a second, which leaves the
        // parent time to look during it.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      if (killed) ::pause();  // killed by the parent with the group open
      group->Commit();
      delete group;
      _exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    // Waits for the first run. With the parent's own write end closed, a child that dies early
    // gives 0 here and not an endless wait.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    std::set<long long> seen;
    int looks = 0;
    for (;;) {
      int status = 0;
      // Asked before the look, not after it: when the child has ended, one more look still
      // follows. That look sees the committed count or, after a kill, does the rollback.
      const bool ended = ::waitpid(child, &status, WNOHANG) == child;
      RecordFile log;
      log.Open("Car1File.001", kLog, Locking::kAlongside);
      const long long count = log.Count();
      seen.insert(count);
      // With 5 records the last is filled with 5; after the commit it comes from run 199 and is
      // filled with 199.
      EXPECT_EQ(log.Read(count), RecordBytes(kLog, count == 5 ? 5 : kRuns - 1));
      ++looks;
      if (ended) break;
      // Signal 0 only tests that the process is there. The equality sends the kill once, after 200
      // looks, and the loop goes on until waitpid reports the end.
      if (killed && ::kill(child, 0) == 0 && looks == 200) {
        ::kill(child, SIGKILL);
      }
    }
    if (killed) {
      EXPECT_EQ(seen, std::set<long long>{5});
      EXPECT_EQ(ReadFileBytes("Car1File.001"), NumberedRecords(5)) << "rolled back by a reader";
      EXPECT_NE(NotesText().find("was rolled back"), std::string::npos);
    } else {
      // The count 5 comes from looks during the import, the other from the look after the child's
      // end.
      EXPECT_TRUE(seen.count(5) == 1 && seen.count(after) == 1) << looks << " looks";
      EXPECT_EQ(seen.size(), 2u) << "a count in between was seen";
      // Puts the five records back, as the killed round starts from the same log.
      WriteFileBytes("Car1File.001", NumberedRecords(5));
    }
  }
}

}  // namespace
}  // namespace odovant
