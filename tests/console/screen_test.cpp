#include "console/screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace odovant {
namespace {

std::string Slice(const Screen& s, int row, int col, int len) {
  return s.RowText(row).substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(len));
}

TEST(ScreenWrap, FillingColumn80DefersTheWrap) {
  Screen s;
  s.Locate(3, 75);
  s.Write("abcdef");
  EXPECT_EQ(Slice(s, 3, 75, 6), "abcdef");
  EXPECT_EQ(s.CursorRow(), 3);
  EXPECT_EQ(s.CursorCol(), 81);  // pending
  s.EndLine();
  EXPECT_EQ(s.CursorRow(), 4) << "ending a full line advances one row, not two";
  EXPECT_EQ(s.CursorCol(), 1);
}

TEST(ScreenWrap, TextPastColumn80ContinuesOnNextRow) {
  Screen s;
  s.Locate(3, 79);
  s.Write("xyz");
  EXPECT_EQ(Slice(s, 3, 79, 2), "xy");
  EXPECT_EQ(Slice(s, 4, 1, 1), "z");
  EXPECT_EQ(s.CursorRow(), 4);
  EXPECT_EQ(s.CursorCol(), 2);
}

TEST(ScreenWrap, EightyColumnsThenEightyMoreFillTwoRows) {
  Screen s;
  s.Locate(1, 1);
  s.Write(std::string(80, 'a'));
  s.Write(std::string(80, 'b'));
  s.EndLine();
  EXPECT_EQ(s.RowText(1), std::string(80, 'a'));
  EXPECT_EQ(s.RowText(2), std::string(80, 'b'));
  EXPECT_EQ(s.CursorRow(), 3);
}

TEST(ScreenScroll, EndLineOnWindowBottomScrollsOnlyTheWindow) {
  Screen s;
  for (int row = 1; row <= 25; ++row) {
    s.Locate(row, 1);
    s.Write(std::string(1, static_cast<char>('A' + row - 1)));
  }
  s.SetColor(7, 1);
  s.SetWindow(3, 25);
  s.Locate(25, 1);
  s.EndLine();
  EXPECT_EQ(Slice(s, 1, 1, 1), "A");
  EXPECT_EQ(Slice(s, 2, 1, 1), "B");
  EXPECT_EQ(Slice(s, 3, 1, 1), "D") << "row 3 held C and scrolled away";
  EXPECT_EQ(Slice(s, 24, 1, 1), "Y");
  EXPECT_EQ(Slice(s, 25, 1, 1), " ");
  EXPECT_EQ(s.At(25, 40).bg, 1) << "the new row is blanked in the current background";
  EXPECT_EQ(s.CursorRow(), 25);
}

TEST(ScreenScroll, FullLastRowScrollsOnlyWhenMoreFollows) {
  Screen s;
  s.Locate(25, 1);
  s.Write(std::string(80, 'z'));
  EXPECT_EQ(s.RowText(25), std::string(80, 'z')) << "no scroll until the next character";
  s.Write("q");
  EXPECT_EQ(s.RowText(24), std::string(80, 'z'));
  EXPECT_EQ(Slice(s, 25, 1, 2), "q ");
}

