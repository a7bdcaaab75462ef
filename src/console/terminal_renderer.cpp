#include "console/terminal_renderer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <type_traits>

#include "base/cp437.h"

namespace odovant {
namespace {

void AppendNumber(int value, std::string& out) {
  std::array<char, 12> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), result.ptr);
}

// Blank glyphs look alike whatever their code.
std::uint8_t Visible(std::uint8_t glyph) {
  return glyph == 0 ? ' ' : glyph;
}

bool LooksSame(const Cell& a, const Cell& b) {
  return Visible(a.glyph) == Visible(b.glyph) && a.fg == b.fg && a.bg == b.bg;
}

// A digest of a row's cells as stored, eight bytes at a time. Rows that
// look alike may still differ in it (a code 0 where the other has a blank);
// that only costs a missed chance to move a row.
std::uint64_t RowDigest(const Cell* row) {
  constexpr std::size_t kBytes = sizeof(Cell) * kScreenCols;
  static_assert(kBytes % 8 == 0);
  const auto* bytes = reinterpret_cast<const unsigned char*>(row);
  std::uint64_t digest = 0x9E3779B97F4A7C15u;
  for (std::size_t i = 0; i < kBytes; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + i, sizeof word);
    digest = (digest ^ word) * 0xFF51AFD7ED558CCDu;
    digest ^= digest >> 29;
  }
  return digest;
}

// Appends a glyph's UTF-8 form; printable ASCII is its own byte.
void AppendGlyph(std::uint8_t glyph, std::string& out) {
  if (glyph >= ' ' && glyph < 0x7F) {
    out += static_cast<char>(glyph);
  } else {
    out += GlyphUtf8(glyph);
  }
}

int Index(int row, int col) {
  return (row - 1) * kScreenCols + (col - 1);
}

// CSI col G; the column 1 form drops the number.
void AppendColumnMove(int col, std::string& out) {
  out += "\x1b[";
  if (col != 1) AppendNumber(col, out);
  out += 'G';
}

std::size_t ColumnMoveLength(int col) {
  return col == 1 ? 3 : col < 10 ? 4 : 5;
}

// CSI row;col H, leaving out what defaults to 1.
void AppendPosition(int row, int col, std::string& out) {
  out += "\x1b[";
  if (row != 1 || col != 1) AppendNumber(row, out);
  if (col != 1) {
    out += ';';
    AppendNumber(col, out);
  }
  out += 'H';
}

}  // namespace

int AnsiFromCga(int cga) {
  static constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[static_cast<std::size_t>(cga & 7)];
}

TextAttributes TextAttributes::Of(const Cell& cell) {
  return TextAttributes{cell.Colour(), cell.bg & 7, cell.Blinking()};
}

void AppendSgr(std::optional<TextAttributes>& current, const TextAttributes& wanted,
               std::string& out) {
  const bool fgChanges = !current || current->fg != wanted.fg;
  const bool bgChanges = !current || current->bg != wanted.bg;
  const bool blinkChanges = !current || current->blink != wanted.blink;
  if (!fgChanges && !bgChanges && !blinkChanges) return;
  out += "\x1b[";
  bool first = true;
  const auto param = [&](int value) {
    if (!first) out += ';';
    first = false;
    AppendNumber(value, out);
  };
  if (fgChanges) param((wanted.fg < 8 ? 30 : 90) + AnsiFromCga(wanted.fg));
  if (bgChanges) param(40 + AnsiFromCga(wanted.bg));
  if (blinkChanges) param(wanted.blink ? 5 : 25);
  out += 'm';
  current = wanted;
}

void TerminalRenderer::Invalidate() {
  rowKnown_.fill(false);
  digestFresh_.fill(false);
  termRow_ = 0;
  termCol_ = 0;
  attributes_.reset();
  cursorShown_.reset();
}

int TerminalRenderer::CellsToDraw(const CellGrid& cells, int row) const {
  if (!rowKnown_[static_cast<std::size_t>(row)]) return kScreenCols;
  const Cell* wanted = cells.data() + Index(row, 1);
  const Cell* shown = shown_.data() + Index(row, 1);
  // Cells are three bytes without padding: a row compares as a block.
  static_assert(std::has_unique_object_representations_v<Cell>);
  if (std::memcmp(wanted, shown, sizeof(Cell) * kScreenCols) == 0) return 0;
  int count = 0;
  for (int col = 0; col < kScreenCols; ++col) {
    if (!LooksSame(wanted[col], shown[col])) ++count;
  }
  return count;
}

