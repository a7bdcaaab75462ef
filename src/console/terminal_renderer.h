#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/cell.h"

namespace odovant {

// The ANSI colour number (0-7) of a CGA colour 0-7: the two orders swap the
// red and blue bits.
int AnsiFromCga(int cga);

// The colour attributes of a cell as a terminal shows them.
struct TextAttributes {
  int fg = 7;  // CGA 0-15
  int bg = 0;  // CGA 0-7
  bool blink = false;
  static TextAttributes Of(const Cell& cell);
  friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

// Appends one SGR sequence that changes the terminal's attributes from
// current (unknown when empty) to wanted, naming only what differs; appends
// nothing when nothing differs. Updates current.
void AppendSgr(std::optional<TextAttributes>& current, const TextAttributes& wanted,
               std::string& out);

// Produces the bytes that bring an ANSI terminal from what it was last sent
// to a new grid of cells, drawn at the terminal's top-left corner.
//
// It remembers the cells it sent, where the terminal's cursor stands and the
// colours in force, and sends only the cells that differ, the shortest cursor
// moves between them and only the colour attributes that change. The
// terminal must have auto-wrap off, so that writing the last column of a row
// leaves the cursor in that column.
class TerminalRenderer {
 public:
  // Forgets everything about the terminal: the next Render draws every
  // cell and sets every attribute. Used after the terminal was cleared or
  // written to behind the renderer's back.
  void Invalidate();

  // Appends to out what turns the terminal's picture into cells, with the
  // cursor shown at row, col (1-based; a column past 80 shows at 80).
  void Render(const CellGrid& cells, int cursorRow, int cursorCol, std::string& out);

 private:
  // How many cells of a row differ from what the terminal shows (all of an
  // unknown row).
  int CellsToDraw(const CellGrid& cells, int row) const;
  // When the bottom part of the picture has moved up by whole rows (text
  // scrolling in a window that reaches the last row), has the terminal move
  // those rows itself, which is far shorter than drawing them again. inPlace
  // holds CellsToDraw of each row. Returns the first row moved, 0 when none
  // was.
  int ScrollIfShorter(const CellGrid& cells, const std::array<int, kScreenRows + 1>& inPlace,
                      std::string& out);
  // Brings the terminal's cursor to row, col, either by a cursor move or,
  // when it is shorter, by writing again the unchanged cells in between.
  void MoveTo(int row, int col, std::string& out);
  void Draw(const Cell& cell, int row, int col, std::string& out);

  CellGrid shown_{};
  // Rows whose cells the terminal is known to show as in shown_.
  std::array<bool, kScreenRows + 1> rowKnown_{};
  // Digests of the rows of shown_ (see ScrollIfShorter), kept while fresh.
  std::array<std::uint64_t, kScreenRows + 1> shownDigest_{};
  std::array<bool, kScreenRows + 1> digestFresh_{};
  // Where the terminal's cursor stands; 0 when not known. After the last
  // column has been written the column is unknown: terminals differ on
  // whether the cursor then stands on it or past it.
  int termRow_ = 0;
  int termCol_ = 0;
  std::optional<TextAttributes> attributes_;
  std::optional<bool> cursorShown_;
};

// Rows 1 to lastRow as text for a terminal's ordinary scrolling screen:
// every cell in its colours (blanks on black too, so the rows look as they did
// while the program ran), each row ending with the attributes reset and
// lineEnd (a bare LF where the terminal itself turns it into CR LF).
std::string RenderFinalRows(const CellGrid& cells, int lastRow, std::string_view lineEnd = "\r\n");

// The final screen for the ordinary screen: all 25 rows, separated by
// lineEnd, then the cursor moved back up to where the model's cursor stands
// (cursorCol 81, a pending wrap, counts as 80). Whatever runs next on the
// terminal goes on from the program's cursor, as it would on the screen the
// program drew.
std::string RenderFinalScreen(const CellGrid& cells, int cursorRow, int cursorCol,
                              std::string_view lineEnd = "\r\n");

// Clears a terminal of cols by rows that is too small for the screen and
// asks for a larger window, giving the present size. The words are wrapped to
// the window's width and lines beyond its height are left out.
std::string RenderSizeNotice(int cols, int rows);

}  // namespace odovant
