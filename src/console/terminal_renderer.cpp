#include "console/terminal_renderer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <type_traits>

#include "base/cp437.h"

namespace odovant {
namespace {

void AppendNumber(int value, std::string& out) {
  std::array<char, 12> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), result.ptr);
}

std::size_t Digits(int value) {
  return value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 4;
}

// Where the renderer's sequences go: counted, to weigh one choice against
// another, or appended to the output. Every sequence is written once, as a
// template over the two, so that what is weighed is what is sent.
struct CountingSink {
  std::size_t size = 0;
  void Add(char) { ++size; }
  void Add(std::string_view text) { size += text.size(); }
  void Repeat(char, std::size_t count) { size += count; }
  void Number(int value) { size += Digits(value); }
};

struct AppendingSink {
  std::string& out;
  void Add(char c) { out += c; }
  void Add(std::string_view text) { out += text; }
  void Repeat(char c, std::size_t count) { out.append(count, c); }
  void Number(int value) { AppendNumber(value, out); }
};

// CSI n final, the number left out where it is 1 (the default).
template <typename Sink>
void EmitCounted(int count, char final, Sink& sink) {
  sink.Add("\x1b[");
  if (count != 1) sink.Number(count);
  sink.Add(final);
}

std::size_t CountedLength(int count) {
  CountingSink sink;
  EmitCounted(count, 'X', sink);
  return sink.size;
}

void AppendCounted(int count, char final, std::string& out) {
  AppendingSink sink{out};
  EmitCounted(count, final, sink);
}

// CSI row;col H, leaving out what defaults to 1.
template <typename Sink>
void EmitPosition(int row, int col, Sink& sink) {
  sink.Add("\x1b[");
  if (row != 1 || col != 1) sink.Number(row);
  if (col != 1) {
    sink.Add(';');
    sink.Number(col);
  }
  sink.Add('H');
}

// A digest of a row's cells as stored, eight bytes at a time. Rows that
// differ may still share it; a match is checked cell by cell before use.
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

std::size_t Index(int row, int col) {
  return static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1));
}

// Cells are three bytes without padding: rows compare as blocks.
static_assert(std::has_unique_object_representations_v<Cell>);

bool SameRow(const Cell* a, const Cell* b) {
  return std::memcmp(a, b, sizeof(Cell) * kScreenCols) == 0;
}

}  // namespace

int AnsiFromCga(int cga) {
  static constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[static_cast<std::size_t>(cga & 7)];
}