int TerminalRenderer::ScrollIfShorter(const CellGrid& cells,
                                      const std::array<int, kScreenRows + 1>& inPlace,
                                      std::string& out) {
  // Rows are compared as a whole through a digest of their cells.
  std::array<std::uint64_t, kScreenRows + 1> wanted{};
  for (int row = 1; row <= kScreenRows; ++row) {
    const auto r = static_cast<std::size_t>(row);
    wanted[r] = RowDigest(cells.data() + Index(row, 1));
    if (rowKnown_[r] && !digestFresh_[r]) {
      shownDigest_[r] = RowDigest(shown_.data() + Index(row, 1));
      digestFresh_[r] = true;
    }
  }
  const auto matches = [&](int row, int from) {
    const auto f = static_cast<std::size_t>(from);
    return rowKnown_[f] && wanted[static_cast<std::size_t>(row)] == shownDigest_[f];
  };

  // Deleting `by` lines at row `top` moves rows top+by..25 up to top..25-by
  // and leaves `by` rows of blanks in unknown colours at the bottom, which
  // are drawn afterwards. A moved row that does not match is counted as
  // drawn whole.
  constexpr int kScrollCells = 12;  // about the bytes of the move and the deletion
  int bestGain = 0;
  int bestTop = 0;
  int bestBy = 0;
  for (int by = 1; by < kScreenRows; ++by) {
    int inPlaceCost = 0;
    for (int row = kScreenRows - by + 1; row <= kScreenRows; ++row) {
      inPlaceCost += inPlace[static_cast<std::size_t>(row)];
    }
    int scrolledCost = by * kScreenCols + kScrollCells;
    bool anyMatch = false;
    for (int top = kScreenRows - by; top >= 1; --top) {
      inPlaceCost += inPlace[static_cast<std::size_t>(top)];
      if (matches(top, top + by)) {
        anyMatch = true;
      } else {
        scrolledCost += kScreenCols;
      }
      if (anyMatch && inPlaceCost - scrolledCost > bestGain) {
        bestGain = inPlaceCost - scrolledCost;
        bestTop = top;
        bestBy = by;
      }
    }
  }
  if (bestBy == 0) return 0;
  // A digest match is only relied on once the cells agree.
  for (int row = bestTop; row <= kScreenRows - bestBy; ++row) {
    if (!matches(row, row + bestBy)) continue;
    for (int col = 1; col <= kScreenCols; ++col) {
      if (!LooksSame(cells[static_cast<std::size_t>(Index(row, col))],
                     shown_[static_cast<std::size_t>(Index(row + bestBy, col))])) {
        return 0;
      }
    }
  }

  AppendPosition(bestTop, 1, out);
  out += "\x1b[";
  if (bestBy != 1) AppendNumber(bestBy, out);
  out += 'M';
  const auto first = shown_.begin() + Index(bestTop, 1);
  std::move(first + bestBy * kScreenCols, shown_.end(), first);
  for (int row = bestTop; row <= kScreenRows; ++row) {
    const auto r = static_cast<std::size_t>(row);
    const bool moved = row <= kScreenRows - bestBy;
    const std::size_t from = r + static_cast<std::size_t>(bestBy);
    rowKnown_[r] = moved && rowKnown_[from];
    digestFresh_[r] = moved && digestFresh_[from];
    if (moved) shownDigest_[r] = shownDigest_[from];
  }
  // Terminals differ on the column the cursor is left in.
  termRow_ = 0;
  termCol_ = 0;
  return bestTop;
}

void TerminalRenderer::MoveTo(int row, int col, std::string& out) {
  if (termRow_ == row && termCol_ == col) return;
  if (termRow_ == row) {
    // Going right over a few cells that the terminal already shows in the
    // attributes in force: writing them again can be shorter than a move.
    if (rowKnown_[static_cast<std::size_t>(row)] && termCol_ != 0 && termCol_ < col &&
        attributes_) {
      const std::size_t limit = ColumnMoveLength(col);
      std::size_t length = 0;
      bool fits = true;
      for (int c = termCol_; c < col && fits; ++c) {
        const Cell& cell = shown_[static_cast<std::size_t>(Index(row, c))];
        length += GlyphUtf8(cell.glyph).size();
        fits = length <= limit && TextAttributes::Of(cell) == *attributes_;
      }
      if (fits) {
        for (int c = termCol_; c < col; ++c) {
          AppendGlyph(shown_[static_cast<std::size_t>(Index(row, c))].glyph, out);
        }
        termCol_ = col;
        return;
      }
    }
    AppendColumnMove(col, out);
  } else {
    AppendPosition(row, col, out);
  }
  termRow_ = row;
  termCol_ = col;
}

void TerminalRenderer::Draw(const Cell& cell, int row, int col, std::string& out) {
  AppendGlyph(cell.glyph, out);
  shown_[static_cast<std::size_t>(Index(row, col))] = cell;
  digestFresh_[static_cast<std::size_t>(row)] = false;
  termCol_ = col == kScreenCols ? 0 : col + 1;
}

