#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/cell.h"
#include "console/eight_bit.h"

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

// What a cell looks like on a terminal, as a cell: code 0 is a blank, and a
// steady full block in one of the eight dark colours is a blank on that
// colour (the same picture, without the gaps some fonts leave between
// blocks). Blinking and bright blocks stay blocks.
Cell FaceOf(const Cell& cell);

// Produces the bytes that bring an ANSI terminal from what it was last sent
// to a new grid of cells.
//
// It remembers the faces it sent, where the terminal's cursor stands, the
// colours and the character set in force, and sends only the cells that
// differ. Blank runs go out as erasures (EL, ECH, and ED, counted on only
// over rows it has drawn: some emulators leave cells never written in their
// default colours) where that is shorter, and the cursor moves by the
// shortest means (BS, CR and LF included).
//
// In a window larger than 80x25 the picture is centred and the rest, the
// surround, shows the border colour; a window taller than 25 rows gets scroll
// margins around the picture, which line deletion relies on. The terminal
// must have auto-wrap off, so that writing the last column of a row leaves
// the cursor in that column.
class TerminalRenderer {
 public:
  explicit TerminalRenderer(Charset charset = Charset::kUtf8);

  // Forgets everything about the terminal: the next Render draws every cell
  // and sets every attribute. Used after the terminal was cleared or written
  // to behind the renderer's back.
  void Invalidate();

  // The window's size, at least 80x25. Invalidates.
  void SetWindow(int rows, int cols);
  // The border colour (0-15) the surround shows; bright ones show dark.
  void SetBorder(int border);
  // Whether the scroll margins differ from the whole window.
  bool MarginsSet() const { return marginsSet_; }

  // Appends to out what turns the terminal's picture into cells, with the
  // cursor shown at row, col of the picture (1-based; a column past 80 shows
  // at 80). With typing, the colours typed characters will be echoed in (and,
  // in an 8-bit set, the letters' G0 set) are left in force, so that each
  // echo is the character alone.
  void Render(const CellGrid& cells, int cursorRow, int cursorCol, std::string& out,
              const std::optional<TextAttributes>& typing = std::nullopt);

 private:
  // Where the terminal's cursor stands (window rows and columns, 0 when not
  // known), and the attributes and character set in force.
  struct Pen {
    int row = 0;
    int col = 0;
    std::optional<TextAttributes> attributes;
    std::optional<bool> lineDrawing;
  };
  // A glyph as sent: its bytes, and which G0 set it needs (-1 either).
  struct GlyphBytes {
    std::array<char, 4> bytes{};
    std::uint8_t size = 0;
    std::int8_t lineDrawing = -1;
  };
  using Row = std::array<Cell, kScreenCols + 1>;  // faces by column, from 1

  int CellsToDraw(int row) const;
  // Draws the rows that changed (toDraw cells each), moving rows that
  // scrolled.
  void DrawChanges(std::array<int, kScreenRows + 1> toDraw, std::string& out);
  // The same, after erasing the display from row from on (the whole display
  // from row 1) in the face most of those rows' blanks have; false, drawing
  // nothing, where the display may not be erased.
  bool DrawErased(int from, std::array<int, kScreenRows + 1> toDraw, std::string& out);
  bool MayErase(int from) const;
  // Moves rows that scrolled where that gains more than leastGain cells (by
  // the count of cells to draw), by onlyBy rows when given; the first row
  // moved, or 0. gainsBy, when given, gets the best gain of each distance
  // (kAnyGain where no row would come closer to what it is to show).
  static constexpr int kAnyGain = -kScreenRows * kScreenCols * 4;
  int ScrollIfShorter(const std::array<int, kScreenRows + 1>& inPlace, std::string& out,
                      int leastGain = 0, int onlyBy = 0,
                      std::array<int, kScreenRows>* gainsBy = nullptr);
  // Draws the rows still to draw, those from movedFrom on counted again.
  void DrawRows(std::array<int, kScreenRows + 1> toDraw, int movedFrom, std::string& out);
  void PaintSurround(std::string& out);
  void DrawRow(int row, std::string& out);
  // The colours the next row to draw below row starts with, as far as they
  // can be told (its first cell to draw); none when no row below changes.
  std::optional<TextAttributes> NextRowStarts(int row) const;
  // An erasure a pass over a row starts with: columns from to to (the end
  // of the picture's row, kScreenCols, by EL where that is the window's
  // too) in face; none when from is 0.
  struct Erasure {
    int from = 0;
    int to = 0;
    Cell face;
  };
  static constexpr std::size_t kErasuresTried = 6;
  class RowView;
  // The part of a pass that writes again the cells between the cursor and
  // col where that is shorter than moving over them.
  void RewriteToReach(int line, int col, const RowView& view, Pen& pen, std::string& out) const;
  // Draws the blank run at col (in the face wanted there) by the shortest of
  // blanks, ECH and erasing to the end of the row; moves col past it. False
  // when the cursor stayed behind (an erasure).
  bool DrawBlankRun(int line, int& col, RowView& view, Pen& pen, std::string& out) const;
  // Draws the cells of a row that do not show their faces yet, after the
  // erasure first.
  void DrawRowPass(int row, const Row& want, const Erasure& first, Pen& pen,
                   std::string& out) const;

