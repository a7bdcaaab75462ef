#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "console/cell.h"

namespace odovant {
namespace screen_bytes {

// Byte fills and copies of a row's part: the parts are short (a field, a
// gap to a tab stop) and many, so they are done in overlapping words
// rather than through calls of the C library, whose call costs more here
// than the bytes.
template <typename Word>
void StoreWord(std::uint8_t* at, Word word) {
  std::memcpy(at, &word, sizeof word);
}

template <typename Word>
Word LoadWord(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

struct Bytes16 {
  std::uint64_t low;
  std::uint64_t high;
};

inline void FillBytes(std::uint8_t* at, std::uint8_t value, std::size_t count) {
  const std::uint64_t word = value * 0x0101010101010101u;
  if (count >= 16) {
    const Bytes16 wide{word, word};
    for (std::size_t i = 0; i + 16 < count; i += 16) StoreWord(at + i, wide);
    StoreWord(at + count - 16, wide);
  } else if (count >= 8) {
    for (std::size_t i = 0; i + 8 < count; i += 8) StoreWord(at + i, word);
    StoreWord(at + count - 8, word);
  } else if (count >= 4) {
    StoreWord(at, static_cast<std::uint32_t>(word));
    StoreWord(at + count - 4, static_cast<std::uint32_t>(word));
  } else if (count >= 2) {
    StoreWord(at, static_cast<std::uint16_t>(word));
    StoreWord(at + count - 2, static_cast<std::uint16_t>(word));
  } else if (count == 1) {
    *at = value;
  }
}

inline void CopyBytes(std::uint8_t* at, const char* from, std::size_t count) {
  if (count >= 16) {
    for (std::size_t i = 0; i + 16 < count; i += 16) StoreWord(at + i, LoadWord<Bytes16>(from + i));
    StoreWord(at + count - 16, LoadWord<Bytes16>(from + count - 16));
  } else if (count >= 8) {
    for (std::size_t i = 0; i + 8 < count; i += 8)
      StoreWord(at + i, LoadWord<std::uint64_t>(from + i));
    StoreWord(at + count - 8, LoadWord<std::uint64_t>(from + count - 8));
  } else if (count >= 4) {
    const auto first = LoadWord<std::uint32_t>(from);
    const auto last = LoadWord<std::uint32_t>(from + count - 4);
    StoreWord(at, first);
    StoreWord(at + count - 4, last);
  } else if (count >= 2) {
    const auto first = LoadWord<std::uint16_t>(from);
    const auto last = LoadWord<std::uint16_t>(from + count - 2);
    StoreWord(at, first);
    StoreWord(at + count - 2, last);
  } else if (count == 1) {
    *at = static_cast<std::uint8_t>(*from);
  }
}

}  // namespace screen_bytes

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
  // The common case of each (the text fits the rest of the row, nothing
  // pending) is done here, inline; the rest by the rules above.
  void Write(std::string_view cp437) {
    if (!wrapPending_ && static_cast<int>(cp437.size()) <= kScreenCols - col_) {
      Store(cp437.data(), cp437.size());
      col_ += static_cast<int>(cp437.size());
      return;
    }
    WriteAcross(cp437);
  }
  void WriteLine(std::string_view cp437) {
    Write(cp437);
    EndLine();
  }
  void EndLine() { NextRow(); }
  // Ends count lines, as that many EndLine calls do; once the window has
  // scrolled its height, it is blank whatever more come.
  void EndLines(int count);
  // Output moves to column col: blanks up to it, nothing when there, or
  // column col of the next row when already past it.
  void Tab(int col) {
    if (!wrapPending_ && col > col_ && col <= kScreenCols) {
      // Past the row's stored cells, in its fill colour, the blanks are
      // there already: only the cursor moves.
      const Line& line = LineAt(row_);
      if (col_ < line.blankFrom || attr_ != line.fillAttr)
        Store(nullptr, static_cast<std::size_t>(col - col_));
      col_ = col;
      return;
    }
    TabAcross(col);
  }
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
  friend class ComposedRow;
  // A row as stored: the glyphs and the colours of its cells apart, so
  // that a text goes in as one copy. A colour is kept as one byte (the
  // foreground in the low five bits, the background above), and a row
  // whose stored cells all have one colour keeps only that (uniform): its
  // texts cost no colour stores at all. The cells from blankFrom on are
  // blanks in the fill colour that are not stored yet: a blanked row (a
  // scroll, a clear) costs nothing until it is written, and then only the
  // cells written are stored.
  struct Line {
    std::array<std::uint8_t, kScreenCols> glyph{};
    std::array<std::uint8_t, kScreenCols> attr{};  // below blankFrom, unless uniform
    int blankFrom = 1;
    bool uniform = true;
    std::uint8_t uniformAttr = 7;
    std::uint8_t fillAttr = 7;
  };
  // Cells() puts the rows in order here, made at its first call; a copy of
  // the screen does not copy it (a screen copied for an answer's undo stays
  // small).
  struct Grid {
    Grid() = default;
    Grid(const Grid&) {}
    Grid& operator=(const Grid&) { return *this; }
    std::unique_ptr<CellGrid> cells;
  };