void TerminalRenderer::Render(const CellGrid& cells, int cursorRow, int cursorCol,
                              std::string& out) {
  // What drawing each row in place costs, in cells.
  std::array<int, kScreenRows + 1> toDraw{};
  const auto countChangedRows = [&] {
    int rows = 0;
    for (int row = 1; row <= kScreenRows; ++row) {
      toDraw[static_cast<std::size_t>(row)] = CellsToDraw(cells, row);
      if (toDraw[static_cast<std::size_t>(row)] > 0) ++rows;
    }
    return rows;
  };
  int changedRows = countChangedRows();
  // The cursor would flicker across a large update.
  if (changedRows > 1 && cursorShown_ != false) {
    out += "\x1b[?25l";
    cursorShown_ = false;
  }
  const bool anyKnown = std::find(rowKnown_.begin() + 1, rowKnown_.end(), true) != rowKnown_.end();
  if (changedRows > 1 && anyKnown) {
    if (const int moved = ScrollIfShorter(cells, toDraw, out); moved > 0) {
      // Only the rows from the moved ones down have changed.
      for (int row = moved; row <= kScreenRows; ++row) {
        const auto r = static_cast<std::size_t>(row);
        const bool had = toDraw[r] > 0;
        toDraw[r] = CellsToDraw(cells, row);
        changedRows += (toDraw[r] > 0 ? 1 : 0) - (had ? 1 : 0);
      }
    }
  }
  if (changedRows > 0) {
    // Room for the longest form of every cell, so that appending never
    // reallocates on the way.
    int cellsToDraw = 0;
    for (const int cellsOfRow : toDraw) cellsToDraw += cellsOfRow;
    out.reserve(out.size() + static_cast<std::size_t>(cellsToDraw) * 3 +
                static_cast<std::size_t>(changedRows) * 16 + 64);
    for (int row = 1; row <= kScreenRows; ++row) {
      if (toDraw[static_cast<std::size_t>(row)] == 0) continue;
      const bool known = rowKnown_[static_cast<std::size_t>(row)];
      for (int col = 1; col <= kScreenCols; ++col) {
        const auto i = static_cast<std::size_t>(Index(row, col));
        const Cell& cell = cells[i];
        if (known && LooksSame(shown_[i], cell)) continue;
        if (termRow_ != row || termCol_ != col) MoveTo(row, col, out);
        const TextAttributes wanted = TextAttributes::Of(cell);
        if (!attributes_ || !(*attributes_ == wanted)) AppendSgr(attributes_, wanted, out);
        Draw(cell, row, col, out);
      }
    }
    rowKnown_.fill(true);
  }
  MoveTo(std::clamp(cursorRow, 1, kScreenRows), std::clamp(cursorCol, 1, kScreenCols), out);
  if (cursorShown_ != true) {
    out += "\x1b[?25h";
    cursorShown_ = true;
  }
}

std::string RenderFinalRows(const CellGrid& cells, int lastRow, std::string_view lineEnd) {
  std::string out;
  lastRow = std::clamp(lastRow, 0, kScreenRows);
  for (int row = 1; row <= lastRow; ++row) {
    std::optional<TextAttributes> attributes;
    for (int col = 1; col <= kScreenCols; ++col) {
      const Cell& cell = cells[static_cast<std::size_t>(Index(row, col))];
      AppendSgr(attributes, TextAttributes::Of(cell), out);
      out += GlyphUtf8(cell.glyph);
    }
    out += "\x1b[0m";
    out += lineEnd;
  }
  return out;
}

std::string RenderFinalScreen(const CellGrid& cells, int cursorRow, int cursorCol,
                              std::string_view lineEnd) {
  cursorRow = std::clamp(cursorRow, 1, kScreenRows);
  cursorCol = std::clamp(cursorCol, 1, kScreenCols);
  std::string out = RenderFinalRows(cells, kScreenRows, lineEnd);
  // No line end after the last row: on a terminal of 25 rows a line end there
  // would scroll the top row away.
  out.resize(out.size() - lineEnd.size());
  out += '\r';
  if (cursorRow < kScreenRows) {
    out += "\x1b[";
    AppendNumber(kScreenRows - cursorRow, out);
    out += 'A';
  }
  if (cursorCol != 1) AppendColumnMove(cursorCol, out);
  return out;
}

std::string RenderSizeNotice(int cols, int rows) {
  // Each sentence starts a line of its own.
  const std::string sentences[] = {
      "Odovant needs a window of at least " + std::to_string(kScreenCols) + " columns by " +
          std::to_string(kScreenRows) + " rows.",
      "This window has " + std::to_string(cols) + " columns and " + std::to_string(rows) + " rows.",
      "Please make it larger.",
  };
  std::string out = "\x1b[0m\x1b[2J";
  const auto width = static_cast<std::size_t>(std::max(cols, 1));
  int row = 1;
  for (const std::string& text : sentences) {
    std::size_t start = 0;
    while (start < text.size() && row <= std::max(rows, 1)) {
      std::size_t end = std::min(text.size(), start + width);
      if (end < text.size()) {
        // Break at the last blank that fits, or inside a word too long for
        // a line of its own.
        const std::size_t blank = text.rfind(' ', end);
        if (blank != std::string::npos && blank > start) end = blank;
      }
      AppendPosition(row, 1, out);
      out.append(text, start, end - start);
      start = end;
      while (start < text.size() && text[start] == ' ') ++start;
      ++row;
    }
  }
  return out;
}

}  // namespace odovant