// Lines written into windows that change and scroll, against a plain model
// of rows of text; the cells read one at a time, row by row and as a whole
// grid always agree, also when copies of the screen are taken and put back.
TEST(ScreenScroll, ManyScrollsInChangingWindowsKeepEveryRowInPlace) {
  std::mt19937 random(20240613);
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  Screen s;
  std::vector<std::string> model(kScreenRows, std::string(kScreenCols, ' '));
  int top = 1;
  int bottom = kScreenRows;
  int row = 1;
  Screen saved = s;
  std::vector<std::string> savedModel = model;
  int savedRow = row;
  for (int step = 0; step < 3000; ++step) {
    if (pick(0, 40) == 0) {
      top = pick(1, kScreenRows);
      bottom = pick(top, kScreenRows);
      s.SetWindow(top, bottom);
      row = top;
    }
    if (pick(0, 200) == 0) {
      saved = s;
      savedModel = model;
      savedRow = row;
    } else if (pick(0, 200) == 0) {
      s = saved;
      model = savedModel;
      row = savedRow;
      top = s.WindowTop();
      bottom = s.WindowBottom();
    }
    const std::string line =
        std::to_string(step) + std::string(static_cast<std::size_t>(pick(0, 60)), 'a' + step % 26);
    s.LocateRow(row);
    s.Locate(row, 1);
    s.WriteLine(line);
    model[static_cast<std::size_t>(row - 1)].replace(0, line.size(), line);
    if (row == bottom) {
      model.erase(model.begin() + (top - 1));
      model.insert(model.begin() + (bottom - 1), std::string(kScreenCols, ' '));
    } else if (row < kScreenRows) {
      ++row;
    }
    ASSERT_EQ(s.CursorRow(), row) << "step " << step;
    if (pick(0, 10) == 0) {
      const CellGrid& grid = s.Cells();
      for (int r = 1; r <= kScreenRows; ++r) {
        ASSERT_EQ(s.RowText(r), model[static_cast<std::size_t>(r - 1)]) << "step " << step;
        for (int c = 1; c <= kScreenCols; ++c) {
          ASSERT_EQ(grid[static_cast<std::size_t>((r - 1) * kScreenCols + c - 1)], s.At(r, c));
        }
      }
    }
  }
}

TEST(ScreenScroll, EndLinesLeavesWhatAsManyEndLinesLeave) {
  // Windows of every height, the cursor in, at the bottom of and below the
  // window, counts below, at and past the height; then more text in other
  // colours, so that rows blanked in the wrong colours or left in the wrong
  // order show.
  std::mt19937 random(20261226);
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int trial = 0; trial < 2000; ++trial) {
    Screen one;
    const int top = pick(1, kScreenRows);
    const int bottom = pick(top, kScreenRows);
    for (int row = 1; row <= kScreenRows; ++row) {
      one.SetColor(pick(0, 31), pick(0, 7));
      one.Locate(row, pick(1, 40));
      one.Write(std::string(static_cast<std::size_t>(pick(0, 40)), static_cast<char>('a' + row)));
    }
    one.SetWindow(top, bottom);
    one.Locate(pick(1, kScreenRows), pick(1, kScreenCols));
    if (pick(0, 3) == 0) one.Write(std::string(static_cast<std::size_t>(pick(1, 90)), '#'));
    one.SetColor(pick(0, 31), pick(0, 7));
    Screen many = one;
    const int count = pick(0, 3 * (bottom - top + 1) + 2);
    one.EndLines(count);
    for (int i = 0; i < count; ++i) many.EndLine();
    for (int more = 0; more < 4; ++more) {
      const int fg = pick(0, 31);
      const int bg = pick(0, 7);
      const std::string text(static_cast<std::size_t>(pick(0, 100)), static_cast<char>('A' + more));
      for (Screen* screen : {&one, &many}) {
        screen->SetColor(fg, bg);
        screen->WriteLine(text);
      }
    }
    ASSERT_EQ(one.CursorRow(), many.CursorRow()) << "trial " << trial;
    ASSERT_EQ(one.CursorCol(), many.CursorCol()) << "trial " << trial;
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int c = 1; c <= kScreenCols; ++c) {
        ASSERT_EQ(one.At(r, c), many.At(r, c)) << "trial " << trial << " row " << r << " col " << c;
      }
    }
  }
}

TEST(ScreenWindow, ClearBlanksOnlyTheWindowInCurrentColours) {
  Screen s;
  s.Locate(1, 1);
  s.Write("keep");
  s.Locate(10, 1);
  s.Write("gone");
  s.SetColor(7, 1);
  s.SetWindow(5, 25);
  s.Clear();
  EXPECT_EQ(Slice(s, 1, 1, 4), "keep");
  EXPECT_EQ(Slice(s, 10, 1, 4), "    ");
  EXPECT_EQ(s.At(10, 1).bg, 1);
  EXPECT_EQ(s.At(1, 1).bg, 0);
  EXPECT_EQ(s.CursorRow(), 5);
  EXPECT_EQ(s.CursorCol(), 1);
}

