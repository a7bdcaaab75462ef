#include <gtest/gtest.h>

#include <filesystem>

#include "data/records.h"
#include "program/flow.h"
#include "support/test_support.h"

namespace odovant {
namespace {

using namespace odovant::testing;

const Screen& MenuOf(const ProgramRun& run) {
  const Screen* menu = run.FindSnapshot("FUNCTION CHOICE");
  EXPECT_NE(menu, nullptr);
  return *menu;
}

TEST(MainMenu, DrawnWithBoxShadowTitleBarAndMarker) {
  TempDir dir;
  WriteColorSettings();
  const ProgramRun run = RunProgram({"", "7"});
  const Screen& m = MenuOf(run);
  // Frame corners, edges and the shadow.
  EXPECT_EQ(m.At(4, 8).glyph, 201);
  EXPECT_EQ(m.At(4, 45).glyph, 187);
  EXPECT_EQ(m.At(16, 8).glyph, 200);
  EXPECT_EQ(m.At(16, 45).glyph, 188);
  for (int col = 9; col <= 44; ++col) {
    ASSERT_EQ(m.At(4, col).glyph, 205) << col;
    ASSERT_EQ(m.At(16, col).glyph, 205) << col;
  }
  for (int row = 5; row <= 15; ++row) {
    ASSERT_EQ(m.At(row, 8).glyph, 186) << row;
    ASSERT_EQ(m.At(row, 45).glyph, 186) << row;
  }
  for (int row = 5; row <= 17; ++row) {
    ASSERT_EQ(m.At(row, 46).glyph, 219) << row;
    ASSERT_EQ(m.At(row, 46).fg, 0) << row;
  }
  // The shadow row runs from column 10 to 45; "  (D) for DOCS" covers 14 to 27.
  for (int col = 10; col <= 45; ++col) {
    if (col < 14 || col > 27) {
      ASSERT_EQ(m.At(17, col).glyph, 219) << col;
    }
  }
  EXPECT_EQ(m.At(17, 9).glyph, ' ');
  EXPECT_EQ(m.At(4, 8).fg, 7);
  EXPECT_EQ(m.At(4, 8).bg, 1);
  // Title bar: 7 on red.
  EXPECT_EQ(TextAt(m, 5, 10, 34), "         FUNCTION CHOICE          ");
  EXPECT_EQ(m.At(5, 10).fg, 7);
  EXPECT_EQ(m.At(5, 10).bg, 4);
  EXPECT_EQ(m.At(5, 44).bg, 1);
  // The choices.
  const char* lines[] = {
      "1. Enter maintenance data.", "2. See maintenance records.", "3. Set up name file.",
      "4. Delete vehicle.",         "5. Correct existing record.", "6. Enter/view veh. stats.",
      "7. Return to DOS."};
  for (int i = 0; i < 7; ++i) {
    const std::string text = lines[i];
    EXPECT_EQ(TextAt(m, 7 + i, 10, static_cast<int>(text.size())), text);
  }
  // "(D) for DOCS" red on the black shadow.
  EXPECT_EQ(TextAt(m, 17, 14, 14), "  (D) for DOCS");
  EXPECT_EQ(m.At(17, 16).fg, 4);
  EXPECT_EQ(m.At(17, 16).bg, 0);
  // Prompt and the blinking marker where the answer goes.
  EXPECT_EQ(TextAt(m, 15, 10, 14), "Choice number:");
  EXPECT_EQ(m.At(15, 24).glyph, 219);
  EXPECT_EQ(m.At(15, 24).fg, 23);
  EXPECT_EQ(m.At(15, 24).bg, 1);
  EXPECT_EQ(m.CursorRow(), 15);
  EXPECT_EQ(m.CursorCol(), 24);
  EXPECT_EQ(m.Border(), 1);
}

TEST(MainMenu, MonochromeAndAllZeroColourSets) {
  {
    TempDir dir;
    WriteMonochromeSettings();
    const ProgramRun run = RunProgram({"", "7"});
    const Screen& m = MenuOf(run);
    EXPECT_EQ(m.At(5, 20).fg, 7);
    EXPECT_EQ(m.At(5, 20).bg, 0);
    EXPECT_EQ(m.At(17, 16).fg, 7);
    EXPECT_EQ(m.At(17, 16).bg, 0);
    EXPECT_EQ(m.At(15, 24).fg, 7) << "steady marker";
    EXPECT_EQ(m.At(10, 10).bg, 0);
  }
  {
    TempDir dir;
    WriteFileBytes(kSettingsFileName, RecordBytes{1, 0, 0, 0, 23, 0, 20, 0, 16, 0});
    // HiliteColor 0 asks again; an unlisted answer keeps the values read.
    const ProgramRun run = RunProgram({"?", "", "7"});
    const Screen& m = MenuOf(run);
    EXPECT_EQ(m.At(5, 20).bg, 0) << "HiliteColor 0 is not above 4: no monochrome pair";
    EXPECT_EQ(m.At(17, 16).fg, 0);
    EXPECT_EQ(m.At(10, 10).bg, 1);
  }
}

TEST(MainMenu, EmptyAnswerRingsAndAsksAgainWithoutRedrawing) {
  TempDir dir;
  WriteColorSettings();
  const ProgramRun run = RunProgram({"", "", "", "7"});
  const auto& bells = run.backend->BellsBeforeInput();
  ASSERT_EQ(bells.size(), 4u);  // title, menu, menu again, menu again
  EXPECT_EQ(bells[1], 1) << "the menu rings once when drawn";
  EXPECT_EQ(bells[2], 1) << "an empty answer rings once";
  EXPECT_EQ(bells[3], 1);
  EXPECT_EQ(run.Snapshots()[2].At(15, 24).glyph, 219) << "the marker stays";
  EXPECT_EQ(run.Snapshots()[2].Cells(), run.Snapshots()[1].Cells());
}

TEST(MainMenu, FarewellLineAndEnd) {
  TempDir dir;
  WriteColorSettings();
  const ProgramRun run = RunProgram({"", "7", "never read"});
  const Screen& f = run.Final();
  EXPECT_EQ(TextAt(f, 17, 14, 25), "Thanks for using  ODOVANT");
  EXPECT_EQ(f.At(17, 14).fg, 4);
  EXPECT_EQ(f.At(17, 14).bg, 0);
  EXPECT_EQ(f.At(17, 31).fg, 20) << "the name blinks red";
  EXPECT_EQ(f.At(17, 31).bg, 0);
  EXPECT_EQ(f.At(17, 38).glyph, 'T');
  EXPECT_EQ(f.CursorRow(), 18);
  EXPECT_EQ(f.CursorCol(), 1);
  EXPECT_EQ(TextAt(f, 7, 10, 26), "1. Enter maintenance data.") << "the screen is not cleared";
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.backend->LinesLeft(), 1u);

