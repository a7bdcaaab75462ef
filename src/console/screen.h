#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/cell.h"

namespace odovant {

// The 80x25 text screen as the program sees it: cells, cursor, current
// colours, border colour and the scrolling text window. It is the single
// source of truth; a terminal only mirrors it. Rows and columns count from 1.
//
// Writing follows the rules of a PC text screen: text that fills column 80
// leaves the cursor in a pending-wrap state, so the next character goes to
// column 1 of the next row, while an end of line in that state advances a
// single row. Moving below the window's last row scrolls the window.
class Screen {
 public:
  Screen();

  Cell At(int row, int col) const;
  // The cells row by row. Valid until the screen next changes.
  const CellGrid& Cells() const;
  // The glyphs of one row as code page 437 text (80 characters).
  std::string RowText(int row) const;

  int CursorRow() const { return row_; }
  // The column the next character goes to; 81 while a wrap is pending.
  int CursorCol() const { return wrapPending_ ? kScreenCols + 1 : col_; }
  int Foreground() const { return fg_; }
  int Background() const { return bg_; }
  int Border() const { return border_; }
  int WindowTop() const { return top_; }
  int WindowBottom() const { return bottom_; }

  // Foreground 0-31 (16 added for blink), background 0-7; out-of-range
  // values are reduced into those ranges.
  void SetColor(int fg, int bg);
  void SetColor(int fg, int bg, int border);
  void SetForeground(int fg);

  void Locate(int row, int col);
  // Moves to a row, keeping the column.
  void LocateRow(int row);
  // Rows top to bottom become the text window; the cursor goes to its first
  // row, column 1.
  void SetWindow(int top, int bottom);
  // Blanks the text window in the current colours; cursor to its first row.
  void Clear();

  void Put(std::uint8_t glyph);
  void Write(std::string_view cp437);
  void WriteLine(std::string_view cp437);
  void EndLine();
  // Output moves to column col: blanks up to it, nothing when there, or
  // column col of the next row when already past it.
  void Tab(int col);
  void Blanks(int count);

  // Puts a cell back as it was (used to undo input echo).
  void Restore(int row, int col, const Cell& cell);
  // Puts the cursor back exactly as saved (used to undo input echo).
  struct CursorState {
    int row;
    int col;
    bool wrapPending;
  };
  CursorState SaveCursor() const { return {row_, col_, wrapPending_}; }
  void RestoreCursor(const CursorState& state);

 private:
  // A row as stored: the glyphs and colours of its cells apart, so that a
  // text goes in as one copy and its colours as two fills. The cells from
  // blankFrom on are blanks in the fill colours that are not stored yet: a
  // blanked row (a scroll, a clear) costs nothing until it is written, and
  // then only the cells written are stored.
  struct Line {
    std::array<std::uint8_t, kScreenCols> glyph{};
    std::array<std::uint8_t, kScreenCols> fg{};
    std::array<std::uint8_t, kScreenCols> bg{};
    int blankFrom = 1;
    std::uint8_t fillFg = 7;
    std::uint8_t fillBg = 0;
  };
  // Cells() puts the rows in order here; a copy of the screen does not copy
  // it.
  struct Grid {
    Grid() = default;
    Grid(const Grid&) {}
    Grid& operator=(const Grid&) { return *this; }
    CellGrid cells{};
  };

  Line& LineAt(int row) { return lines_[rowAt_[static_cast<std::size_t>(row - 1)]]; }
  const Line& LineAt(int row) const { return lines_[rowAt_[static_cast<std::size_t>(row - 1)]]; }
  // Makes columns col and on writable: the blanks before col are stored.
  static void Reach(Line& line, int col);
  // Stores count cells from the cursor on, all within its row: the glyphs of
  // text, or blanks when text is null.
  void Store(const char* text, std::size_t count);
  void NextRow();
  void ScrollWindow();
  void BlankRow(int row);

  // Rows are stored in any order: row r (from 1) is stored as line
  // rowAt_[r - 1]. Scrolling the window then reorders its rows instead of
  // moving their cells.
  std::array<Line, kScreenRows> lines_{};
  std::array<std::uint8_t, kScreenRows> rowAt_{};
  mutable Grid grid_;
  int row_ = 1;
  int col_ = 1;
  bool wrapPending_ = false;
  int fg_ = 7;
  int bg_ = 0;
  int border_ = 0;
  int top_ = 1;
  int bottom_ = kScreenRows;
};

}  // namespace odovant
