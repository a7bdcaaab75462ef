/*
 * Draws the small pieces the screens share, such as colour pairs, frames and runs of blocks, by
 * moving the console's cursor, setting its colours and writing glyphs. Runs go through Repeat,
 * which writes at the current cursor. No helper puts the cursor or colours back, so callers must
 * set both again before unrelated output.
 */
#include "ui/idioms.h"

#include <string>

namespace odovant {

void SetPair(Session& s, int fg, int bg, int monoFg, int monoBg) {
  s.con.SetColor(fg, bg);
  if (s.colors.IsMonochrome()) s.con.SetColor(monoFg, monoBg);
}

void Repeat(Console& con, std::uint8_t glyph, int count) {
  // A negative count, such as right - left - 1 for a box one column wide, becomes 0; cast directly
  // it would ask for a huge string.
  con.Write(std::string(static_cast<std::size_t>(count > 0 ? count : 0), static_cast<char>(glyph)));
}

void DrawBox(Console& con, int left, int right, int top, int bottom) {
  const int bg = con.Background();

  con.Locate(top, left);
  con.Put(kDoubleTopLeft);
  con.Locate(top, right);
  con.Put(kDoubleTopRight);
  con.Locate(bottom, left);
  con.Put(kDoubleBottomLeft);
  con.Locate(bottom, right);
  con.Put(kDoubleBottomRight);
  // With bottom at top + 1 there is no inner row, and these sides would overwrite the bottom
  // corners.
  if (top + 1 < bottom) {
    con.Locate(top + 1, left);
    con.Put(kDoubleVertical);
    con.Locate(top + 1, right);
    con.Put(kDoubleVertical);
  }

  con.SetColor(kLightGrey, bg);
  for (const int row : {top, bottom}) {
    con.Locate(row, left + 1);
    Repeat(con, kDoubleHorizontal, right - left - 1);
  }
  for (int row = top + 2; row < bottom; ++row) {
    con.Locate(row, left);
    con.Put(kDoubleVertical);
    con.Locate(row, right);
    con.Put(kDoubleVertical);
  }

  con.SetForeground(kBlack);
  for (int row = top + 1; row <= bottom + 1; ++row) {
    con.Locate(row, right + 1);
    con.Put(kFullBlock);
  }
  // For left 10 and right 20 this covers columns 12 to 20; the loop above has already filled the
  // corner at column 21.
  con.Locate(bottom + 1, left + 2);
  Repeat(con, kFullBlock, right - left - 1);
  con.SetForeground(kLightGrey);
}

void FieldBar(Console& con, int row, int col, int width) {
  con.Locate(row, col);
  Repeat(con, kFullBlock, width);
}

void BlankBar(Session& s, int count) {
  s.con.SetForeground(s.colors.backColor);
  Repeat(s.con, kFullBlock, count);
}

void BlankBar(Session& s, int row, int col, int count) {
  s.con.Locate(row, col);
  BlankBar(s, count);
}

void MarkerBlock(Session& s, int row, int col) {
  s.con.SetColor(s.colors.markerColor, s.colors.backColor);
  s.con.Locate(row, col);
  s.con.Put(kFullBlock);
}

}  // namespace odovant
