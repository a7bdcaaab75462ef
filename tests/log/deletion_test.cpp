/*
 * Drives the whole program with scripted answers and checks what deleting a vehicle does to the
 * screens and to the files on disk. Each case starts in a new temporary directory, writes its
 * settings, names and data files, runs a script, then reads back the captured screens and the
 * files. Screens are looked up by input order, so an extra or missing prompt shifts the indices
 * after it; tests that index far ahead assert the number of snapshots first. The last part covers
 * the reminders text file, which a deletion also edits.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/reminders.h"
#include "log/log_test_support.h"

namespace odovant {
namespace {

using namespace testing;

namespace fs = std::filesystem;

// Inputs before the deletion's own: title, menu, chooser.
constexpr std::size_t kFirst = 3;
const std::string kQuestion = "are about to be destroyed.  Do you wish to continue (y/n)";

// Records are 33 bytes with no separator and slots count from 1, so slot 3 is bytes 66 to 98. The
// names file must hold at least 33 * slot bytes, or the iterators run past its end.
std::string NameRecord(int slot) {
  const auto bytes = ReadFileBytes(kNamesFileName);
  return std::string(bytes.begin() + 33 * (slot - 1), bytes.begin() + 33 * slot);
}

TEST(Deletion, YesRemovesBothFilesAndMarksTheSlotFree) {
  for (const std::string answer : {"y", "Y", "yes"}) {
    TempDir dir;
    WriteColorSettings();
    WriteNames({"Van", "Sedan", "Family Car"});
    WriteNumberedLog(3, 5);
    WriteSheet(3, 3000, 0);
    // After the chooser the script answers the question and then the menu once more, so the run
    // stops at a second chooser: title, menu, chooser, question, menu, chooser make kFirst + 3 = 6
    // snapshots.
    const auto run = RunProgram(Script({"4", "3", answer, "4"}));
    const auto& snaps = run.Snapshots();
    ASSERT_EQ(snaps.size(), kFirst + 3) << answer;

    const Screen& question = snaps[kFirst];
    EXPECT_EQ(RowText(question, 1), std::string(80, ' '));
    // The lead-in takes 32 columns and the padded name 33, which gives the width of 65 and puts
    // the name's first letter at column 33.
    EXPECT_EQ(TextAt(question, 2, 1, 65),
              "  The records filed on disk for " + Stored("Family Car"));
    EXPECT_EQ(TextAt(question, 3, 1, 57), kQuestion);
    // The question is 57 characters long and starts at column 1, so typing begins right behind it
    // at column 58.
    EXPECT_EQ(question.CursorRow(), 3);
    EXPECT_EQ(question.CursorCol(), 58);
    EXPECT_EQ(question.At(2, 1), (Cell{' ', 0, 4}));
    EXPECT_EQ(question.At(2, 3), (Cell{'T', 0, 4}));
    EXPECT_EQ(question.At(2, 33), (Cell{'F', 0, 4}));
    EXPECT_EQ(question.At(3, 1), (Cell{'a', 0, 4}));

    EXPECT_FALSE(fs::exists("Car3File.001")) << answer;
    EXPECT_FALSE(fs::exists("Veh3Stat.001")) << answer;
    // The new name is padded with spaces to the full 33 bytes (23 + 10). A shorter write would
    // leave the tail of the old name or move the records behind it.
    EXPECT_EQ(NameRecord(3), "undesignated vehicle #3" + std::string(10, ' '));
    EXPECT_EQ(NameRecord(2), Stored("Sedan"));
    EXPECT_EQ(run.backend->SleptMilliseconds(), 0) << "no error pause";

    // Back at the menu; the chooser (on a cleared screen) lists the new name.
    EXPECT_TRUE(ScreenHas(snaps[kFirst + 1], "FUNCTION CHOICE"));
    const Screen& chooser = snaps[kFirst + 2];
    EXPECT_EQ(TextAt(chooser, 17, 36, 37), " 3. undesignated vehicle #3          ");
    EXPECT_FALSE(ScreenHas(chooser, "FUNCTION CHOICE"));
  }
}

TEST(Deletion, OtherAnswersChangeNothing) {
  // Just the spellings of the test above confirm. An empty answer counts as no, and so does "YES",
  // since the match on the whole word is case-sensitive.
  for (const std::string answer : {"n", "N", "no", "", "YES", "No", "delete"}) {
    TempDir dir;
    WriteColorSettings();
    WriteNames({"Van", "Sedan"});
    WriteNumberedLog(2, 3);
    WriteSheet(2, 3000, 0);
    const auto names = ReadFileBytes(kNamesFileName);
    const auto log = ReadFileBytes(LogFileName(2));
    const auto sheet = ReadFileBytes(SheetFileName(2));
    const auto run = RunProgram(Script({"4", "2", answer}));
    EXPECT_EQ(ReadFileBytes(kNamesFileName), names) << answer;
    EXPECT_EQ(ReadFileBytes(LogFileName(2)), log) << answer;
    EXPECT_EQ(ReadFileBytes(SheetFileName(2)), sheet) << answer;
    ASSERT_EQ(run.Snapshots().size(), kFirst + 2) << answer;
    EXPECT_TRUE(ScreenHas(run.Snapshots().back(), "FUNCTION CHOICE")) << answer;
  }
}

TEST(Deletion, ReplacementNameTakesTheNumberAsTyped) {
  TempDir dir;
  WriteColorSettings();
  WriteNames({"Van", "Sedan", "Family Car"});
  // Vehicle 2 never had data: the chooser's two empty files go without a
  // message. The number typed as 02 stays 02 in the name.
  RunProgram(Script({"4", "02", "y"}));
  EXPECT_FALSE(fs::exists("Car2File.001"));
  EXPECT_FALSE(fs::exists("Veh2Stat.001"));
  EXPECT_EQ(NameRecord(2), "undesignated vehicle #02" + std::string(9, ' '));
  EXPECT_EQ(NameRecord(3), Stored("Family Car"));
}

TEST(Deletion, AfterADeletionTheVehicleHasNoData) {
  TempDir dir;
  WriteColorSettings();
  // The first three names are empty so that the wagon lands in slot 4. It has a log but no sheet,
  // so the deletion also has to cope with a vehicle whose sheet was not written by the test.
  WriteNames({"", "", "", "Old Wagon"});
  WriteNumberedLog(4, 2);
  // After the deletion, "2" at the menu and "4" at the chooser visit the same vehicle again; the
  // final empty answer leaves the notice, which is snapshot kFirst + 3.
  const auto run = RunProgram(Script({"4", "4", "y", "2", "4", ""}));
  const auto& snaps = run.Snapshots();
  ASSERT_EQ(snaps.size(), kFirst + 5);
  const Screen& notice = snaps[kFirst + 3];
  EXPECT_EQ(
      TextAt(notice, 6, 4, 55),
      "  No data entered for " + std::string("undesignated vehicle #4") + std::string(10, ' '));
  // Both files exist again but are empty: choosing the vehicle makes them anew, and no old record
  // comes back.
  EXPECT_EQ(fs::file_size("Car4File.001"), 0u);
  EXPECT_EQ(fs::file_size("Veh4Stat.001"), 0u);
}

TEST(Deletion, LogThatCannotBeRemovedShowsTheErrorAndKeepsTheSheet) {
  for (const bool monochrome : {false, true}) {
    TempDir dir;
    monochrome ? WriteMonochromeSettings() : WriteColorSettings();
    WriteNames({"Van", "Sedan", "Family Car"});
    WriteNumberedLog(3, 5);
    WriteSheet(3, 3000, 0);
    // While the confirmation waits, the log is replaced by a directory that
    // holds a file: unlink then fails (EISDIR), for root as for anyone.
    const auto backend = RunHooked(Script({"4", "3", "y", "7"}), [](const Screen& screen) {
      // The row test limits the swap to the confirmation screen, when the chooser has already
      // dealt with the file. On a second pass fs::remove would throw, because the directory is no
      // longer empty.
      if (screen.RowText(3).rfind("are about to be destroyed.", 0) == 0) {
        fs::remove("Car3File.001");
        fs::create_directory("Car3File.001");
        // The file inside matters: std::remove can delete an empty directory on POSIX, and then no
        // error would appear. The temporary stream closes at the end of this statement.
        std::ofstream("Car3File.001/keep") << "x";
      }
    });
    ASSERT_EQ(backend->PauseScreens().size(), 1u);
    EXPECT_EQ(backend->SleptMilliseconds(), 1000);
    const Screen& error = backend->PauseScreens()[0];
    EXPECT_EQ(TextAt(error, 5, 1, 33), "Error occurred.  File not found. ");
    const Cell expected = monochrome ? Cell{'E', 0, 7} : Cell{'E', 16, 4};
    EXPECT_EQ(error.At(5, 1), expected);
    // Column 32 is the message's closing full stop, so this checks that the error colours reach
    // the end of the text.
    EXPECT_EQ(error.At(5, 32).fg, expected.fg);
    EXPECT_EQ(error.At(5, 32).bg, expected.bg);

    EXPECT_EQ(NameRecord(3), "undesignated vehicle #3" + std::string(10, ' '))
        << "the name is replaced before the files go";
    EXPECT_TRUE(fs::exists("Veh3Stat.001")) << "the sheet is not tried after the log failed";
    EXPECT_TRUE(fs::is_directory("Car3File.001"));
    const auto& snaps = backend->Snapshots();
    // The failed deletion returns to the menu, where "7" is the last input taken; no further
    // screen waits for an answer.
    ASSERT_EQ(snaps.size(), kFirst + 2);
    EXPECT_TRUE(ScreenHas(snaps.back(), "FUNCTION CHOICE"));
    EXPECT_EQ(backend->BellsBeforeInput().back(), 2) << "the error's bell and the menu's";
  }
}

}  // namespace
}  // namespace odovant

namespace odovant {
namespace {

using namespace testing;

std::string FileText(const std::string& name) {
  const auto bytes = ReadFileBytes(name);
  return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& name, const std::string& text) {
  WriteFileBytes(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The vehicle's months and odometer readings go with its files; the other
// vehicles' lines, the comments and a line that does not read stay as they
// were. A "no" leaves the file alone, and without the file nothing is made.
TEST(Deletion, RemovesTheVehiclesRemindersAndOnlyThem) {
  const std::string before =
      "# mine\n"
      "months 3 12\n"
      "odometer 2 2026-01-01 12000\n"
      "odometer 3 2026-02-01 45900\n"
      "odometr 3 typo\n"
      "months 2 6\n";
  {
    TempDir dir;
    WriteColorSettings();
    WriteNames({"Van", "Sedan", "Family Car"});
    WriteNumberedLog(3, 2);
    WriteText(kRemindersFileName, before);
    // One run refuses and then confirms, so the second round must still find the vehicle and its
    // reminders in place after the "no".
    RunProgram(Script({"4", "3", "n", "4", "3", "y"}));
    EXPECT_FALSE(fs::exists("Car3File.001"));
    // Both readable lines for vehicle 3 are gone and the rest keep their order. The misspelt line
    // also carries a 3, but its keyword is not recognised, so it is not taken for a reminder.
    EXPECT_EQ(FileText(kRemindersFileName),
              "# mine\n"
              "odometer 2 2026-01-01 12000\n"
              "odometr 3 typo\n"
              "months 2 6\n");
  }
  {
    TempDir dir;
    WriteColorSettings();
    WriteNames({"Van", "Sedan", "Family Car"});
    WriteNumberedLog(3, 2);
    RunProgram(Script({"4", "3", "y"}));
    EXPECT_FALSE(fs::exists("Car3File.001"));
    EXPECT_FALSE(fs::exists(kRemindersFileName));
    // No name containing ".tmp" may be left in the working directory once the run is over.
    for (const auto& entry : fs::directory_iterator(".")) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace odovant
