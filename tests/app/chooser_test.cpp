/*
 * Drives the whole program with scripted answers and checks how it asks for a vehicle: what the
 * window shows, which answers it takes and which files exist afterwards. Each test first makes a
 * temporary directory and writes the colour settings there, since the runs leave their files in
 * the current directory. In the scripts the first answer is empty, the second is the menu choice
 * and the next ones go to the screen it opens, so snapshot and bell index 2 belong to the first
 * vehicle prompt.
 */
#include "app/chooser.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <filesystem>

#include "data/records.h"
#include "program/flow.h"
#include "support/test_support.h"
#include "support/vehicle_files.h"

namespace odovant {
namespace {

using namespace odovant::testing;

void NameVehicles() {
  WriteName(2, "Blue pickup");
  WriteName(5, "Station wagon");
}

TEST(Chooser, DrawnOverTheMenuWithNamesAtTheirColumns) {
  TempDir dir;
  WriteColorSettings();
  NameVehicles();
  const ProgramRun run = RunProgram({"", "2"});
  const Screen* c = run.FindSnapshot("WHICH VEHICLE?");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(TextAt(*c, 7, 10, 26), "1. Enter maintenance data.") << "the menu stays around it";
  EXPECT_EQ(c->At(12, 35).glyph, 201);
  EXPECT_EQ(c->At(23, 75).glyph, 188);
  EXPECT_EQ(c->At(13, 76).glyph, 219);
  EXPECT_EQ(TextAt(*c, 13, 36, 37), "             WHICH VEHICLE?          ");
  EXPECT_EQ(c->At(13, 36).bg, 4);
  // The blank bars erase the menu's frame and shadow inside the window.
  for (int col = 36; col <= 48; ++col) {
    ASSERT_EQ(c->At(14, col).glyph, 219) << col;
    ASSERT_EQ(c->At(14, col).fg, 1) << col;
  }
  EXPECT_EQ(c->At(15, 36).fg, 1) << "left of the first label";
  EXPECT_EQ(c->At(15, 46).glyph, 0) << "the menu's shadow under the name is gone";
  EXPECT_EQ(TextAt(*c, 15, 37, 3), "1. ");
  EXPECT_EQ(TextAt(*c, 16, 36, 4 + 11), " 2. Blue pickup");
  EXPECT_EQ(TextAt(*c, 17, 36, 4), " 3. ");
  EXPECT_EQ(TextAt(*c, 18, 37, 3), "4. ");
  EXPECT_EQ(TextAt(*c, 19, 37, 16), "5. Station wagon");
  EXPECT_EQ(c->At(15, 40).glyph, 0) << "an unwritten name shows its zero bytes as blanks";
  EXPECT_EQ(TextAt(*c, 21, 37, 14), "Choice number:");
  EXPECT_EQ(c->At(21, 51).glyph, 219);
  EXPECT_EQ(c->At(21, 51).fg, 23);
  // The label fills columns 37 to 50, so the answer starts at 51.
  EXPECT_EQ(c->CursorCol(), 51);
}

TEST(Chooser, DeletionChoiceDrawsOnAClearedScreen) {
  TempDir dir;
  WriteColorSettings();
  const ProgramRun run = RunProgram({"", "4"});
  const Screen* c = run.FindSnapshot("WHICH VEHICLE?");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->RowText(7).find("Enter maintenance"), std::string::npos);
  EXPECT_EQ(c->At(4, 8).glyph, ' ');
}

TEST(Chooser, EmptyOrUnknownVehicleRingsAndAsksAgain) {
  TempDir dir;
  WriteColorSettings();
  const ProgramRun run = RunProgram({"", "2", "", "6", "0", "2.5", "car", "-1"});
  const auto& shots = run.Snapshots();
  const auto& bells = run.backend->BellsBeforeInput();
  ASSERT_EQ(shots.size(), 9u);  // ... and the chooser once more after "-1"
  // Six answers are refused from input 2 on, so each prompt from input 3 follows one bell. 2.5 is
  // refused and not cut down to 2.
  for (std::size_t i = 3; i < shots.size(); ++i) {
    EXPECT_EQ(TextAt(shots[i], 13, 36, 37), "             WHICH VEHICLE?          ");
    EXPECT_EQ(bells[i], 1) << "input " << i;
  }
  for (const char* name : {"Car6File.001", "Car0File.001", "Car2File.001"}) {
    EXPECT_FALSE(std::filesystem::exists(name)) << name;
  }
}

TEST(Chooser, NumericValueOfTheAnswerChoosesTheVehicle) {
  for (const char* answer : {"2", " 2", "2.0", "2abc", "2 "}) {
    // A fresh directory for each answer, or the files made for the first would satisfy the checks
    // for the later ones.
    TempDir dir;
    WriteColorSettings();
    RunProgram({"", "2", answer});
    EXPECT_TRUE(std::filesystem::exists("Car2File.001")) << "\"" << answer << "\"";
    EXPECT_TRUE(std::filesystem::exists("Veh2Stat.001")) << "\"" << answer << "\"";
    EXPECT_EQ(std::filesystem::file_size("Car2File.001"), 0u);
  }
  struct LeadingCase {
    const char* answer;
    float value;
  };
  // An exponent may be marked by e, E or d and counts only with digits after it: 5d-1 is 0.5,
  // while 4e and 3e+x keep just their 4 and 3. Text that does not start with a number gives 0.
  const LeadingCase cases[] = {
      {"  3x", 3.0f}, {"x3", 0.0f},   {"1 2", 12.0f},  // blanks are ignored
      {"2E1", 20.0f}, {"5d-1", 0.5f}, {"4e", 4.0f},   {"3e+x", 3.0f},
      {".5e1", 5.0f}, {"e2", 0.0f},   {"-.e1", 0.0f}, {"", 0.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(LeadingNumber(c.answer), c.value) << c.answer;
}

TEST(Chooser, SheetChoiceTakesOnlyTheExactDigits) {
  TempDir dir;
  WriteColorSettings();
  const ProgramRun run = RunProgram({"", "6", " 1", "01", "1.0", "6", "3"});
  const auto& bells = run.backend->BellsBeforeInput();
  ASSERT_GE(bells.size(), 7u);
  // Inputs 2 to 5 are refused. The log choice takes " 2" and "2.0" by value, but here the text
  // itself has to be the digit.
  for (std::size_t i = 3; i <= 6; ++i) EXPECT_EQ(bells[i], 1) << "input " << i;
  EXPECT_FALSE(std::filesystem::exists("Car3File.001")) << "choice 6 opens no log";
}

TEST(Chooser, FileThatCannotBeOpenedIsReported) {
  TempDir dir;
  WriteColorSettings();
  // A directory under the log's name makes opening it as a file fail.
  std::filesystem::create_directory("Car1File.001");
  const ProgramRun run = RunProgram({"", "1", "1", "", "7"});
  const Screen* notice = run.FindSnapshot("Car1File.001");
  ASSERT_NE(notice, nullptr);
  EXPECT_NE(notice->RowText(24).find("Car1File.001"), std::string::npos);
  EXPECT_EQ(TextAt(*notice, 25, 1, 26), "Press ENTER to continue...");
  EXPECT_NE(TextAt(run.Final(), 17, 14, 16).find("Thanks"), std::string::npos)
      << "back at the menu after ENTER";
}

// The screens hand control back through the loop; a long back-and-forth must
// not need more stack. Run it on a thread with a small stack.
void* RunManyRounds(void* status) {
  std::vector<std::string> lines = {""};
  for (int i = 0; i < 5000; ++i) {
    lines.push_back("3");  // name set-up ...
    lines.push_back("");   // ... left at once; back to the menu
  }
  lines.push_back("7");
  *static_cast<int*>(status) = RunProgram(lines).status;
  return nullptr;
}

TEST(Flow, BackAndForthDoesNotGrowTheStack) {
  TempDir dir;
  WriteColorSettings();
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 1 MiB over 5000 rounds is about 200 bytes a round, so screens that called each other instead
  // of returning would soon run out of it.
  pthread_attr_setstacksize(&attr, 1 << 20);
  pthread_t thread;
  int status = -1;
  ASSERT_EQ(pthread_create(&thread, &attr, RunManyRounds, &status), 0);
  // The thread writes to status, a local of this test, so the join has to come before it is read
  // or goes out of scope.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace odovant
