#include "data/reminders.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "support/test_support.h"

namespace odovant {
namespace {

using namespace testing;
namespace fs = std::filesystem;

std::string FileText(const std::string& name) {
  const auto bytes = ReadFileBytes(name);
  return std::string(bytes.begin(), bytes.end());
}

// What each line means, what a line that does not read is reported as, and
// that such lines are written back as they were.
TEST(Reminders, ReadsEveryLineItCanAndKeepsTheRest) {
  const std::string text =
      "# a comment\n"
      "\n"
      "months 2 12\r\n"
      "odometer 2 2026-03-01 45900.5\n"
      "odometer 2 2026-13-01 46000\n"
      "months 2 0\n"
      "months 2\n"
      "odometer 6 2026-03-01 1\n"
      "odometer 2 2026-03-02 -4\n"
      "  months   3   6  \n"
      "months 2 24\n";
  Reminders reminders = Reminders::FromText(text, "Odovant.due");
  EXPECT_EQ(reminders.Months(2), 24) << "the last line of a vehicle counts";
  EXPECT_EQ(reminders.Months(3), 6);
  EXPECT_EQ(reminders.Months(1), std::nullopt);
  const auto readings = reminders.Readings(2);
  ASSERT_EQ(readings.size(), 1u);
  EXPECT_EQ(readings[0].date, (ReadingDate{2026, 3, 1}));
  EXPECT_EQ(readings[0].miles, 45900.5f);
  const std::vector<std::string> lines = {
      "Odovant.due:5:", "Odovant.due:6:", "Odovant.due:7:", "Odovant.due:8:", "Odovant.due:9:"};
  ASSERT_EQ(reminders.Problems().size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(reminders.Problems()[i].rfind(lines[i] + " ", 0), 0u) << reminders.Problems()[i];
  }
  EXPECT_NE(reminders.Problems()[0].find("'2026-13-01'"), std::string::npos);

  // Setting the months rewrites the vehicle's first months line and drops
  // its others; every other line stays as it was (the CR of a CRLF line
  // aside).
  reminders.SetMonths(2, 6);
  reminders.AddReading(3, {{2026, 4, 1}, 1000});
  EXPECT_EQ(reminders.Text(),
            "# a comment\n"
            "\n"
            "months 2 6\n"
            "odometer 2 2026-03-01 45900.5\n"
            "odometer 2 2026-13-01 46000\n"
            "months 2 0\n"
            "months 2\n"
            "odometer 6 2026-03-01 1\n"
            "odometer 2 2026-03-02 -4\n"
            "  months   3   6  \n"
            "odometer 3 2026-04-01 1000\n");
  reminders.RemoveVehicle(2);
  reminders.SetMonths(3, std::nullopt);
  EXPECT_EQ(reminders.Text(),
            "# a comment\n"
            "\n"
            "odometer 2 2026-13-01 46000\n"
            "months 2 0\n"
            "months 2\n"
            "odometer 6 2026-03-01 1\n"
            "odometer 2 2026-03-02 -4\n"
            "odometer 3 2026-04-01 1000\n");
  EXPECT_EQ(Reminders::FromText(reminders.Text(), "x").Readings(3).size(), 1u);
}

TEST(Reminders, WrittenWholeOrNotAtAll) {
  TempDir dir;
  // No file, nothing to change: nothing is made.
  UpdateReminders([](Reminders& r) { r.RemoveVehicle(1); });
  EXPECT_FALSE(fs::exists(kRemindersFileName));
  // A new file starts with a comment saying what the lines are.
  UpdateReminders([](Reminders& r) { r.SetMonths(1, 12); });
  const std::string first = FileText(kRemindersFileName);
  EXPECT_EQ(first.rfind("# ", 0), 0u);
  EXPECT_EQ(Reminders::Read().Months(1), 12);
  // Found by any spelling, written back under its own.
  fs::rename(kRemindersFileName, "ODOVANT.DUE");
  UpdateReminders([](Reminders& r) { r.SetMonths(1, 6); });
  EXPECT_FALSE(fs::exists(kRemindersFileName));
  EXPECT_EQ(Reminders::Read().Months(1), 6);
  fs::rename("ODOVANT.DUE", kRemindersFileName);

  // A write cut short (a file size limit: EFBIG) leaves the old file as it
  // was and no temporary file.
  const std::string before = FileText(kRemindersFileName);
  {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = before.size() + 4;
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW(UpdateReminders([](Reminders& r) {
                   r.AddReading(1, {{2026, 1, 1}, 45000});
                 }),
                 FileError);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
  }
  EXPECT_EQ(FileText(kRemindersFileName), before);
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);

  // A file that cannot be read (a directory stands in its place) is not
  // replaced: FileError, and nothing left behind.
  fs::remove(kRemindersFileName);
  fs::create_directory(kRemindersFileName);
  fs::create_directory(std::string(kRemindersFileName) + "/inside");
  EXPECT_THROW(UpdateReminders([](Reminders& r) { r.SetMonths(1, 3); }), FileError);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{kRemindersFileName});
}

}  // namespace
}  // namespace odovant