TEST(ScreenColumns, TabAndBlanks) {
  struct Case {
    int startCol;
    int tabTo;
    int wantRow;
    int wantCol;
  };
  const Case cases[] = {
      {1, 26, 5, 26},   // left of the column: blanks up to it
      {26, 26, 5, 26},  // at the column: nothing
      {30, 26, 6, 26},  // past it: the column on the next row
  };
  for (const Case& c : cases) {
    Screen s;
    s.Locate(5, c.startCol);
    s.Tab(c.tabTo);
    EXPECT_EQ(s.CursorRow(), c.wantRow) << "from column " << c.startCol;
    EXPECT_EQ(s.CursorCol(), c.wantCol) << "from column " << c.startCol;
  }
  Screen s;
  s.Locate(2, 1);
  s.Write("x");
  s.Tab(10);
  s.Write("y");
  EXPECT_EQ(Slice(s, 2, 1, 10), "x        y");
  s.Blanks(3);
  s.Write("z");
  EXPECT_EQ(Slice(s, 2, 10, 5), "y   z");
}

TEST(ScreenColumns, TabAfterAFullRowGoesToTheNextRow) {
  Screen s;
  s.Locate(4, 1);
  s.Write(std::string(80, '-'));
  s.Tab(15);
  s.Write("u");
  EXPECT_EQ(s.CursorRow(), 5);
  EXPECT_EQ(Slice(s, 5, 15, 1), "u");
}

TEST(ScreenColours, CellsTakeCurrentColoursAndBlink) {
  Screen s;
  s.SetColor(20, 0);  // red, blinking
  s.Locate(1, 1);
  s.Put('A');
  s.SetForeground(7);
  s.Put('B');
  EXPECT_EQ(s.At(1, 1).fg, 20);
  EXPECT_TRUE(s.At(1, 1).Blinking());
  EXPECT_EQ(s.At(1, 1).Color(), 4);
  EXPECT_EQ(s.At(1, 2).fg, 7);
  s.SetColor(7, 1, 1);
  EXPECT_EQ(s.Border(), 1);
  EXPECT_EQ(s.Background(), 1);
}

// A row keeps the colours of each cell as written: blanks a tab leaves in
// the current colours or in the row's own, a part written over in other
// colours, a row written over whole, rows moved by a scroll, a cell put back.
TEST(ScreenColours, EachCellKeepsTheColoursItWasWrittenIn) {
  Screen s;
  s.SetColor(7, 1);
  s.SetWindow(3, kScreenRows);
  s.Clear();
  s.Write("abc");
  s.SetColor(0, 7);
  s.Tab(10);  // blanks in other colours than the row's
  s.Write("d");
  s.SetColor(7, 1);
  s.Tab(20);  // blanks in the row's colours
  s.Write("e");
  s.Locate(4, 1);
  s.Write("xxxxx");
  s.SetColor(14, 4);
  s.Locate(4, 2);
  s.Write("Y");
  s.SetColor(7, 1);
  s.Locate(5, 1);
  s.Write("zz");
  s.SetColor(2, 0);
  s.Locate(5, 1);
  s.Write("ww");
  struct Want {
    int row;
    int col;
    Cell cell;
  };
  const Want written[] = {
      {3, 1, {'a', 7, 1}},  {3, 4, {' ', 0, 7}},  {3, 9, {' ', 0, 7}},  {3, 10, {'d', 0, 7}},
      {3, 11, {' ', 7, 1}}, {3, 19, {' ', 7, 1}}, {3, 20, {'e', 7, 1}}, {3, 21, {' ', 7, 1}},
      {4, 1, {'x', 7, 1}},  {4, 2, {'Y', 14, 4}}, {4, 3, {'x', 7, 1}},  {4, 6, {' ', 7, 1}},
      {5, 1, {'w', 2, 0}},  {5, 2, {'w', 2, 0}},  {5, 3, {' ', 7, 1}},
  };
  for (const Want& w : written)
    EXPECT_EQ(s.At(w.row, w.col), w.cell) << "row " << w.row << ", column " << w.col;

  // A scroll moves each row up whole; the new last row is blank in the
  // colours of the moment. A cell put back takes its own colours.
  s.SetColor(3, 5);
  s.Locate(kScreenRows, 1);
  s.EndLine();
  s.Restore(4, 3, Cell{'R', 12, 2});
  const Want moved[] = {
      {3, 1, {'x', 7, 1}},           {3, 2, {'Y', 14, 4}}, {3, 3, {'x', 7, 1}},
      {4, 1, {'w', 2, 0}},           {4, 3, {'R', 12, 2}}, {4, 4, {' ', 7, 1}},
      {kScreenRows, 1, {' ', 3, 5}},
  };
  for (const Want& w : moved)
    EXPECT_EQ(s.At(w.row, w.col), w.cell) << "row " << w.row << ", column " << w.col;

  // The whole grid and a copy of the screen agree with every cell.
  const Screen copy = s;
  const CellGrid& cells = s.Cells();
  EXPECT_EQ(copy.Cells(), cells);
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenCols; ++col)
      ASSERT_EQ(cells[static_cast<std::size_t>((row - 1) * kScreenCols + col - 1)], s.At(row, col))
          << "row " << row << ", column " << col;
}