TextAttributes TextAttributes::Of(const Cell& cell) {
  return TextAttributes{cell.Color(), cell.bg & 7, cell.Blinking()};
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

Cell FaceOf(const Cell& cell) {
  if (cell.glyph == kFullBlock && !cell.Blinking() && cell.fg < 8) {
    return Cell{' ', cell.fg, cell.fg};
  }
  if (cell.glyph == 0) return Cell{' ', cell.fg, cell.bg};
  return cell;
}

TerminalRenderer::TerminalRenderer(Charset charset) {
  for (int code = 0; code < 256; ++code) {
    GlyphBytes& glyph = glyphs_[static_cast<std::size_t>(code)];
    const auto c = static_cast<std::uint8_t>(code);
    if (charset == Charset::kUtf8) {
      const std::string_view utf8 = GlyphUtf8(c);
      std::copy(utf8.begin(), utf8.end(), glyph.bytes.begin());
      glyph.size = static_cast<std::uint8_t>(utf8.size());
    } else {
      const EightBitGlyph eight = EightBitGlyphOf(charset, c);
      glyph.bytes[0] = eight.byte;
      glyph.size = 1;
      // A blank is a blank in either set.
      if (eight.byte != ' ') glyph.lineDrawing = eight.lineDrawing ? 1 : 0;
    }
  }
  for (std::string& scratch : scratch_) scratch.reserve(1024);
}

void TerminalRenderer::Invalidate() {
  rowKnown_.fill(false);
  digestFresh_.fill(false);
  sidesKnown_.fill(false);
  surroundKnown_ = false;
  marginsKnown_ = false;
  pen_ = Pen{};
  cursorShown_.reset();
}

void TerminalRenderer::SetWindow(int rows, int cols) {
  rows_ = std::max(rows, kScreenRows);
  cols_ = std::max(cols, kScreenCols);
  rowOffset_ = (rows_ - kScreenRows) / 2;
  colOffset_ = (cols_ - kScreenCols) / 2;
  marginsWanted_ = rows_ != kScreenRows;
  Invalidate();
}

void TerminalRenderer::SetBorder(int border) {
  if ((border & 7) == border_) return;
  border_ = border & 7;
  surroundKnown_ = false;
  sidesKnown_.fill(false);
}

int TerminalRenderer::CellsToDraw(int row) const {
  if (!rowKnown_[static_cast<std::size_t>(row)]) return kScreenCols;
  const Cell* wanted = wanted_.data() + Index(row, 1);
  const Cell* shown = shown_.data() + Index(row, 1);
  if (SameRow(wanted, shown)) return 0;
  int count = 0;
  for (int col = 0; col < kScreenCols; ++col) {
    if (!(wanted[col] == shown[col])) ++count;
  }
  return count;
}

TerminalRenderer::Move TerminalRenderer::PlanMove(const Pen& pen, int row, int col) const {
  Move move;
  if (pen.row == 0) return move;  // only an absolute position is sure
  const auto length = [&](const Move& candidate) {
    CountingSink sink;
    EmitMove(pen, row, col, candidate, sink);
    return sink.size;
  };
  // The row first, then the column; a later choice only where it is
  // shorter. Relative and line moves keep the column.
  move.position = false;
  const int rows = row - pen.row;
  if (rows != 0) {
    move.down = Move::Down::kRow;
    if (InPicture(pen.row) && InPicture(row)) {
      const Move::Down tries[] = {Move::Down::kLineFeeds, Move::Down::kDown, Move::Down::kUp};
      for (const Move::Down down : tries) {
        if ((down == Move::Down::kLineFeeds && (rows < 0 || rows > 4)) ||
            (down == Move::Down::kDown && rows < 0) || (down == Move::Down::kUp && rows > 0)) {
          continue;
        }
        Move candidate = move;
        candidate.down = down;
        Move rowOnly = move;
        rowOnly.across = Move::Across::kNone;
        candidate.across = Move::Across::kNone;
        if (length(candidate) < length(rowOnly)) move.down = down;
      }
    }
  }
  const int cols = pen.col == 0 ? 0 : col - pen.col;
  if (pen.col != col) {
    move.across = col == 1 ? Move::Across::kReturn : Move::Across::kColumn;
    const Move::Across tries[] = {Move::Across::kRight, Move::Across::kBackspaces,
                                  Move::Across::kLeft};
    for (const Move::Across across : tries) {
      if ((across == Move::Across::kRight && cols <= 0) ||
          (across == Move::Across::kBackspaces && (cols >= 0 || -cols > 4)) ||
          (across == Move::Across::kLeft && cols >= 0)) {
        continue;
      }
      Move candidate = move;
      candidate.across = across;
      if (length(candidate) < length(move)) move.across = across;
    }
  }
  Move position;
  if (length(position) <= length(move)) return position;
  return move;
}

template <typename Sink>
void TerminalRenderer::EmitMove(const Pen& pen, int row, int col, const Move& move,
                                Sink& sink) const {
  if (move.position) {
    EmitPosition(row, col, sink);
    return;
  }
  const int rows = row - pen.row;
  const int cols = col - pen.col;
  // A carriage return goes first, as in CR LF.
  if (move.across == Move::Across::kReturn) sink.Add('\r');
  switch (move.down) {
    case Move::Down::kRow:
      EmitCounted(row, 'd', sink);
      break;
    case Move::Down::kLineFeeds:
      sink.Repeat('\n', static_cast<std::size_t>(rows));
      break;
    case Move::Down::kDown:
      EmitCounted(rows, 'B', sink);
      break;
    case Move::Down::kUp:
      EmitCounted(-rows, 'A', sink);
      break;
    case Move::Down::kNone:
      break;
  }
  switch (move.across) {
    case Move::Across::kColumn:
      EmitCounted(col, 'G', sink);
      break;
    case Move::Across::kRight:
      EmitCounted(cols, 'C', sink);
      break;
    case Move::Across::kBackspaces:
      sink.Repeat('\b', static_cast<std::size_t>(-cols));
      break;
    case Move::Across::kLeft:
      EmitCounted(-cols, 'D', sink);
      break;
    case Move::Across::kReturn:
    case Move::Across::kNone:
      break;
  }
}

std::size_t TerminalRenderer::MoveLength(const Pen& pen, int row, int col) const {
  if (pen.row == row && pen.col == col) return 0;
  CountingSink sink;
  EmitMove(pen, row, col, PlanMove(pen, row, col), sink);
  return sink.size;
}

void TerminalRenderer::MoveTo(Pen& pen, int row, int col, std::string& out) const {
  if (pen.row == row && pen.col == col) return;
  AppendingSink sink{out};
  EmitMove(pen, row, col, PlanMove(pen, row, col), sink);
  pen.row = row;
  pen.col = col;
}

template <typename Sink>
void TerminalRenderer::EmitEraseToEnd(int col, Sink& sink) const {
  // Erasing to the end of the line would take the surround on the right too.
  if (colOffset_ + kScreenCols == cols_) {
    sink.Add("\x1b[K");
  } else {
    EmitCounted(kScreenCols + 1 - col, 'X', sink);
  }
}

std::size_t TerminalRenderer::EraseToEndLength(int col) const {
  CountingSink sink;
  EmitEraseToEnd(col, sink);
  return sink.size;
}

void TerminalRenderer::EraseToEnd(int col, std::string& out) const {
  AppendingSink sink{out};
  EmitEraseToEnd(col, sink);
}

void TerminalRenderer::SetAttributes(Pen& pen, const Cell& face, std::string& out) const {
  const TextAttributes wanted = TextAttributes::Of(face);
  if (!pen.attributes || !(*pen.attributes == wanted)) AppendSgr(pen.attributes, wanted, out);
}

bool TerminalRenderer::FitsCharset(const Pen& pen, std::uint8_t glyph) const {
  const int set = glyphs_[glyph].lineDrawing;
  return set < 0 || (pen.lineDrawing && *pen.lineDrawing == (set == 1));
}

void TerminalRenderer::Put(Pen& pen, std::uint8_t glyph, std::string& out) const {
  const GlyphBytes& bytes = glyphs_[glyph];
  if (!FitsCharset(pen, glyph)) {
    const bool lineDrawing = bytes.lineDrawing == 1;
    out += lineDrawing ? "\x1b(0" : "\x1b(B";
    pen.lineDrawing = lineDrawing;
  }
  if (bytes.size == 1) {
    out += bytes.bytes[0];
  } else {
    out.append(bytes.bytes.data(), bytes.size);
  }
  // After the window's last column terminals differ on where the cursor
  // stands.
  pen.col = pen.col == cols_ ? 0 : pen.col + 1;
}

// What the terminal shows in one row as a pass over it goes on, beside what
// the row is to show: which cells are right already, and where the next one
// to draw is.
class TerminalRenderer::RowView {
 public:
  RowView(const Row& want, const Cell* shown) : want_(want) {
    if (shown == nullptr) return;
    std::copy_n(shown, kScreenCols, view_.begin() + 1);
    std::fill(known_.begin() + 1, known_.begin() + kScreenCols + 1, true);
  }

  const Cell& Want(int col) const { return want_[static_cast<std::size_t>(col)]; }
  const Cell& Shows(int col) const { return view_[static_cast<std::size_t>(col)]; }
  bool Correct(int col) const {
    return known_[static_cast<std::size_t>(col)] && Shows(col) == Want(col);
  }
  int NextToDraw(int col) const {
    while (col <= kScreenCols && Correct(col)) ++col;
    return col;
  }
  // The terminal shows face from column from to column to.
  void Set(int from, int to, const Cell& face) {
    for (int col = from; col <= to; ++col) {
      view_[static_cast<std::size_t>(col)] = face;
      known_[static_cast<std::size_t>(col)] = true;
    }
  }
  // For the faces of the row's blank runs: the last cell that shows right
  // in another face as the pass starts (0 for none). The cells right of a
  // run are not touched before the run is drawn, so this stays true for
  // them.
  int LastKeptCell(const Cell& face) {
    for (std::size_t i = 0; i < keptFaces_; ++i) {
      if (lastKept_[i].first == face) return lastKept_[i].second;
    }
    int last = 0;
    for (int c = kScreenCols; c >= 1 && last == 0; --c) {
      if (Correct(c) && !(Want(c) == face)) last = c;
    }
    if (keptFaces_ < lastKept_.size()) lastKept_[keptFaces_++] = {face, last};
    return last;
  }

 private:
  const Row& want_;
  Row view_{};
  std::array<bool, kScreenCols + 2> known_{};
  std::array<std::pair<Cell, int>, 4> lastKept_{};
  std::size_t keptFaces_ = 0;
};

void TerminalRenderer::RewriteToReach(int line, int col, const RowView& view, Pen& pen,
                                      std::string& out) const {
  // Going right over a few cells that already show in the attributes in
  // force: writing them again can be shorter than a move.
  if (pen.row != line || pen.col == 0 || pen.col >= colOffset_ + col || pen.col < colOffset_ + 1 ||
      !pen.attributes) {
    return;
  }
  const std::size_t limit = MoveLength(pen, line, colOffset_ + col);
  std::size_t length = 0;
  bool fits = true;
  for (int c = pen.col - colOffset_; c < col && fits; ++c) {
    const Cell& cell = view.Shows(c);
    length += glyphs_[cell.glyph].size;
    fits = length < limit && view.Correct(c) && TextAttributes::Of(cell) == *pen.attributes &&
           FitsCharset(pen, cell.glyph);
  }
  if (!fits) return;
  for (int c = pen.col - colOffset_; c < col; ++c) Put(pen, view.Shows(c).glyph, out);
}

bool TerminalRenderer::DrawBlankRun(int line, int& col, RowView& view, Pen& pen,
                                    std::string& out) const {
  const auto at = [&](int c) { return colOffset_ + c; };
  const Cell& face = view.Want(col);
  // A run of blanks in one face: written as blanks, erased by ECH, or
  // erased to the end of the row when nothing to its right is lost.
  int last = col;
  while (last < kScreenCols && view.Want(last + 1) == face && !view.Correct(last + 1)) ++last;
  const int run = last - col + 1;
  const int next = view.NextToDraw(last + 1);
  // Erasing to the end of the row must not take a cell that already
  // shows right in another face.
  const bool rowEraseFits = view.LastKeptCell(face) <= last;
  int nextAfterRowErase = last + 1;
  if (rowEraseFits) {
    while (nextAfterRowErase <= kScreenCols && view.Want(nextAfterRowErase) == face) {
      ++nextAfterRowErase;
    }
  }
  Pen afterBlanks = pen;
  afterBlanks.col = at(last) == cols_ ? 0 : at(last) + 1;
  const std::size_t blanks = static_cast<std::size_t>(run) +
                             (next <= kScreenCols ? MoveLength(afterBlanks, line, at(next)) : 0);
  const std::size_t ech =
      CountedLength(run) + (next <= kScreenCols ? MoveLength(pen, line, at(next)) : 0);
  const std::size_t rowErase =
      rowEraseFits ? EraseToEndLength(col) + (nextAfterRowErase <= kScreenCols
                                                  ? MoveLength(pen, line, at(nextAfterRowErase))
                                                  : 0)
                   : static_cast<std::size_t>(-1);
  if (blanks <= ech && blanks <= rowErase) {
    for (int c = col; c <= last; ++c) Put(pen, ' ', out);
    view.Set(col, last, face);
    col = last + 1;
    return true;
  }
  if (rowErase < ech) {
    EraseToEnd(col, out);
    view.Set(col, kScreenCols, face);
  } else {
    AppendCounted(run, 'X', out);
    view.Set(col, last, face);
  }
  col = last + 1;
  return false;  // the cursor stayed behind
}

void TerminalRenderer::DrawRowPass(int row, const Row& want, const Erasure& first, Pen& pen,
                                   std::string& out) const {
  const int line = rowOffset_ + row;
  RowView view(want,
               rowKnown_[static_cast<std::size_t>(row)] ? shown_.data() + Index(row, 1) : nullptr);
  if (first.from > 0) {
    MoveTo(pen, line, colOffset_ + first.from, out);
    SetAttributes(pen, first.face, out);
    if (first.to == kScreenCols) {
      EraseToEnd(first.from, out);
    } else {
      AppendCounted(first.to - first.from + 1, 'X', out);
    }
    view.Set(first.from, first.to, first.face);
  }
  int col = 1;
  for (;;) {
    col = view.NextToDraw(col);
    if (col > kScreenCols) break;
    RewriteToReach(line, col, view, pen, out);
    MoveTo(pen, line, colOffset_ + col, out);
    // Draws from col on while the cursor follows.
    while (col <= kScreenCols && !view.Correct(col)) {
      const Cell& face = view.Want(col);
      SetAttributes(pen, face, out);
      if (face.glyph != ' ') {
        Put(pen, face.glyph, out);
        view.Set(col, col, face);
        ++col;
        continue;
      }
      if (!DrawBlankRun(line, col, view, pen, out)) break;
    }
  }
}

std::optional<TextAttributes> TerminalRenderer::NextRowStarts(int row) const {
  for (int next = row + 1; next <= kScreenRows; ++next) {
    const Cell* wanted = wanted_.data() + Index(next, 1);
    const Cell* shown = shown_.data() + Index(next, 1);
    if (!rowKnown_[static_cast<std::size_t>(next)]) return TextAttributes::Of(wanted[0]);
    if (SameRow(wanted, shown)) continue;
    int col = 0;
    while (wanted[col] == shown[col]) ++col;
    return TextAttributes::Of(wanted[col]);
  }
  return std::nullopt;
}

void TerminalRenderer::DrawRow(int row, std::string& out) {
  const auto r = static_cast<std::size_t>(row);
  Row want{};
  std::copy_n(wanted_.data() + Index(row, 1), kScreenCols, want.begin() + 1);
  const Cell* shown = shown_.data() + Index(row, 1);
  const bool known = rowKnown_[r];

  // Erasing the row from its first changed cell in the face of some of its
  // changed blanks, to its end or to the last of those blanks, may beat
  // drawing around what stays: worth trying when many cells change.
  struct BlankFace {
    Cell face;
    int count = 0;
    int last = 0;  // the last changed cell in that face
  };
  int first = 0;
  int changed = 0;
  std::array<BlankFace, 4> blanks{};
  std::size_t blankFaces = 0;
  for (int col = 1; col <= kScreenCols; ++col) {
    const Cell& face = want[static_cast<std::size_t>(col)];
    if (known && shown[col - 1] == face) continue;
    if (first == 0) first = col;
    ++changed;
    if (face.glyph != ' ') continue;
    std::size_t i = 0;
    while (i < blankFaces && !(blanks[i].face == face)) ++i;
    if (i == blankFaces && blankFaces < blanks.size()) blanks[blankFaces++].face = face;
    if (i < blankFaces) {
      ++blanks[i].count;
      blanks[i].last = col;
    }
  }
  constexpr int kWorthTrying = 8;
  // Most frequent first.
  for (std::size_t i = 1; i < blankFaces; ++i) {
    for (std::size_t j = i; j > 0 && blanks[j].count > blanks[j - 1].count; --j) {
      std::swap(blanks[j], blanks[j - 1]);
    }
  }
  std::array<Erasure, kErasuresTried> erasures{};
  std::size_t erasureCount = 0;
  if (changed >= kWorthTrying) {
    for (std::size_t i = 0; i < blankFaces; ++i) {
      const Cell& face = blanks[i].face;
      // The two most frequent faces, and the one in force, which costs no
      // colour change to erase in.
      const bool inForce = pen_.attributes && *pen_.attributes == TextAttributes::Of(face);
      if ((i >= 2 && !inForce) || erasureCount + 2 > kErasuresTried) continue;
      // In a row partly shown already, the pass itself erases from a blank
      // run to the end unless a cell to the right that shows right would
      // go: only then is erasing to the end first worth a try.
      bool toEnd = !known;
      for (int col = first + 1; col <= kScreenCols && !toEnd; ++col) {
        const Cell& kept = want[static_cast<std::size_t>(col)];
        toEnd = shown[col - 1] == kept && !(kept == face);
      }
      if (toEnd) erasures[erasureCount++] = Erasure{first, kScreenCols, face};
      // Erasing only up to the face's last blank keeps the colours of what
      // follows it in force.
      if (blanks[i].last > first && blanks[i].last < kScreenCols) {
        erasures[erasureCount++] = Erasure{first, blanks[i].last, face};
      }
    }
  }
  if (erasureCount == 0) {
    DrawRowPass(row, want, Erasure{}, pen_, out);
  } else {
    // The plain pass, and each erasure first, side by side: the shortest
    // is kept, counting the colour change the next row drawn would start
    // with after it.
    const std::optional<TextAttributes> next = NextRowStarts(row);
    const auto weight = [&](std::size_t i, const Pen& pen) {
      std::size_t change = 0;
      if (next && pen.attributes != next) {
        std::optional<TextAttributes> from = pen.attributes;
        std::string sgr;
        AppendSgr(from, *next, sgr);
        change = sgr.size();
      }
      return scratch_[i].size() + change;
    };
    std::array<Pen, kErasuresTried + 1> pens{};
    pens.fill(pen_);
    scratch_[0].clear();
    DrawRowPass(row, want, Erasure{}, pens[0], scratch_[0]);
    std::size_t best = 0;
    std::size_t bestWeight = weight(0, pens[0]);
    for (std::size_t i = 1; i <= erasureCount; ++i) {
      scratch_[i].clear();
      DrawRowPass(row, want, erasures[i - 1], pens[i], scratch_[i]);
      const std::size_t w = weight(i, pens[i]);
      if (w < bestWeight) {
        best = i;
        bestWeight = w;
      }
    }
    out += scratch_[best];
    pen_ = pens[best];
  }
  std::copy_n(want.begin() + 1, kScreenCols,
              shown_.begin() + static_cast<std::ptrdiff_t>(Index(row, 1)));
  rowKnown_[r] = true;
  digestFresh_[r] = false;
}

int TerminalRenderer::ScrollIfShorter(const std::array<int, kScreenRows + 1>& inPlace,
                                      std::string& out, int leastGain, int onlyBy,
                                      std::array<int, kScreenRows>* gainsBy) {
  // Rows are compared as a whole through a digest of their faces.
  std::array<std::uint64_t, kScreenRows + 1> wanted{};
  for (int row = 1; row <= kScreenRows; ++row) {
    const auto r = static_cast<std::size_t>(row);
    wanted[r] = RowDigest(wanted_.data() + Index(row, 1));
    if (rowKnown_[r] && !digestFresh_[r]) {
      shownDigest_[r] = RowDigest(shown_.data() + Index(row, 1));
      digestFresh_[r] = true;
    }
  }
  // The cells to draw on row once the row from has moved onto it: none
  // where they match, else those that differ (a row like another, a record
  // with other figures in the same places, comes in for a few cells).
  const auto movedCost = [&](int row, int from) {
    const auto f = static_cast<std::size_t>(from);
    if (movedCosts_ != nullptr) return int{(*movedCosts_)[static_cast<std::size_t>(row)][f]};
    if (!rowKnown_[f]) return kScreenCols;
    const Cell* want = wanted_.data() + Index(row, 1);
    const Cell* shown = shown_.data() + Index(from, 1);
    if (wanted[static_cast<std::size_t>(row)] == shownDigest_[f] && SameRow(want, shown)) return 0;
    int count = 0;
    for (int col = 0; col < kScreenCols; ++col) count += want[col] == shown[col] ? 0 : 1;
    return count;
  };

  // Deleting `by` lines at row `top` moves rows top+by..25 up to top..25-by
  // and leaves `by` rows of blanks in unknown colours at the bottom, which
  // are drawn afterwards.
  constexpr int kScrollCells = 12;  // about the bytes of the move and the deletion
  int bestGain = leastGain;
  int bestTop = 0;
  int bestBy = 0;
  if (gainsBy != nullptr) gainsBy->fill(kAnyGain);
  for (int by = 1; by < kScreenRows; ++by) {
    if (onlyBy > 0 && by != onlyBy) continue;
    int inPlaceCost = 0;
    for (int row = kScreenRows - by + 1; row <= kScreenRows; ++row) {
      inPlaceCost += inPlace[static_cast<std::size_t>(row)];
    }
    int scrolledCost = by * kScreenCols + kScrollCells;
    // Only where some row comes in closer to what it is to show.
    bool anyMatch = false;
    for (int top = kScreenRows - by; top >= 1; --top) {
      const int moved = movedCost(top, top + by);
      inPlaceCost += inPlace[static_cast<std::size_t>(top)];
      scrolledCost += moved;
      anyMatch = anyMatch || moved < inPlace[static_cast<std::size_t>(top)];
      if (anyMatch && gainsBy != nullptr) {
        int& gain = (*gainsBy)[static_cast<std::size_t>(by)];
        gain = std::max(gain, inPlaceCost - scrolledCost);
      }
      if (anyMatch && inPlaceCost - scrolledCost > bestGain) {
        bestGain = inPlaceCost - scrolledCost;
        bestTop = top;
        bestBy = by;
      }
    }
  }
  if (bestBy == 0) return 0;

  MoveTo(pen_, rowOffset_ + bestTop, colOffset_ + 1, out);
  AppendCounted(bestBy, 'M', out);
  const auto first = shown_.begin() + static_cast<std::ptrdiff_t>(Index(bestTop, 1));
  std::move(first + bestBy * kScreenCols, shown_.end(), first);
  for (int row = bestTop; row <= kScreenRows; ++row) {
    const auto r = static_cast<std::size_t>(row);
    const bool moved = row <= kScreenRows - bestBy;
    const std::size_t from = r + static_cast<std::size_t>(bestBy);
    rowKnown_[r] = moved && rowKnown_[from];
    digestFresh_[r] = moved && digestFresh_[from];
    if (moved) shownDigest_[r] = shownDigest_[from];
    // The surround of the rows that came in is blank in unknown colours.
    if (!moved) sidesKnown_[r] = false;
  }
  // Terminals differ on the column the cursor is left in.
  pen_.col = 0;
  return bestTop;
}

void TerminalRenderer::PaintSurround(std::string& out) {
  const bool hasSides = cols_ > kScreenCols;
  if (surroundKnown_ && (!hasSides || std::all_of(sidesKnown_.begin() + 1, sidesKnown_.end(),
                                                  [](bool known) { return known; }))) {
    return;
  }
  const auto paint = [&](int row, int col, std::string_view erase) {
    MoveTo(pen_, row, col, out);
    // Only the background shows on an erased cell.
    TextAttributes wanted{pen_.attributes ? pen_.attributes->fg : 7, border_, false};
    if (!pen_.attributes || !(*pen_.attributes == wanted)) AppendSgr(pen_.attributes, wanted, out);
    out += erase;
  };
  if (!surroundKnown_) {
    for (int row = 1; row <= rows_; ++row) {
      if (!InPicture(row)) paint(row, 1, "\x1b[2K");
    }
    surroundKnown_ = true;
  }
  if (!hasSides) return;
  std::string left = "\x1b[";
  AppendNumber(colOffset_, left);
  left += 'X';
  for (int row = 1; row <= kScreenRows; ++row) {
    auto& known = sidesKnown_[static_cast<std::size_t>(row)];
    if (known) continue;
    if (colOffset_ > 0) paint(rowOffset_ + row, 1, left);
    if (colOffset_ + kScreenCols < cols_)
      paint(rowOffset_ + row, colOffset_ + kScreenCols + 1, "\x1b[K");
    known = true;
  }
}

void TerminalRenderer::DrawChanges(std::array<int, kScreenRows + 1> toDraw, std::string& out) {
  const int changedRows = static_cast<int>(
      std::count_if(toDraw.begin() + 1, toDraw.end(), [](int n) { return n > 0; }));
  const bool anyKnown = std::find(rowKnown_.begin() + 1, rowKnown_.end(), true) != rowKnown_.end();
  if (changedRows <= 1 || !anyKnown) {
    DrawRows(toDraw, 0, out);
    return;
  }
  // Moving rows is chosen by cells, which blanks drawn as erasures make a
  // rough guess of bytes: the move by each distance that brings some row
  // closer is also drawn, beside, and the shortest drawing kept.
  // Every drawing below starts from this state: what moving a row onto
  // another costs is counted once for them all.
  MovedCosts costs{};
  for (int row = 1; row < kScreenRows; ++row) {
    for (int from = row + 1; from <= kScreenRows; ++from) {
      int count = kScreenCols;
      if (rowKnown_[static_cast<std::size_t>(from)]) {
        const Cell* want = wanted_.data() + Index(row, 1);
        const Cell* shown = shown_.data() + Index(from, 1);
        count = 0;
        for (int col = 0; col < kScreenCols; ++col) count += want[col] == shown[col] ? 0 : 1;
      }
      costs[static_cast<std::size_t>(row)][static_cast<std::size_t>(from)] =
          static_cast<std::int16_t>(count);
    }
  }
  movedCosts_ = &costs;
  const TerminalRenderer saved = *this;
  std::string plainOut;
  std::array<int, kScreenRows> gains{};
  {
    TerminalRenderer probe = saved;
    std::string ignored;
    probe.ScrollIfShorter(toDraw, ignored, kAnyGain, 0, &gains);
  }
  const int plainFrom = ScrollIfShorter(toDraw, plainOut);
  DrawRows(toDraw, plainFrom, plainOut);
  constexpr int kDistancesTried = kScreenRows - 1;
  std::optional<TerminalRenderer> best;
  std::string bestOut;
  int bestBy = 0;
  int bestFrom = 0;
  for (int tried = 0; tried < kDistancesTried; ++tried) {
    // Those the count rates a loss are passed over.
    const auto most = std::max_element(gains.begin() + 1, gains.end());
    if (*most <= -kScreenCols) break;
    const int by = static_cast<int>(most - gains.begin());
    *most = kAnyGain;
    // From the state before the plain drawing.
    TerminalRenderer moved = saved;
    std::string movedOut;
    const int movedFrom = moved.ScrollIfShorter(toDraw, movedOut, kAnyGain, by);
    if (movedFrom == 0) continue;
    moved.DrawRows(toDraw, movedFrom, movedOut);
    if (movedOut.size() < (best ? bestOut.size() : plainOut.size())) {
      best = std::move(moved);
      bestOut = std::move(movedOut);
      bestBy = by;
      bestFrom = movedFrom;
    }
  }
  // The best move may leave rows below it that are shorter drawn over the
  // display erased from one of them on.
  for (int from = bestFrom + 1; bestBy > 0 && from <= kScreenRows; ++from) {
    TerminalRenderer moved = saved;
    std::string movedOut;
    moved.ScrollIfShorter(toDraw, movedOut, kAnyGain, bestBy);
    std::array<int, kScreenRows + 1> left = toDraw;
    for (int row = bestFrom; row <= kScreenRows; ++row) {
      left[static_cast<std::size_t>(row)] = moved.CellsToDraw(row);
    }
    if (!moved.DrawErased(from, left, movedOut) || movedOut.size() >= bestOut.size()) continue;
    best = std::move(moved);
    bestOut = std::move(movedOut);
  }
  if (best) {
    *this = std::move(*best);
    out += bestOut;
  } else {
    out += plainOut;
  }
  movedCosts_ = nullptr;
}

void TerminalRenderer::DrawRows(std::array<int, kScreenRows + 1> toDraw, int movedFrom,
                                std::string& out) {
  // Only the rows from the moved ones down have changed.
  if (movedFrom > 0) {
    for (int row = movedFrom; row <= kScreenRows; ++row) {
      toDraw[static_cast<std::size_t>(row)] = CellsToDraw(row);
    }
  }
  if (rows_ > kScreenRows || cols_ > kScreenCols) PaintSurround(out);
  for (int row = 1; row <= kScreenRows; ++row) {
    if (toDraw[static_cast<std::size_t>(row)] > 0) DrawRow(row, out);
  }
}

bool TerminalRenderer::MayErase(int from) const {
  // Some terminal emulators (pyte among them) leave cells never written in
  // their default colours when the display is erased: the rows not known
  // stay so, and are drawn whole afterwards. Erasing is only worth it over
  // some row that is known.
  bool anyKnown = false;
  for (int row = from; row <= kScreenRows && !anyKnown; ++row) {
    anyKnown = rowKnown_[static_cast<std::size_t>(row)];
  }
  if (!anyKnown) return false;
  const bool hasSurround = rows_ > kScreenRows || cols_ > kScreenCols;
  return !hasSurround || (surroundKnown_ && (cols_ == kScreenCols ||
                                             std::all_of(sidesKnown_.begin() + 1, sidesKnown_.end(),
                                                         [](bool known) { return known; })));
}

bool TerminalRenderer::DrawErased(int from, std::array<int, kScreenRows + 1> toDraw,
                                  std::string& out) {
  if (!MayErase(from)) return false;
  const bool hasSurround = rows_ > kScreenRows || cols_ > kScreenCols;
  // The face most blanks from that row on have.
  std::array<std::pair<Cell, int>, 8> faces{};
  std::size_t faceCount = 0;
  for (std::size_t i = Index(from, 1); i < wanted_.size(); ++i) {
    const Cell& face = wanted_[i];
    if (face.glyph != ' ') continue;
    std::size_t f = 0;
    while (f < faceCount && !(faces[f].first == face)) ++f;
    if (f == faceCount) {
      if (faceCount == faces.size()) continue;
      faces[faceCount++] = {face, 0};
    }
    ++faces[f].second;
  }
  if (faceCount == 0) return false;
  std::size_t most = 0;
  for (std::size_t f = 1; f < faceCount; ++f) {
    if (faces[f].second > faces[most].second) most = f;
  }
  const Cell erase = faces[most].first;

  if (from > 1) MoveTo(pen_, rowOffset_ + from, colOffset_ + 1, out);
  SetAttributes(pen_, erase, out);
  out += from == 1 ? "\x1b[2J" : "\x1b[J";
  for (int row = from; row <= kScreenRows; ++row) {
    const auto r = static_cast<std::size_t>(row);
    std::fill_n(shown_.begin() + static_cast<std::ptrdiff_t>(Index(row, 1)), kScreenCols, erase);
    digestFresh_[r] = false;
    toDraw[r] = CellsToDraw(row);
  }
  if (hasSurround && (erase.bg & 7) != border_) {
    // The surround took the erasure's colour: painted again.
    surroundKnown_ = false;
    for (int row = from; row <= kScreenRows; ++row)
      sidesKnown_[static_cast<std::size_t>(row)] = false;
  }
  if (hasSurround) PaintSurround(out);
  for (int row = 1; row <= kScreenRows; ++row) {
    if (toDraw[static_cast<std::size_t>(row)] > 0) DrawRow(row, out);
  }
  return true;
}

void TerminalRenderer::Render(const CellGrid& cells, int cursorRow, int cursorCol, std::string& out,
                              const std::optional<TextAttributes>& typing) {
  // The faces of the rows that changed since they were last asked for, and
  // what drawing each row in place costs, in cells.
  std::array<int, kScreenRows + 1> toDraw{};
  int changedRows = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    const auto r = static_cast<std::size_t>(row);
    const std::size_t at = Index(row, 1);
    if (!rowKnown_[r] || !SameRow(cells.data() + at, lastCells_.data() + at)) {
      for (std::size_t i = at; i < at + kScreenCols; ++i) wanted_[i] = FaceOf(cells[i]);
      std::copy_n(cells.data() + at, kScreenCols, lastCells_.data() + at);
      toDraw[r] = CellsToDraw(row);
    }
    if (toDraw[r] > 0) ++changedRows;
  }
  const bool surroundChanges =
      (rows_ > kScreenRows || cols_ > kScreenCols) &&
      (!surroundKnown_ ||
       (cols_ > kScreenCols && !std::all_of(sidesKnown_.begin() + 1, sidesKnown_.end(),
                                            [](bool known) { return known; })));
  // The cursor would flicker across a large update.
  if ((changedRows > 1 || surroundChanges || !marginsKnown_) && cursorShown_ != false) {
    out += "\x1b[?25l";
    cursorShown_ = false;
  }
  if (!marginsKnown_ && !marginsWanted_ && !marginsSet_) marginsKnown_ = true;
  if (!marginsKnown_) {
    // Line deletion moves the rows down to the bottom margin: the picture's
    // last row.
    out += "\x1b[";
    if (marginsWanted_) {
      AppendNumber(rowOffset_ + 1, out);
      out += ';';
      AppendNumber(rowOffset_ + kScreenRows, out);
    }
    out += 'r';
    marginsSet_ = marginsSet_ || marginsWanted_;
    marginsKnown_ = true;
    pen_.row = 0;  // setting margins homes the cursor
    pen_.col = 0;
  }
  // A large change may be shorter with the display erased first, from the
  // first changed row or from the top.
  int blanksToDraw = 0;
  int firstChanged = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    if (toDraw[static_cast<std::size_t>(row)] == 0) continue;
    if (firstChanged == 0) firstChanged = row;
    const Cell* wanted = wanted_.data() + Index(row, 1);
    const Cell* shown = shown_.data() + Index(row, 1);
    const bool known = rowKnown_[static_cast<std::size_t>(row)];
    for (int col = 0; col < kScreenCols; ++col) {
      if (wanted[col].glyph == ' ' && (!known || !(wanted[col] == shown[col]))) ++blanksToDraw;
    }
  }
  // Erasing the display from the first changed row on (from the top: the
  // whole display), tried beside the plain drawing.
  constexpr int kErasingWorthTrying = 2 * kScreenCols;
  if (changedRows > 1 && blanksToDraw >= kErasingWorthTrying && MayErase(firstChanged)) {
    TerminalRenderer erased = *this;
    std::string plainOut;
    DrawChanges(toDraw, plainOut);
    // Moving rows that scrolled, say, may have left little to gain.
    constexpr std::size_t kLeastToGain = kScreenCols;
    std::string erasedOut;
    if (plainOut.size() > kLeastToGain) erased.DrawErased(firstChanged, toDraw, erasedOut);
    if (!erasedOut.empty() && erasedOut.size() < plainOut.size()) {
      *this = std::move(erased);
      out += erasedOut;
    } else {
      out += plainOut;
    }
  } else {
    DrawChanges(toDraw, out);
  }
  MoveTo(pen_, rowOffset_ + std::clamp(cursorRow, 1, kScreenRows),
         colOffset_ + std::clamp(cursorCol, 1, kScreenCols), out);
  if (typing && (!pen_.attributes || !(*pen_.attributes == *typing))) {
    AppendSgr(pen_.attributes, *typing, out);
  }
  // Typed characters are letters: their set is chosen now, with their
  // colours, rather than before the first of them.
  if (typing && pen_.lineDrawing.value_or(false)) {
    out += "\x1b(B";
    pen_.lineDrawing = false;
  }
  if (cursorShown_ != true) {
    out += "\x1b[?25h";
    cursorShown_ = true;
  }
}

}  // namespace odovant
