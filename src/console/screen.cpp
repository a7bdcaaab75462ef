#include "console/screen.h"

#include <algorithm>
#include <cassert>
#include <numeric>

namespace odovant {

Screen::Screen() {
  cells_.fill(Cell{' ', 7, 0});
  std::iota(rowAt_.begin(), rowAt_.end(), std::uint8_t{0});
}

const Cell& Screen::At(int row, int col) const {
  assert(row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols);
  row = std::clamp(row, 1, kScreenRows);
  col = std::clamp(col, 1, kScreenCols);
  return cells_[rowAt_[static_cast<std::size_t>(row - 1)] * kScreenCols + (col - 1)];
}

const CellGrid& Screen::Cells() const {
  bool inOrder = true;
  for (std::size_t r = 0; r < rowAt_.size(); ++r) inOrder = inOrder && rowAt_[r] == r;
  if (!inOrder) {
    CellGrid ordered;
    for (std::size_t r = 0; r < rowAt_.size(); ++r) {
      const auto from = cells_.begin() + rowAt_[r] * kScreenCols;
      std::copy(from, from + kScreenCols,
                ordered.begin() + static_cast<std::ptrdiff_t>(r) * kScreenCols);
    }
    cells_ = ordered;
    std::iota(rowAt_.begin(), rowAt_.end(), std::uint8_t{0});
  }
  return cells_;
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
  Cell* cells = &CellAt(row, 1);
  std::fill(cells, cells + kScreenCols,
            Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)});
}

void Screen::ScrollWindow() {
  // The top row of the window becomes its bottom row, blanked.
  const auto first = rowAt_.begin() + (top_ - 1);
  std::rotate(first, first + 1, rowAt_.begin() + bottom_);
  BlankRow(bottom_);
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
  CellAt(row_, col_) = Cell{glyph, static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  if (col_ == kScreenCols) {
    wrapPending_ = true;
  } else {
    ++col_;
  }
}

void Screen::Write(std::string_view cp437) {
  // As Put, glyph by glyph, but the part that fits the row at a time.
  const auto fg = static_cast<std::uint8_t>(fg_);
  const auto bg = static_cast<std::uint8_t>(bg_);
  while (!cp437.empty()) {
    if (wrapPending_) NextRow();
    const auto room = static_cast<std::size_t>(kScreenCols - col_ + 1);
    const std::size_t part = std::min(room, cp437.size());
    Cell* cells = &CellAt(row_, col_);
    for (std::size_t i = 0; i < part; ++i) {
      cells[i] = Cell{static_cast<std::uint8_t>(cp437[i]), fg, bg};
    }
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
  static constexpr std::string_view kRow =
      "                                                                                ";
  static_assert(kRow.size() == kScreenCols);
  while (count > 0) {
    const int part = std::min(count, kScreenCols);
    Write(kRow.substr(0, static_cast<std::size_t>(part)));
    count -= part;
  }
}

void Screen::Restore(int row, int col, const Cell& cell) {
  if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols) return;
  CellAt(row, col) = cell;
}

void Screen::RestoreCursor(const CursorState& state) {
  row_ = std::clamp(state.row, 1, kScreenRows);
  col_ = std::clamp(state.col, 1, kScreenCols);
  wrapPending_ = state.wrapPending;
}

}  // namespace odovant
