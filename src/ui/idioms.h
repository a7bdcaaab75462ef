#pragma once

#include <cstdint>

#include "base/cp437.h"
#include "ui/session.h"

namespace odovant {

// Sets a colour pair, replaced by its monochrome pair when the highlight
// colour marks the monochrome set (always tested on HiliteColor).
void SetPair(Session& s, int fg, int bg, int monoFg, int monoBg);

// A double-line frame with a black shadow one column right and one row
// below. The inside is left as it is. Corners and the two side edges of the
// first inner row take the colours current at the call; every other frame
// cell is foreground 7 on the current background. Leaves foreground 7.
void DrawBox(Console& con, int left, int right, int top, int bottom);

// A run of full blocks at (row, col) in the current colours: the space an
// answer or value will take.
void FieldBar(Console& con, int row, int col, int width);
// A run of full blocks at the cursor in foreground BackColor: erases cells
// to the screen background. The foreground stays BackColor.
void BlankBar(Session& s, int count);
void BlankBar(Session& s, int row, int col, int count);
// One full block in MarkerColor on BackColor where an answer will be typed.
void MarkerBlock(Session& s, int row, int col);

// A line of count copies of glyph at the cursor (no line end).
void Repeat(Console& con, std::uint8_t glyph, int count);

}  // namespace odovant
