/*
 * Runs an 80x25 text screen in memory, where a row number leads through rowAt_ to a stored line
 * and scrolling permutes those indexes. Writes from the cursor end in Store, which extends a
 * line's stored part up to blankFrom; everything past that is read as a blank in fillAttr.
 * Blanking a row therefore only resets its markers, and old bytes stay in the arrays unseen.
 * Readers such as At and Cells must respect blankFrom and uniform before they look at glyph or
 * attr.
 */
#include "console/screen.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <numeric>

namespace odovant {

using screen_bytes::CopyBytes;
using screen_bytes::FillBytes;

Screen::Screen() {
  // rowAt_ must stay a permutation of the line indexes: left all zero, every row would share one
  // line.
  std::iota(rowAt_.begin(), rowAt_.end(), std::uint8_t{0});
}

Cell Screen::At(int row, int col) const {
  assert(row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols);
  row = std::clamp(row, 1, kScreenRows);
  col = std::clamp(col, 1, kScreenCols);
  const Line& line = LineAt(row);
  if (col >= line.blankFrom) return CellOf(' ', line.fillAttr);
  const auto c = static_cast<std::size_t>(col - 1);
  return CellOf(line.glyph[c], line.uniform ? line.uniformAttr : line.attr[c]);
}

// Rebuilds the whole grid at each call in the same storage, so a reference from an earlier call
// shows the new contents.
const CellGrid& Screen::Cells() const {
  if (!grid_.cells) grid_.cells = std::make_unique<CellGrid>();
  for (int row = 1; row <= kScreenRows; ++row) {
    const Line& line = LineAt(row);
    Cell* cells = grid_.cells->data() + (row - 1) * kScreenCols;
    // blankFrom is 81 for a full row and 1 for a blanked one, giving 80 and 0 stored cells.
    const int stored = std::min(line.blankFrom - 1, kScreenCols);
    if (line.uniform) {
      const Cell blank = CellOf(' ', line.uniformAttr);
      for (int c = 0; c < stored; ++c)
        cells[c] = Cell{line.glyph[static_cast<std::size_t>(c)], blank.fg, blank.bg};
    } else {
      for (int c = 0; c < stored; ++c) {
        const auto i = static_cast<std::size_t>(c);
        cells[c] = CellOf(line.glyph[i], line.attr[i]);
      }
    }
    std::fill(cells + stored, cells + kScreenCols, CellOf(' ', line.fillAttr));
  }
  return *grid_.cells;
}

std::string Screen::RowText(int row) const {
  std::string text;
  text.reserve(kScreenCols);
  for (int col = 1; col <= kScreenCols; ++col)
    text.push_back(static_cast<char>(At(row, col).glyph));
  return text;
}

void Screen::SetColor(int fg, int bg) {
  // The masks wrap instead of clamping: 33 becomes 1. attr_ has to follow both colours, as the
  // writes use only that byte; 14 on 1 packs to 14 + 32 = 46.
  fg_ = fg & 31;
  bg_ = bg & 7;
  attr_ = Attr(fg_, bg_);
}

void Screen::SetColor(int fg, int bg, int border) {
  SetColor(fg, bg);
  border_ = border & 15;
}

void Screen::SetForeground(int fg) {
  fg_ = fg & 31;
  attr_ = Attr(fg_, bg_);
}

void Screen::Locate(int row, int col) {
  row_ = std::clamp(row, 1, kScreenRows);
  col_ = std::clamp(col, 1, kScreenCols);
  wrapPending_ = false;
}

void Screen::LocateRow(int row) {
  // Locate drops the pending wrap, so the next glyph then overwrites column 80 of the new row.
  const int col = wrapPending_ ? kScreenCols : col_;
  Locate(row, col);
}

void Screen::SetWindow(int top, int bottom) {
  top = std::clamp(top, 1, kScreenRows);
  // Clamped against the adjusted top, so the window has at least one row: 30 to 5 becomes 25 to
  // 25.
  bottom = std::clamp(bottom, top, kScreenRows);
  top_ = top;
  bottom_ = bottom;
  Locate(top_, 1);
}

void Screen::Clear() {
  for (int row = top_; row <= bottom_; ++row) BlankRow(row);
  Locate(top_, 1);
}

// uniformAttr can stay stale, because with blankFrom at 1 Paint accepts any colour as the row's
// single one.
void Screen::BlankRow(int row) {
  Line& line = LineAt(row);
  line.blankFrom = 1;
  line.uniform = true;
  line.fillAttr = attr_;
}

void Screen::ScrollWindow() {
  // The top row of the window becomes its bottom row, blanked.
  std::uint8_t* const first = rowAt_.data() + (top_ - 1);
  const auto rows = static_cast<std::size_t>(bottom_ - top_ + 1);
  const std::uint8_t top = first[0];
  std::memmove(first, first + 1, rows - 1);
  first[rows - 1] = top;
  BlankRow(bottom_);
}

void Screen::Reach(Line& line, int col) {
  if (line.blankFrom >= col) return;
  const auto from = static_cast<std::size_t>(line.blankFrom - 1);
  const auto count = static_cast<std::size_t>(col - line.blankFrom);
  FillBytes(line.glyph.data() + from, ' ', count);
  // Paint must see the old blankFrom to know which cells were stored before. With blankFrom 5 and
  // col 10, columns 5 to 9 become real blanks in the fill colour, whatever colour is written next.
  Paint(line, from, count, line.fillAttr);
  line.blankFrom = col;
}

void Screen::SplitColours(Line& line) {
  FillBytes(line.attr.data(), line.uniformAttr, static_cast<std::size_t>(line.blankFrom - 1));
  line.uniform = false;
}

// With the full window, the cursor on row 23 and a count of 5, two steps reach row 25 and three
// scrolls remain. A count of zero leaves even a pending wrap alone.
void Screen::EndLines(int count) {
  // Down to the window's last row a line at a time; each line after that
  // scrolls the window.
  for (; count > 0 && row_ != bottom_; --count) NextRow();
  if (count == 0) return;
  wrapPending_ = false;
  col_ = 1;
  // The scrolls at once: the rows move up by their number (the window's
  // height at most), and the rows taken off the top come back at the
  // bottom, blanked in the current colours.
  const int height = bottom_ - top_ + 1;
  const int scrolls = std::min(count, height);
  // When the whole window scrolls out, the order of its rows no longer matters, since all are
  // blanked below.
  if (scrolls < height) {
    std::array<std::uint8_t, kScreenRows> order{};
    std::uint8_t* const first = rowAt_.data() + (top_ - 1);
    const int kept = height - scrolls;
    for (int i = 0; i < kept; ++i) order[static_cast<std::size_t>(i)] = first[i + scrolls];
    for (int i = 0; i < scrolls; ++i) order[static_cast<std::size_t>(kept + i)] = first[i];
    std::copy_n(order.begin(), height, first);
  }
  for (int row = bottom_ - scrolls + 1; row <= bottom_; ++row) BlankRow(row);
}

void Screen::NextRowAtBottom() {
  if (row_ == bottom_) {
    ScrollWindow();
  } else if (row_ < kScreenRows) {
    ++row_;
  } else {
    // Below a window that ends above the last row: stay on the last row.
    ScrollWindow();
    // With a window of rows 1 to 20 and the cursor on row 25, the cursor comes back up to row 20.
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

// Ten glyphs from column 75 split into six and four, leaving the cursor in column 5 of the next
// row. An empty text leaves a pending wrap pending.
void Screen::WriteAcross(std::string_view cp437) {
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

void Screen::TabAcross(int col) {
  col = std::clamp(col, 1, kScreenCols);
  // A pending wrap counts as column 81, so even a tab to column 80 goes to the next row.
  const int here = CursorCol();
  if (here < col) {
    Blanks(col - here);
  } else if (here > col) {
    NextRow();
    // Only the cursor moves here: cells to its left on the new row keep their contents, unlike the
    // blanks a forward tab stores.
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
  // Ignored rather than clamped, so a bad position cannot overwrite an edge cell.
  if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols) return;
  Line& line = LineAt(row);
  Reach(line, col);
  const auto c = static_cast<std::size_t>(col - 1);
  line.glyph[c] = cell.glyph;
  Paint(line, c, 1, Attr(cell.fg & 31, cell.bg & 7));
  // Raised only after Paint, which relies on the extent before this cell; max keeps cells stored
  // further right.
  line.blankFrom = std::max(line.blankFrom, col + 1);
}

// Unlike Locate, this keeps the pending wrap, so output resumes on the same row or the next as it
// would have before.
void Screen::RestoreCursor(const CursorState& state) {
  row_ = std::clamp(state.row, 1, kScreenRows);
  col_ = std::clamp(state.col, 1, kScreenCols);
  wrapPending_ = state.wrapPending;
}

}  // namespace odovant