  static std::uint8_t Attr(int fg, int bg) { return static_cast<std::uint8_t>(fg | (bg << 5)); }
  static Cell CellOf(std::uint8_t glyph, std::uint8_t attr) {
    return Cell{glyph, static_cast<std::uint8_t>(attr & 31), static_cast<std::uint8_t>(attr >> 5)};
  }
  Line& LineAt(int row) { return lines_[rowAt_[static_cast<std::size_t>(row - 1)]]; }
  const Line& LineAt(int row) const { return lines_[rowAt_[static_cast<std::size_t>(row - 1)]]; }
  // Makes columns col and on writable: the blanks before col are stored.
  static void Reach(Line& line, int col);
  // Gives count stored cells from column at + 1 on the colour attr.
  static void Paint(Line& line, std::size_t at, std::size_t count, std::uint8_t attr) {
    if (line.uniform) {
      // Every stored cell has the colour, or there is none yet, or the
      // cells painted are all the stored ones: still one colour.
      if (attr == line.uniformAttr || line.blankFrom == 1 ||
          (at == 0 && count + 1 >= static_cast<std::size_t>(line.blankFrom))) {
        line.uniformAttr = attr;
        return;
      }
      SplitColours(line);
    }
    FillAttr(line, at, count, attr);
  }
  static void SplitColours(Line& line);
  static void FillAttr(Line& line, std::size_t at, std::size_t count, std::uint8_t attr) {
    screen_bytes::FillBytes(line.attr.data() + at, attr, count);
  }
  // Stores count cells from the cursor on, all within its row: the glyphs of
  // text, or blanks when text is null.
  void Store(const char* text, std::size_t count) {
    Line& line = LineAt(row_);
    if (line.blankFrom < col_) Reach(line, col_);
    const auto at = static_cast<std::size_t>(col_ - 1);
    StoreGlyphs(line.glyph.data() + at, text, count);
    Paint(line, at, count, attr_);
    line.blankFrom = std::max(line.blankFrom, col_ + static_cast<int>(count));
  }
  static void StoreGlyphs(std::uint8_t* at, const char* text, std::size_t count) {
    if (text != nullptr) {
      screen_bytes::CopyBytes(at, text, count);
    } else {
      screen_bytes::FillBytes(at, ' ', count);
    }
  }
  // The glyphs from the cursor to column to - 1 are in place (a row writer
  // put them there): their colour, the row's extent and the cursor follow.
  void StoreComposed(int to) {
    Line& line = LineAt(row_);
    if (line.blankFrom < col_) Reach(line, col_);
    Paint(line, static_cast<std::size_t>(col_ - 1), static_cast<std::size_t>(to - col_), attr_);
    line.blankFrom = std::max(line.blankFrom, to);
    col_ = to;
  }
  void WriteAcross(std::string_view cp437);
  void TabAcross(int col);
  void NextRow() {
    wrapPending_ = false;
    col_ = 1;
    if (row_ < bottom_) {
      ++row_;
    } else {
      NextRowAtBottom();
    }
  }
  void NextRowAtBottom();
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
  std::uint8_t attr_ = 7;  // fg_ and bg_ as a row keeps them
  int border_ = 0;
  int top_ = 1;
  int bottom_ = kScreenRows;
};

// The texts and tabs of one row of a screen put together in place: while
// they fit the row, their glyphs go straight into the row and its colour
// and extent are set once when the row is done (a row of many short fields
// costs one store); the first that would not fit (a tab back, a text past
// the row's end) settles what is laid out and goes on to the screen's own
// writes, as do the rest. The cells come out as the same writes and tabs
// made one by one would leave them. Nothing else may write to the screen
// or change its colours until Flush, EndLine or the end of the row
// writer's life.
class ComposedRow {
 public:
  explicit ComposedRow(Screen& screen) : screen_(screen) { Start(); }
  ComposedRow(const ComposedRow&) = delete;
  ComposedRow& operator=(const ComposedRow&) = delete;
  ~ComposedRow() { Flush(); }

  void Write(std::string_view cp437) {
    if (composing_ && static_cast<int>(cp437.size()) <= kScreenCols - col_) {
      screen_bytes::CopyBytes(glyphs_ + (col_ - 1), cp437.data(), cp437.size());
      col_ += static_cast<int>(cp437.size());
      return;
    }
    Flush();
    screen_.Write(cp437);
  }
  void WriteLine(std::string_view cp437) {
    Write(cp437);
    EndLine();
  }
  void Tab(int col) {
    if (composing_ && col >= col_ && col <= kScreenCols) {
      screen_bytes::FillBytes(glyphs_ + (col_ - 1), ' ', static_cast<std::size_t>(col - col_));
      col_ = col;
      return;
    }
    Flush();
    screen_.Tab(col);
  }
  void EndLine() {
    Flush();
    screen_.EndLine();
    Start();
  }
  // Settles what is laid out; what comes after goes to the screen's own
  // writes until the row ends.
  void Flush() {
    if (!composing_) return;
    composing_ = false;
    if (col_ > screen_.col_) screen_.StoreComposed(col_);
  }

 private:
  void Start() {
    composing_ = !screen_.wrapPending_;
    col_ = screen_.col_;
    glyphs_ = screen_.LineAt(screen_.row_).glyph.data();
  }

  Screen& screen_;
  std::uint8_t* glyphs_ = nullptr;
  int col_ = 1;
  bool composing_ = false;
};

}  // namespace odovant
