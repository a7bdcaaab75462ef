#include "console/screen.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <numeric>

namespace odovant {
namespace {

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

void FillBytes(std::uint8_t* at, std::uint8_t value, std::size_t count) {
  const std::uint64_t word = value * 0x0101010101010101u;
  if (count >= 8) {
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

void CopyBytes(std::uint8_t* at, const char* from, std::size_t count) {
  if (count >= 8) {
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

}  // namespace

Screen::Screen() {
  std::iota(rowAt_.begin(), rowAt_.end(), std::uint8_t{0});
}

Cell Screen::At(int row, int col) const {
  assert(row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols);
  row = std::clamp(row, 1, kScreenRows);
  col = std::clamp(col, 1, kScreenCols);
  const Line& line = LineAt(row);
  if (col >= line.blankFrom) return Cell{' ', line.fillFg, line.fillBg};
  const auto c = static_cast<std::size_t>(col - 1);
  return Cell{line.glyph[c], line.fg[c], line.bg[c]};
}

const CellGrid& Screen::Cells() const {
  for (int row = 1; row <= kScreenRows; ++row) {
    const Line& line = LineAt(row);
    Cell* cells = grid_.cells.data() + (row - 1) * kScreenCols;
    const int stored = std::min(line.blankFrom - 1, kScreenCols);
    for (int c = 0; c < stored; ++c) {
      const auto i = static_cast<std::size_t>(c);
      cells[c] = Cell{line.glyph[i], line.fg[i], line.bg[i]};
    }
    std::fill(cells + stored, cells + kScreenCols, Cell{' ', line.fillFg, line.fillBg});
  }
  return grid_.cells;
}

std::string Screen::RowText(int row) const {
  std::string text;
  text.reserve(kScreenCols);
  for (int col = 1; col <= kScreenCols; ++col)
    text.push_back(static_cast<char>(At(row, col).glyph));
  return text;
}

void Screen::SetColor(int fg, int bg) {
  fg_ = fg & 31;
  bg_ = bg & 7;
}

void Screen::SetColor(int fg, int bg, int border) {
  SetColor(fg, bg);
  border_ = border & 15;
}

void Screen::SetForeground(int fg) {
  fg_ = fg & 31;
}

void Screen::Locate(int row, int col) {
  row_ = std::clamp(row, 1, kScreenRows);
  col_ = std::clamp(col, 1, kScreenCols);
  wrapPending_ = false;
}

void Screen::LocateRow(int row) {
  const int col = wrapPending_ ? kScreenCols : col_;
  Locate(row, col);
}

void Screen::SetWindow(int top, int bottom) {
  top = std::clamp(top, 1, kScreenRows);
  bottom = std::clamp(bottom, top, kScreenRows);
  top_ = top;
  bottom_ = bottom;
  Locate(top_, 1);
}

void Screen::Clear() {
  for (int row = top_; row <= bottom_; ++row) BlankRow(row);
  Locate(top_, 1);
}

void Screen::BlankRow(int row) {
  Line& line = LineAt(row);
  line.blankFrom = 1;
  line.fillFg = static_cast<std::uint8_t>(fg_);
  line.fillBg = static_cast<std::uint8_t>(bg_);
}

void Screen::ScrollWindow() {
  // The top row of the window becomes its bottom row, blanked.
  const auto first = rowAt_.begin() + (top_ - 1);
  std::rotate(first, first + 1, rowAt_.begin() + bottom_);
  BlankRow(bottom_);
}

void Screen::Reach(Line& line, int col) {
  if (line.blankFrom >= col) return;
  const auto from = static_cast<std::size_t>(line.blankFrom - 1);
  const auto count = static_cast<std::size_t>(col - line.blankFrom);
  FillBytes(line.glyph.data() + from, ' ', count);
  FillBytes(line.fg.data() + from, line.fillFg, count);
  FillBytes(line.bg.data() + from, line.fillBg, count);
  line.blankFrom = col;
}

void Screen::Store(const char* text, std::size_t count) {
  Line& line = LineAt(row_);
  Reach(line, col_);
  const auto at = static_cast<std::size_t>(col_ - 1);
  if (text != nullptr) {
    CopyBytes(line.glyph.data() + at, text, count);
  } else {
    FillBytes(line.glyph.data() + at, ' ', count);
  }
  FillBytes(line.fg.data() + at, static_cast<std::uint8_t>(fg_), count);
  FillBytes(line.bg.data() + at, static_cast<std::uint8_t>(bg_), count);
  line.blankFrom = std::max(line.blankFrom, col_ + static_cast<int>(count));
}

void Screen::NextRow() {
  wrapPending_ = false;
  col_ = 1;
  if (row_ == bottom_) {
    ScrollWindow();
  } else if (row_ < kScreenRows) {
    ++row_;
  } else {
    // Below a window that ends above the last row: stay on the last row.
    ScrollWindow();
    row_ = bottom_;
  }
}

void Screen::Put(std::uint8_t glyph) {
  if (wrapPending_) NextRow();
  const char c = static_cast<char>(glyph);
  Store(&c, 1);
  if (col_ == kScreenCols) {
    wrapPending_ = true;
  } else {
    ++col_;
  }
}

void Screen::Write(std::string_view cp437) {
  // As Put, glyph by glyph, but the part that fits the row at a time.
  while (!cp437.empty()) {
    if (wrapPending_) NextRow();
    const auto room = static_cast<std::size_t>(kScreenCols - col_ + 1);
    const std::size_t part = std::min(room, cp437.size());
    Store(cp437.data(), part);
    cp437.remove_prefix(part);
    if (part == room) {
      col_ = kScreenCols;
      wrapPending_ = true;
    } else {
      col_ += static_cast<int>(part);
    }
  }
}

void Screen::WriteLine(std::string_view cp437) {
  Write(cp437);
  EndLine();
}

void Screen::EndLine() {
  NextRow();
}

void Screen::Tab(int col) {
  col = std::clamp(col, 1, kScreenCols);
  const int here = CursorCol();
  if (here < col) {
    Blanks(col - here);
  } else if (here > col) {
    NextRow();
    col_ = col;
  }
}

void Screen::Blanks(int count) {
  // As Write of that many blanks.
  while (count > 0) {
    if (wrapPending_) NextRow();
    const int room = kScreenCols - col_ + 1;
    const int part = std::min(room, count);
    Store(nullptr, static_cast<std::size_t>(part));
    count -= part;
    if (part == room) {
      col_ = kScreenCols;
      wrapPending_ = true;
    } else {
      col_ += part;
    }
  }
}

void Screen::Restore(int row, int col, const Cell& cell) {
  if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols) return;
  Line& line = LineAt(row);
  Reach(line, col);
  const auto c = static_cast<std::size_t>(col - 1);
  line.glyph[c] = cell.glyph;
  line.fg[c] = cell.fg;
  line.bg[c] = cell.bg;
  line.blankFrom = std::max(line.blankFrom, col + 1);
}

void Screen::RestoreCursor(const CursorState& state) {
  row_ = std::clamp(state.row, 1, kScreenRows);
  col_ = std::clamp(state.col, 1, kScreenCols);
  wrapPending_ = state.wrapPending;
}

}  // namespace odovant
