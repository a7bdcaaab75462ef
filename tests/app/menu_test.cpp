#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

// The menu's frame with its shadow: rows 4 to 17, columns 8 to 46.
constexpr Region kMenuBox{4, 8, 17, 46};

TEST(MainMenu, DrawnWithBoxShadowTitleBarAndMarker) {
  TempDir dir;
  WriteColorSettings();
  const ProgramRun run = RunProgram({"", "7"});
  const Screen& m = MenuOf(run);
  // The frame, the black shadow one column right and one row below it (the
  // shadow row running from column 10, "  (D) for DOCS" over it at 14 to 27),
  // the title bar, the choices, and the marker where the answer goes.
  EXPECT_EQ(Picture(m, kMenuBox),
            "╔════════════════════════════════════╗ \n"
            "║          FUNCTION CHOICE           ║█\n"
            "║                                    ║█\n"
            "║ 1. Enter maintenance data.         ║█\n"
            "║ 2. See maintenance records.        ║█\n"
            "║ 3. Set up name file.               ║█\n"
            "║ 4. Delete vehicle.                 ║█\n"
            "║ 5. Correct existing record.        ║█\n"
            "║ 6. Enter/view veh. stats.          ║█\n"
            "║ 7. Return to DOS.                  ║█\n"
            "║                                    ║█\n"
            "║ Choice number:█                    ║█\n"
            "╚════════════════════════════════════╝█\n"
            "  ████  (D) for DOCS███████████████████\n");
  // Light grey on blue, the title bar light grey on red, "(D) for DOCS" red
  // on the black of the shadow; the marker alone blinks.
  EXPECT_EQ(ColorPicture(m, kMenuBox, Plane::kForeground),
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww\n"
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk\n"
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk\n"
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk\n"
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk\n"
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk\n"
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk\n"
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk\n"
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk\n"
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk\n"
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk\n"
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk\n"
            "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk\n"
            "wwkkkkrrrrrrrrrrrrrrkkkkkkkkkkkkkkkkkkk\n");
  EXPECT_EQ(ColorPicture(m, kMenuBox, Plane::kBackground),
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "bbrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrbbb\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "bbbbbbkkkkkkkkkkkkkkbbbbbbbbbbbbbbbbbbb\n");
  EXPECT_EQ(ColorPicture(m, {15, 8, 15, 46}, Plane::kBlink),
            "................*......................\n");
  EXPECT_EQ(m.CursorRow(), 15);
  EXPECT_EQ(m.CursorCol(), 24);
  EXPECT_EQ(m.Border(), 1);
}

TEST(MainMenu, MonochromeAndAllZeroColourSets) {
  // Rows 5 (the title bar), 10 (a choice), 15 (the marker) and 17 (the
  // shadow row with "(D) for DOCS") of the frame, each as its foregrounds,
  // backgrounds and blinking.
  struct Rows {
    int row;
    const char* fg;
    const char* bg;
    const char* blink;
  };
  const auto expectRows = [](const Screen& m, const std::vector<Rows>& rows) {
    for (const Rows& r : rows) {
      SCOPED_TRACE(r.row);
      const Region line{r.row, 8, r.row, 46};
      EXPECT_EQ(ColorPicture(m, line, Plane::kForeground), std::string(r.fg) + "\n");
      EXPECT_EQ(ColorPicture(m, line, Plane::kBackground), std::string(r.bg) + "\n");
      EXPECT_EQ(ColorPicture(m, line, Plane::kBlink), std::string(r.blink) + "\n");
    }
  };
  const char* steady = ".......................................";
  {
    // Every pair its monochrome pair: light grey on black, the marker steady.
    TempDir dir;
    WriteMonochromeSettings();
    const ProgramRun run = RunProgram({"", "7"});
    const char* black = "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk";
    expectRows(MenuOf(run), {
                                {5, "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk", black, steady},
                                {10, "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk", black, steady},
                                {15, "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk", black, steady},
                                {17, "wwkkkkwwwwwwwwwwwwwwkkkkkkkkkkkkkkkkkkk", black, steady},
                            });
  }
  {
    TempDir dir;
    WriteFileBytes(kSettingsFileName, RecordBytes{1, 0, 0, 0, 23, 0, 20, 0, 16, 0});
    // HiliteColor 0 asks again; an unlisted answer keeps the values read.
    // HiliteColor 0 is not above 4: no monochrome pair, a black title bar
    // and a black "(D) for DOCS".
    const ProgramRun run = RunProgram({"?", "", "7"});
    const char* blue = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
    expectRows(MenuOf(run), {
                                {5, "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk",
                                 "bbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbbb", steady},
                                {10, "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk", blue, steady},
                                {15, "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk", blue,
                                 "................*......................"},
                                {17, "wwkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
                                 "bbbbbbkkkkkkkkkkkkkkbbbbbbbbbbbbbbbbbbb", steady},
                            });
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
  // Red on black, the name blinking.
  constexpr Region kFarewell{17, 14, 17, 38};
  EXPECT_EQ(Picture(f, kFarewell), "Thanks for using  ODOVANT\n");
  EXPECT_EQ(ColorPicture(f, kFarewell, Plane::kForeground), "rrrrrrrrrrrrrrrrrrrrrrrrr\n");
  EXPECT_EQ(ColorPicture(f, kFarewell, Plane::kBackground), "kkkkkkkkkkkkkkkkkkkkkkkkk\n");
  EXPECT_EQ(ColorPicture(f, kFarewell, Plane::kBlink), ".................********\n");
  EXPECT_EQ(f.CursorRow(), 18);
  EXPECT_EQ(f.CursorCol(), 1);
  EXPECT_EQ(TextAt(f, 7, 10, 26), "1. Enter maintenance data.") << "the screen is not cleared";
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.backend->LinesLeft(), 1u);

  TempDir mono;
  WriteMonochromeSettings();
  const ProgramRun monoRun = RunProgram({"", "7"});
  const Screen& m = monoRun.Final();
  // "Thanks for using " has no monochrome pair: it is in HiliteColor, 7.
  EXPECT_EQ(ColorPicture(m, kFarewell, Plane::kForeground), "wwwwwwwwwwwwwwwwwwwwwwwww\n");
  EXPECT_EQ(ColorPicture(m, kFarewell, Plane::kBackground), "kkkkkkkkkkkkkkkkkkkkkkkkk\n");
  EXPECT_EQ(ColorPicture(m, kFarewell, Plane::kBlink), ".........................\n");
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
