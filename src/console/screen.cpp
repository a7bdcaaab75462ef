#include "console/screen.h"

#include <algorithm>

namespace odovant {

Screen::Screen() {
  cells_.fill(Cell{' ', 7, 0});
}

const Cell& Screen::At(int row, int col) const {
  row = std::clamp(row, 1, kScreenRows);
  col = std::clamp(col, 1, kScreenCols);
  return cells_[(row - 1) * kScreenCols + (col - 1)];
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
  for (int col = 1; col <= kScreenCols; ++col) {
    CellAt(row, col) = Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  }
  ++revision_;
}

void Screen::ScrollWindow() {
  auto first = cells_.begin() + (top_ - 1) * kScreenCols;
  auto last = cells_.begin() + bottom_ * kScreenCols;
  std::move(first + kScreenCols, last, first);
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
  ++revision_;
  if (col_ == kScreenCols) {
    wrapPending_ = true;
  } else {
    ++col_;
  }
}

void Screen::Write(std::string_view cp437) {
  for (const char c : cp437) Put(static_cast<std::uint8_t>(c));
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
  for (int i = 0; i < count; ++i) Put(' ');
}

void Screen::Restore(int row, int col, const Cell& cell) {
  if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols) return;
  CellAt(row, col) = cell;
  ++revision_;
}

void Screen::RestoreCursor(const CursorState& state) {
  row_ = std::clamp(state.row, 1, kScreenRows);
  col_ = std::clamp(state.col, 1, kScreenCols);
  wrapPending_ = state.wrapPending;
}

}  // namespace odovant
