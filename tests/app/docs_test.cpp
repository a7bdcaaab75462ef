/*
 * Runs the whole program from the title through the menu into the documentation pages and checks
 * the captured screens. A table gives the heading, number of text rows and prompt of the seven
 * pages. The first test compares them with snapshots 2 to 8 in a colour and a monochrome run, and
 * the second searches the same pages for file names they must mention.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace odovant {
namespace {

using testing::RunProgram;
using testing::TempDir;
using testing::TextAt;

struct PageLayout {
  std::string heading;  // at row 3, column 1 ("" for the notice page)
  // The prompt's row follows from this: 15 text rows fill rows 3 to 17 and put the prompt on row
  // 22.
  int textRows;         // rows 3 to 2 + textRows
  std::string prompt;   // on row textRows + 7, column 1
};

// In the order the program shows them: entry i is compared with snapshot 2 + i, so a page added or
// moved here must match the run.
const PageLayout kPages[] = {
    {"", 17, "Press ENTER for Odovant DOCS..."},
    {"           Documentation for Odovant auto maintenance program", 15, "ENTER to continue..."},
    {"Top Menu:  ", 15, "Press ENTER to continue..."},
    {"Entering data:  ", 15, "Press ENTER to continue..."},
    {"See Maintenance Records:  ", 8, "Press ENTER to continue..."},
    {"Cost analysis:  ", 15, "Press ENTER to continue..."},
    {"Support:  ", 9, "Press ENTER to return to Odovant..."},
};

std::string Blank(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

// A text row keeps the paragraph layout: blank, a heading phrase at column 1,
// a new paragraph after eight blanks or a continuation after four.
bool KeepsParagraphLayout(const std::string& row) {
  // Tested first because an all-blank row gives npos below and would count as a broken layout.
  if (row == Blank(80)) return true;
  const auto text = row.find_first_not_of(' ');
  return text == 0 || text == 4 || text == 8;
}

TEST(Docs, SevenPagesWithHeadingsPromptsAndNoScrolling) {
  struct Scheme {
    const char* name;
    void (*writeSettings)();
    int backColor;
  };
  for (const Scheme scheme : {Scheme{"colour", testing::WriteColorSettings, 1},
                              Scheme{"monochrome", testing::WriteMonochromeSettings, 0}}) {
    SCOPED_TRACE(scheme.name);
    TempDir dir;
    scheme.writeSettings();
    // Title, "D" at the menu, then any answer moves on, empty or not.
    const auto run = RunProgram({"", "d", "", "x", "", "no", "", "7", ""});
    // Nine answers give ten snapshots, the last taken when the script has run out: 0 is the title,
    // 1 the menu, 2 to 8 the pages and 9 the menu again.
    const auto& shots = run.Snapshots();
    ASSERT_EQ(shots.size(), 10u);

    for (int page = 0; page < 7; ++page) {
      const PageLayout& layout = kPages[page];
      const Screen& screen = shots[2 + page];
      SCOPED_TRACE("page " + std::to_string(page + 1));
      const int promptRow = layout.textRows + 7;

      EXPECT_EQ(TextAt(screen, 1, 1, 80), Blank(80));
      EXPECT_EQ(TextAt(screen, 2, 1, 80), Blank(80));
      EXPECT_EQ(TextAt(screen, 3, 1, static_cast<int>(layout.heading.size())), layout.heading);
      // With an empty heading the check above compares nothing, so this one proves that the notice
      // page has text on row 3.
      EXPECT_NE(TextAt(screen, 3, 1, 80), Blank(80));
      for (int row = 3; row < 3 + layout.textRows; ++row) {
        // The second page's row 3 is left out because its heading is indented deeper than a
        // paragraph.
        if (page > 0 && !(page == 1 && row == 3)) {
          EXPECT_TRUE(KeepsParagraphLayout(TextAt(screen, row, 1, 80))) << row;
        }
        if (page == 0) {
          // The notice page has no heading phrase: nothing starts at column 1.
          EXPECT_EQ(screen.At(row, 1).glyph, ' ') << row;
        }
      }
      // Whole rows are compared, so text that scrolled or ran on below its last row shows up here.
      for (int row = 3 + layout.textRows; row <= 25; ++row) {
        const std::string expected =
            row == promptRow ? layout.prompt + Blank(80 - static_cast<int>(layout.prompt.size()))
                             : Blank(80);
        EXPECT_EQ(TextAt(screen, row, 1, 80), expected) << row;
      }
      EXPECT_EQ(screen.CursorRow(), promptRow);
      // "ENTER to continue..." has 20 characters, which leaves the cursor at column 21.
      EXPECT_EQ(screen.CursorCol(), static_cast<int>(layout.prompt.size()) + 1);
      for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
          ASSERT_EQ(screen.At(row, col).fg, 7) << row << "," << col;
          ASSERT_EQ(screen.At(row, col).bg, scheme.backColor) << row << "," << col;
        }
      }
    }
    EXPECT_EQ(TextAt(shots[3], 5, 1, 18), "Before starting:  ");

    // After the last page the menu is drawn afresh, with its bell.
    EXPECT_EQ(TextAt(shots[9], 5, 10, 34), "         FUNCTION CHOICE          ");
    EXPECT_GE(run.backend->BellsBeforeInput()[9], 1);
  }
}

TEST(Docs, PrintingIsExplainedAsTheFileInTheCurrentDirectory) {
  TempDir dir;
  testing::WriteColorSettings();
  const auto run = RunProgram({"", "D", "", "", "", "", "", "", ""});
  ASSERT_EQ(run.Snapshots().size(), 10u);
  std::string allText;
  for (int page = 2; page < 9; ++page) {
    // Rows 3 to 19 hold the longest page's 17 text rows. The line break between rows means that a
    // name split over two rows is not found.
    for (int row = 3; row <= 19; ++row) allText += run.Snapshots()[page].RowText(row) + "\n";
  }
  for (const char* name : {"\"Odovant.PRN\"", "\"Odovant.INI\"", "\"CARNAMES.001\"",
                           "\"Car1File.001\"", "\"Veh1Stat.001\"", "issue tracker"}) {
    EXPECT_NE(allText.find(name), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace odovant
