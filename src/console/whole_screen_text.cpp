/*
 * Builds strings of text and escape sequences and leaves the sending to the caller.
 * RenderFinalScreen takes the rows from RenderFinalRows, drops the last line end and adds cursor
 * moves that count from the last row. RenderSizeNotice uses no cells and places its lines by
 * absolute row.
 */
#include "console/whole_screen_text.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/cp437.h"
#include "console/terminal_renderer.h"

namespace odovant {
namespace {

std::size_t Index(int row, int col) {
  return static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1));
}

}  // namespace

std::string RenderFinalRows(const CellGrid& cells, int lastRow, std::string_view lineEnd,
                            Charset charset) {
  std::string out;
  // A lastRow of 0 or less gives an empty text; one above kScreenRows would index cells past the
  // last row.
  lastRow = std::clamp(lastRow, 0, kScreenRows);
  for (int row = 1; row <= lastRow; ++row) {
    std::optional<TextAttributes> attributes;
    bool lineDrawing = false;
    for (int col = 1; col <= kScreenCols; ++col) {
      const Cell face = FaceOf(cells[Index(row, col)]);
      AppendSgr(attributes, TextAttributes::Of(face), out);
      if (charset == Charset::kUtf8) {
        out += GlyphUtf8(face.glyph);
        continue;
      }
      const EightBitGlyph glyph = EightBitGlyphOf(charset, face.glyph);
      // A blank goes out in whichever set is selected, so a line, a blank and another line need no
      // switching in between.
      if (glyph.byte != ' ' && glyph.lineDrawing != lineDrawing) {
        out += glyph.lineDrawing ? "\x1b(0" : "\x1b(B";
        lineDrawing = glyph.lineDrawing;
      }
      out += glyph.byte;
    }
    if (lineDrawing) out += "\x1b(B";
    out += "\x1b[0m";
    out += lineEnd;
  }
  return out;
}

std::string RenderFinalScreen(const CellGrid& cells, int cursorRow, int cursorCol,
                              std::string_view lineEnd, Charset charset) {
  cursorRow = std::clamp(cursorRow, 1, kScreenRows);
  cursorCol = std::clamp(cursorCol, 1, kScreenCols);
  std::string out = RenderFinalRows(cells, kScreenRows, lineEnd, charset);
  // The cursor has to stay on the last row, because the move up below counts from there.
  out.resize(out.size() - lineEnd.size());
  out += '\r';
  // With 25 rows, a cursorRow of 20 moves up 5. Terminals take a count of 0 as 1, so nothing is
  // sent for the last row.
  if (cursorRow < kScreenRows) out += "\x1b[" + std::to_string(kScreenRows - cursorRow) + "A";
  if (cursorCol != 1) out += "\x1b[" + std::to_string(cursorCol) + "G";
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
      // The search includes the character just past the width: at width 6, "Please make" breaks
      // after "Please", whose blank is at index 6.
      if (end < text.size()) {
        // Break at the last blank that fits, or inside a word too long for
        // a line of its own.
        const std::size_t blank = text.rfind(' ', end);
        if (blank != std::string::npos && blank > start) end = blank;
      }
      out += "\x1b[";
      if (row != 1) out += std::to_string(row);
      out += 'H';
      out.append(text, start, end - start);
      start = end;
      while (start < text.size() && text[start] == ' ') ++start;
      ++row;
    }
  }
  return out;
}

}  // namespace odovant