// A cell outside the screen is a fault of the caller: the test build stops
// on it (a release build gives the nearest cell).
TEST(ScreenCells, ACellOutsideTheScreenIsAFault) {
  const Screen s;
  for (const auto& [row, col] :
       {std::pair{0, 1}, {kScreenRows + 1, 1}, {1, 0}, {1, kScreenCols + 1}}) {
    EXPECT_DEATH(static_cast<void>(s.At(row, col)), "Assertion") << row << "," << col;
  }
}

TEST(ScreenComposedRow, LeavesTheCellsAndCursorOfTheWritesMadeOneByOne) {
  // Rows of texts and tabs from any column (a pending wrap too, blanks not
  // stored before it), in a colour unlike the cells under them: those that fit, tabs back and to
  // where the cursor is, texts that run past the row's end.
  std::mt19937 random(20261226);
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int round = 0; round < 400; ++round) {
    Screen direct;
    direct.SetWindow(3, kScreenRows);
    const int rowsBefore = pick(0, 30);
    for (int row = 0; row < rowsBefore; ++row) {
      direct.SetColor(pick(0, 31), pick(0, 7));
      direct.WriteLine(std::string(static_cast<std::size_t>(pick(0, 80)), 'x'));
    }
    direct.Write(std::string(static_cast<std::size_t>(pick(0, 80)), 'y'));
    // A tab past the stored cells only moves the cursor: the row then
    // starts after blanks not stored yet.
    if (pick(0, 1) == 0) direct.Tab(pick(1, 80));
    direct.SetColor(pick(0, 31), pick(0, 7));
    Screen composed = direct;
    {
      ComposedRow row(composed);
      const int steps = pick(1, 12);
      for (int step = 0; step < steps; ++step) {
        switch (pick(0, 5)) {
          case 0:
          case 1:
          case 2: {
            const std::string text(static_cast<std::size_t>(pick(0, 30)),
                                   static_cast<char>('a' + step));
            direct.Write(text);
            row.Write(text);
            break;
          }
          case 3:
          case 4: {
            const int col = pick(0, 82);
            direct.Tab(col);
            row.Tab(col);
            break;
          }
          default:
            direct.EndLine();
            row.EndLine();
        }
      }
    }
    ASSERT_EQ(composed.Cells(), direct.Cells()) << "round " << round;
    ASSERT_EQ(composed.CursorRow(), direct.CursorRow()) << "round " << round;
    ASSERT_EQ(composed.CursorCol(), direct.CursorCol()) << "round " << round;
  }
}

TEST(ScreenCursor, LocateRowKeepsTheColumn) {
  Screen s;
  s.Locate(3, 17);
  s.LocateRow(23);
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorCol(), 17);
}

}  // namespace
}  // namespace odovant
