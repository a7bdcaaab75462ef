/*
 * Calls the failure handler directly with constructed file errors and checks the step it returns,
 * the notice on the screen and how many scripted lines it uses up. The recovery mode set in the
 * session decides how an error is treated.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "log/log_test_support.h"
#include "program/flow.h"

namespace odovant {
namespace {

using namespace testing;

TEST(LogRecovery, NewLogOnlyForTheEmptyLogsRecordZero) {
  TempDir dir;
  StepHarness h({"", ""});
  Session& s = h.session;
  s.colors = ColorSet::Color();
  s.recovery = Recovery::kNewLog;
  s.logFile.Open(LogFileName(1), MaintenanceRecord::kLength);

  // In this mode a failed read of record 0 of the vehicle's log means an empty log, so the entry
  // form continues with newLog set.
  EXPECT_EQ(Recover(s, FileError(LogFileName(1), FileOp::kReadRecordZero, "there is no record 0")),
            Step::kEntryFormNext);
  EXPECT_TRUE(s.newLog);
  EXPECT_EQ(h.backend.LinesLeft(), 2u) << "no notice for the empty log";

  // Any other failure while it is in force: a notice naming the file and
  // the reason, then the menu.
  s.newLog = false;
  // The flag was cleared beforehand, so the check after this call shows that Recover does not set
  // it again.
  EXPECT_EQ(Recover(s, FileError("Veh1stat.001", FileOp::kWrite, ENOSPC)), Step::kReturnPoint);
  EXPECT_FALSE(s.newLog);
  EXPECT_EQ(TextAt(h.con, 24, 1, 52), "Cannot write \"Veh1stat.001\": No space left on device");
  EXPECT_EQ(h.backend.LinesLeft(), 1u);
  // The same operation on another file: the file name has to match too.
  EXPECT_EQ(Recover(s, FileError("CARNAMES.001", FileOp::kReadRecordZero, "there is no record 0")),
            Step::kReturnPoint);
  EXPECT_FALSE(s.newLog);
}

TEST(LogRecovery, FileNotFoundHandlesFailuresFromOtherScreensTheSameWay) {
  TempDir dir;
  StepHarness h({"never read"});
  Session& s = h.session;
  s.colors = ColorSet::Monochrome();
  s.recovery = Recovery::kFileNotFound;
  // The mode decides the text, so even a print error gives the file-not-found notice.
  EXPECT_EQ(Recover(s, FileError("Odovant.PRN", FileOp::kPrint, EIO)), Step::kReturnPoint);
  EXPECT_EQ(TextAt(h.con, 5, 1, 32), "Error occurred.  File not found.");
  EXPECT_EQ(h.con.At(5, 1), (Cell{'E', 0, 7}));
  EXPECT_EQ(h.backend.SleptMilliseconds(), 1000);
  EXPECT_EQ(h.backend.Bells(), 1);
  EXPECT_EQ(h.backend.LinesLeft(), 1u) << "the pause reads no key";
}

}  // namespace
}  // namespace odovant