  TempDir mono;
  WriteMonochromeSettings();
  const ProgramRun monoRun = RunProgram({"", "7"});
  const Screen& m = monoRun.Final();
  EXPECT_EQ(m.At(17, 14).fg, 7) << "\"Thanks for using \" has no monochrome pair: HiliteColor 7";
  EXPECT_EQ(m.At(17, 31).fg, 7);
  EXPECT_EQ(m.At(17, 31).bg, 0);
}

TEST(MainMenu, DispatchOfEveryAnswer) {
  struct Case {
    const char* answer;
    const char* shows;  // a text that the next screen shows
  };
  const Case cases[] = {
      {"1", "WHICH VEHICLE?"},
      {"2", "WHICH VEHICLE?"},
      {"4", "WHICH VEHICLE?"},
      {"5", "WHICH VEHICLE?"},
      {"6", "WHICH VEHICLE?"},
      {"x", "WHICH VEHICLE?"},
      {" 1", "WHICH VEHICLE?"},
      {"DOCS", "WHICH VEHICLE?"},
      {"d", "Press ENTER for Odovant DOCS..."},
      {"D", "Press ENTER for Odovant DOCS..."},
      {"3", "SYSTEM SETUP"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteColorSettings();
    const ProgramRun run = RunProgram({"", c.answer});
    EXPECT_NE(run.FindSnapshot(c.shows), nullptr) << "answer \"" << c.answer << "\"";
  }
}

TEST(MainMenu, NamesFileThatCannotBeOpenedEndsWithNotice) {
  TempDir dir;
  WriteColorSettings();
  std::filesystem::create_directory("CARNAMES.001");
  const ProgramRun run = RunProgram({"", ""});
  const Screen* notice = run.FindSnapshot("CARNAMES.001");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(TextAt(*notice, 25, 1, 26), "Press ENTER to continue...");
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.FindSnapshot("FUNCTION CHOICE"), nullptr);
  EXPECT_TRUE(std::filesystem::is_directory("CARNAMES.001")) << "nothing was changed";
}

}  // namespace
}  // namespace odovant