  // A cursor move as sent: an absolute position, or how the row changes
  // and then the column.
  struct Move {
    enum class Down { kNone, kRow, kLineFeeds, kDown, kUp };  // CSI d, LF, CSI B, CSI A
    enum class Across { kNone, kColumn, kReturn, kRight, kBackspaces, kLeft };  // CSI G, CR, ...
    bool position = true;                                                       // CSI row;col H
    Down down = Down::kNone;
    Across across = Across::kNone;
  };
  // The shortest move of the cursor to row, col (window coordinates); its
  // length and its bytes both come from EmitMove, over a counting or an
  // appending sink, so they cannot disagree.
  Move PlanMove(const Pen& pen, int row, int col) const;
  template <typename Sink>
  void EmitMove(const Pen& pen, int row, int col, const Move& move, Sink& sink) const;
  void MoveTo(Pen& pen, int row, int col, std::string& out) const;
  std::size_t MoveLength(const Pen& pen, int row, int col) const;
  void SetAttributes(Pen& pen, const Cell& face, std::string& out) const;
  // Erases the picture's row from col (at the cursor) to its last column.
  template <typename Sink>
  void EmitEraseToEnd(int col, Sink& sink) const;
  std::size_t EraseToEndLength(int col) const;
  void EraseToEnd(int col, std::string& out) const;
  // Writes a glyph at the cursor and moves the pen past it.
  void Put(Pen& pen, std::uint8_t glyph, std::string& out) const;
  bool FitsCharset(const Pen& pen, std::uint8_t glyph) const;
  bool InPicture(int row) const { return row > rowOffset_ && row <= rowOffset_ + kScreenRows; }

  std::array<GlyphBytes, 256> glyphs_{};
  // The window and where the picture stands in it.
  int rows_ = kScreenRows;
  int cols_ = kScreenCols;
  int rowOffset_ = 0;
  int colOffset_ = 0;
  int border_ = 0;
  bool marginsSet_ = false;
  bool marginsWanted_ = false;
  bool marginsKnown_ = false;
  bool surroundKnown_ = false;
  std::array<bool, kScreenRows + 1> sidesKnown_{};

  // The faces of the picture (from row 1, column 1), the cells last asked
  // for (so that rows nobody touched are passed over at once), and the rows
  // the terminal is known to show as in shown_.
  CellGrid wanted_{};
  CellGrid shown_{};
  CellGrid lastCells_{};
  std::array<bool, kScreenRows + 1> rowKnown_{};
  std::array<bool, kScreenRows + 1> rowChanged_{};
  // Digests of the rows of shown_ (see ScrollIfShorter), kept while fresh.
  std::array<std::uint64_t, kScreenRows + 1> shownDigest_{};
  std::array<bool, kScreenRows + 1> digestFresh_{};
  Pen pen_;
  std::optional<bool> cursorShown_;
  // While the drawings of one change are weighed: the cells to draw on each
  // row (first index) once a row below it (second) has moved onto it.
  using MovedCosts = std::array<std::array<std::int16_t, kScreenRows + 1>, kScreenRows + 1>;
  const MovedCosts* movedCosts_ = nullptr;
  // Room for the candidate drawings of a row.
  std::array<std::string, kErasuresTried + 1> scratch_;
};

}  // namespace odovant
