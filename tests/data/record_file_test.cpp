/*
 * Checks how fixed-length records are opened, counted, read and written in a file, how file names
 * are matched and how failures are reported. The tests work in a temporary directory, mostly by
 * writing raw bytes, opening them as records and comparing the results. In the failure cases a
 * size limit or file permissions make a write fail, and the file must then hold its former
 * contents. Record numbers start at 1.
 */
#include "data/record_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "base/file_error.h"
#include "data/records.h"
#include "support/test_support.h"

namespace odovant {
namespace {

using testing::FileSizeLimit;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

RecordBytes Filled(std::size_t n, std::uint8_t value) {
  return RecordBytes(n, value);
}

TEST(RecordFile, MissingFileIsCreatedEmpty) {
  TempDir dir;
  RecordFile file;
  file.Open("Car2File.001", 144);
  EXPECT_TRUE(std::filesystem::exists("Car2File.001"));
  EXPECT_EQ(file.Count(), 0);
  EXPECT_EQ(file.Read(1), Filled(144, 0));
  // Caught by hand, as the operation and the file name in the error are checked as well as its
  // type.
  try {
    file.Read(0);
    FAIL() << "record 0 must not exist";
  } catch (const FileError& error) {
    EXPECT_EQ(error.Op(), FileOp::kReadRecordZero);
    EXPECT_EQ(error.File(), "Car2File.001");
  }
}

TEST(RecordFile, CountRoundsToNearestAndShortRecordsReadWithZeros) {
  TempDir dir;
  struct Case {
    std::size_t length;
    long long count;
  };
  // The count is the length divided by 144, with halves rounded up: 72 bytes give 0.5 and count as
  // 1, 216 give 1.5 and count as 2, while 60 give 0.42 and count as 0.
  const Case cases[] = {{0, 0}, {60, 0}, {72, 1}, {100, 1}, {144, 1}, {200, 1}, {216, 2}, {250, 2}};
  for (const Case& c : cases) {
    WriteFileBytes("log.dat", Filled(c.length, 0xAB));
    RecordFile file;
    file.Open("log.dat", 144);
    EXPECT_EQ(file.Count(), c.count) << c.length << " bytes";
  }
  WriteFileBytes("log.dat", Filled(100, 0xAB));
  RecordFile file;
  file.Open("log.dat", 144);
  RecordBytes want = Filled(144, 0);
  std::fill(want.begin(), want.begin() + 100, 0xAB);
  EXPECT_EQ(file.Read(1), want);
  EXPECT_EQ(file.Read(7), Filled(144, 0));
}

TEST(RecordFile, WritingPastTheEndLeavesZeroRecordsBetween) {
  TempDir dir;
  RecordFile file;
  file.Open("CARNAMES.001", 33);
  // Record 3 starts at byte 2 * 33 = 66, so the two records before it come into being as zeros;
  // the name itself is filled with blanks to 33 bytes.
  file.Write(3, VehicleName::Encode("Ford"));
  file.Close();
  const auto bytes = ReadFileBytes("CARNAMES.001");
  ASSERT_EQ(bytes.size(), 99u);
  EXPECT_EQ(RecordBytes(bytes.begin(), bytes.begin() + 66), Filled(66, 0));
  EXPECT_EQ(std::string(bytes.begin() + 66, bytes.end()), "Ford" + std::string(29, ' '));
}

TEST(RecordFile, NamesMatchWithoutRegardToCase) {
  TempDir dir;
  {
    RecordFile chooser;
    chooser.Open("Veh2Stat.001", 304);
    chooser.Write(1, Filled(304, 7));
  }
  RecordFile sheet;
  sheet.Open("Veh2stat.001", 304);
  EXPECT_EQ(sheet.Read(1), Filled(304, 7));
  sheet.Write(1, Filled(304, 8));
  RecordFile again;
  again.Open("VEH2STAT.001", 304);
  EXPECT_EQ(again.Read(1), Filled(304, 8));

  WriteFileBytes("VEH3STAT.001", Filled(304, 9));
  RecordFile upper;
  upper.Open("Veh3Stat.001", 304);
  EXPECT_EQ(upper.Read(1), Filled(304, 9));
  // One file for each of the two names is expected, however they were spelled when opened.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(".")) ++entries;
  EXPECT_EQ(entries, 2) << "no second spelling of either name was created";

  // Several spellings: the exact one wins.
  WriteFileBytes("veh3stat.001", Filled(304, 1));
  EXPECT_EQ(ResolveFileName("veh3stat.001"), "veh3stat.001");
  EXPECT_EQ(ResolveFileName("VEH3STAT.001"), "VEH3STAT.001");
}

TEST(RecordFile, DeleteMatchesCaseAndFailsWhenMissing) {
  TempDir dir;
  WriteFileBytes("CAR1FILE.001", Filled(144, 1));
  DeleteFile("Car1File.001");
  EXPECT_FALSE(std::filesystem::exists("CAR1FILE.001"));
  try {
    DeleteFile("Car1File.001");
    FAIL() << "deleting a missing file must fail";
  } catch (const FileError& error) {
    EXPECT_EQ(error.Op(), FileOp::kDelete);
  }
}

TEST(RecordFile, FailedAppendLeavesTheFileAsItWas) {
  TempDir dir;
  WriteFileBytes("log.dat", Filled(144, 5));
  RecordFile file;
  file.Open("log.dat", 144);
  {
    FileSizeLimit limit(200);  // room for part of record 2 only
    // Record 2 needs bytes 144 to 287, of which 56 fit under the limit; none may remain
    // afterwards.
    EXPECT_THROW(file.Write(2, Filled(144, 6)), FileError);
  }
  EXPECT_EQ(ReadFileBytes("log.dat"), Filled(144, 5));
}

TEST(RecordFile, FailedRewriteOfAShortRecordPutsTheOldBytesBack) {
  TempDir dir;
  RecordBytes damaged = Filled(200, 8);  // a partial second record
  std::fill(damaged.begin(), damaged.begin() + 144, 5);
  WriteFileBytes("log.dat", damaged);
  RecordFile file;
  file.Open("log.dat", 144);
  {
    // Here the 56 bytes that fit lie over old ones, so cutting the file back to its former length
    // would not be enough: the 8s have to be restored.
    FileSizeLimit limit(200);
    EXPECT_THROW(file.Write(2, Filled(144, 6)), FileError);
  }
  EXPECT_EQ(ReadFileBytes("log.dat"), damaged);
}

TEST(RecordFile, ReadOnlyFileReadsButRefusesWrites) {
  TempDir dir;
  WriteFileBytes("log.dat", Filled(144, 5));
  std::filesystem::permissions("log.dat", std::filesystem::perms::owner_read);
  RecordFile file;
  file.Open("log.dat", 144);
  EXPECT_EQ(file.Read(1), Filled(144, 5));
  // Root passes over permission bits, so the refusal can only be tested as another user; the read
  // above is checked in either case.
  if (::geteuid() == 0) GTEST_SKIP() << "as root a read-only file is still writable";
  EXPECT_THROW(file.Write(1, Filled(144, 6)), FileError);
  EXPECT_EQ(ReadFileBytes("log.dat"), Filled(144, 5));
}

TEST(RecordFile, DirectoryOfTheNameCannotBeOpened) {
  TempDir dir;
  std::filesystem::create_directory("Car1File.001");
  RecordFile file;
  EXPECT_THROW(file.Open("Car1File.001", 144), FileError);
}

TEST(RecordFile, InvariantsAreAssertedInTheTestBuild) {
#ifdef NDEBUG
  // With NDEBUG assert expands to nothing and the death test could not see it fire, so such a
  // build fails here openly instead of leaving the check out unnoticed.
  FAIL() << "the test build must check the invariants it asserts (NDEBUG is defined)";
#else
  // A run of records cannot be a negative number of them.
  TempDir dir;
  RecordFile file;
  file.Open("Car1File.001", 144, Locking::kWhileOpen);
  EXPECT_DEATH(file.ReadRun(1, -1), "count >= 0");
#endif
}

}  // namespace
}  // namespace odovant
