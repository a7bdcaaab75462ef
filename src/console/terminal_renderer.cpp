#include "console/terminal_renderer.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "console/cp437.h"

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
  shownKnown_ = false;
  termRow_ = 0;
  termCol_ = 0;
  attributes_.reset();
  cursorShown_.reset();
}

bool TerminalRenderer::NeedsDrawing(const CellGrid& cells, int index) const {
  const auto i = static_cast<std::size_t>(index);
  return !shownKnown_ || !LooksSame(shown_[i], cells[i]);
}

void TerminalRenderer::MoveTo(int row, int col, std::string& out) {
  if (termRow_ == row && termCol_ == col) return;
  if (termRow_ == row) {
    // Going right over a few cells that the terminal already shows in the
    // attributes in force: writing them again can be shorter than a move.
    if (shownKnown_ && termCol_ != 0 && termCol_ < col && attributes_) {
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
          out += GlyphUtf8(shown_[static_cast<std::size_t>(Index(row, c))].glyph);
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
  out += GlyphUtf8(cell.glyph);
  shown_[static_cast<std::size_t>(Index(row, col))] = cell;
  termCol_ = col == kScreenCols ? 0 : col + 1;
}

void TerminalRenderer::Render(const CellGrid& cells, int cursorRow, int cursorCol,
                              std::string& out) {
  int changedRows = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      if (NeedsDrawing(cells, Index(row, col))) {
        ++changedRows;
        break;
      }
    }
  }
  // The cursor would flicker across a large update.
  if (changedRows > 1 && cursorShown_ != false) {
    out += "\x1b[?25l";
    cursorShown_ = false;
  }
  if (changedRows > 0) {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int col = 1; col <= kScreenCols; ++col) {
        const int index = Index(row, col);
        if (!NeedsDrawing(cells, index)) continue;
        const Cell& cell = cells[static_cast<std::size_t>(index)];
        MoveTo(row, col, out);
        AppendSgr(attributes_, TextAttributes::Of(cell), out);
        Draw(cell, row, col, out);
      }
    }
    shownKnown_ = true;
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
