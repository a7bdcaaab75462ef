/*
 * Checks that a run of records is stored whole or not at all, by comparing the file's bytes after
 * WriteRun with the expected ones. Both tests work in a temporary directory and give the records
 * of a run different fill values, so a misplaced one shows.
 */
#include <gtest/gtest.h>

#include "base/file_error.h"
#include "data/record_file.h"
#include "support/test_support.h"

namespace odovant {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

RecordBytes Records(std::size_t count, std::uint8_t first) {
  RecordBytes bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.insert(bytes.end(), 144, first + i);
  return bytes;
}

TEST(RecordFileRun, StoresWholeRecordsInOneCall) {
  TempDir dir;
  WriteFileBytes("log", Records(2, 1));
  RecordFile file;
  file.Open("log", 144);
  file.WriteRun(3, Records(3, 10));
  RecordBytes want = Records(2, 1);
  const RecordBytes added = Records(3, 10);
  want.insert(want.end(), added.begin(), added.end());
  EXPECT_EQ(ReadFileBytes("log"), want);
  EXPECT_EQ(file.Count(), 5);
  EXPECT_THROW(file.WriteRun(1, RecordBytes(100, 0)), FileError);  // not whole records
  EXPECT_EQ(ReadFileBytes("log"), want);
}

TEST(RecordFileRun, AFailedRunLeavesTheFileAsItWas) {
  TempDir dir;
  // A damaged log: one record and 60 bytes of a second, which the run's
  // first record overwrites before the disk fills.
  RecordBytes old = Records(1, 1);
  old.insert(old.end(), 60, 0xEE);
  WriteFileBytes("log", old);
  RecordFile file;
  file.Open("log", 144);
  ASSERT_EQ(file.Count(), 1);
  {
    // Ten records from byte 144 on would end at 1584, so the limit stops the run partway. Undoing
    // it takes both cutting the file to 204 bytes and putting the 60 old ones back.
    testing::FileSizeLimit limit(1000);
    ASSERT_TRUE(limit.Ok());
    EXPECT_THROW(file.WriteRun(2, Records(10, 20)), FileError);
  }
  EXPECT_EQ(ReadFileBytes("log"), old);
}

}  // namespace
}  // namespace odovant
