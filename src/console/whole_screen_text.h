#pragma once

#include <string>
#include <string_view>

#include "console/cell.h"
#include "console/eight_bit.h"

namespace odovant {

// Texts that draw on a terminal without regard to what it shows: every cell
// written, nothing compared (the TerminalRenderer draws only differences).

// Rows 1 to lastRow as text for a terminal's ordinary scrolling screen:
// every cell in its colours (blanks on black too, so the rows look as they did
// while the program ran), each row ending with the attributes reset and
// lineEnd (a bare LF where the terminal itself turns it into CR LF). In an
// 8-bit set the line-drawing set is left at the end of each row.
std::string RenderFinalRows(const CellGrid& cells, int lastRow, std::string_view lineEnd = "\r\n",
                            Charset charset = Charset::kUtf8);

// The last screen for the ordinary screen once the program has left the
// alternate one: all 25 rows as RenderFinalRows writes them, without a line
// end after the last (it would scroll the top row away on a terminal of 25
// rows), and the cursor then moved to cursorRow, cursorCol.
std::string RenderFinalScreen(const CellGrid& cells, int cursorRow, int cursorCol,
                              std::string_view lineEnd = "\r\n", Charset charset = Charset::kUtf8);

// Clears a terminal of cols by rows that is too small for the screen and
// asks for a larger window, giving the present size. The words are wrapped to
// the window's width and lines beyond its height are left out.
std::string RenderSizeNotice(int cols, int rows);

}  // namespace odovant
