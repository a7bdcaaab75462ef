#include "console/terminal_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "console/screen.h"
#include "console/whole_screen_text.h"

namespace odovant {
namespace {

// A small terminal that understands exactly what the renderer may send:
// text in the character set it was made for (UTF-8 glyphs, or one byte of an
// 8-bit set, with the DEC line-drawing set chosen by ESC ( 0 and left by
// ESC ( B); BS, CR and LF; CSI H, G, d, A, B, C, D; EL, ECH; CSI M (delete
// lines: the rows below move up inside the margins, blanks in no known colour
// come in at the bottom, and the column becomes unknown); margins (CSI r,
// which homes the cursor); SGR with the codes of the 16 colours and blink;
// and showing or hiding the cursor. Auto-wrap is off, as the backend sets it:
// writing the last column leaves the cursor there. Erasing fills cells with
// the colours in force, as a terminal that erases in the current background
// does. Anything else is a test failure, so a stray byte cannot go
// unnoticed: a data byte taken as a control, a line end that would scroll, a
// byte outside the character set, a move off the window.
class TinyTerminal {
 public:
  struct Shown {
    std::string glyph = " ";  // as received: UTF-8, or "DEC" and the byte
    int fg = -1;              // CGA colour; -1 until written
    int bg = -1;
    bool blink = false;
  };

  explicit TinyTerminal(int rows = kScreenRows, int cols = kScreenCols,
                        Charset charset = Charset::kUtf8)
      : rows_(rows), cols_(cols), charset_(charset), bottom_(rows) {
    cells_.resize(static_cast<std::size_t>(rows * cols));
  }

  void Feed(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        i = Sequence(bytes, i);
      } else if (b == '\b') {
        if (col_ <= 1) ADD_FAILURE() << "BS in the first column";
        col_ = std::max(1, col_ - 1);
        ++i;
      } else if (b == '\r') {
        col_ = 1;
        ++i;
      } else if (b == '\n') {
        if (row_ == bottom_) ADD_FAILURE() << "a line end on the bottom margin scrolls";
        row_ = std::min(row_ + 1, rows_);
        ++i;
      } else if (b < 0x20 || b == 0x7F) {
        ADD_FAILURE() << "control byte " << int(b) << " at " << i;
        ++i;
      } else {
        i = Text(bytes, i);
      }
    }
  }

  const Shown& At(int row, int col) const {
    return cells_[static_cast<std::size_t>((row - 1) * cols_ + (col - 1))];
  }
  int Row() const { return row_; }
  int Col() const { return col_; }
  // How many cells have been written as text so far.
  int Written() const { return written_; }
  bool CursorShown() const { return cursorShown_; }
  // How many line deletions it has been sent.
  int Deletions() const { return deletions_; }

  // What a model's cell must look like here: code 0 and a steady dark
  // full block are blanks (the block's on its colour).
  Shown Expected(const Cell& cell) const {
    Shown want{"", cell.Color(), cell.bg, cell.Blinking()};
    std::uint8_t glyph = cell.glyph == 0 ? ' ' : cell.glyph;
    if (glyph == 219 && !cell.Blinking() && cell.Color() < 8) {
      glyph = ' ';
      want.bg = cell.Color();
    }
    if (charset_ == Charset::kUtf8) {
      want.glyph = std::string(GlyphUtf8(glyph));
    } else {
      const EightBitGlyph eight = EightBitGlyphOf(charset_, glyph);
      want.glyph = eight.byte == ' '   ? " "
                   : eight.lineDrawing ? "DEC" + std::string(1, eight.byte)
                                       : std::string(1, eight.byte);
    }
    return want;
  }

  // Where the picture, at rowOffset, colOffset, differs from a model's
  // cells; empty when they agree.
  std::string Differences(const CellGrid& cells, int rowOffset = 0, int colOffset = 0) const {
    std::string report;
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int col = 1; col <= kScreenCols; ++col) {
        const Shown want =
            Expected(cells[static_cast<std::size_t>((row - 1) * kScreenCols + col - 1)]);
        const Shown& got = At(rowOffset + row, colOffset + col);
        if (got.glyph != want.glyph || got.fg != want.fg || got.bg != want.bg ||
            got.blink != want.blink) {
          report.append("(").append(std::to_string(row)).append(",");
          report.append(std::to_string(col)).append(") ");
        }
      }
    }
    return report;
  }

 private:
  static int CgaFromAnsi(int ansi) {
    static constexpr int kCga[] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kCga[ansi];
  }

  Shown& CellAt(int row, int col) {
    return cells_[static_cast<std::size_t>((row - 1) * cols_ + (col - 1))];
  }

  void Erase(int row, int from, int to) {
    for (int col = std::max(from, 1); col <= std::min(to, cols_); ++col) {
      CellAt(row, col) = Shown{" ", fg_, bg_, blink_};
    }
  }

  std::size_t Text(const std::string& bytes, std::size_t i) {
    std::size_t length = 1;
    std::string glyph;
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (charset_ == Charset::kUtf8) {
      if (b >= 0xF0) {
        length = 4;
      } else if (b >= 0xE0) {
        length = 3;
      } else if (b >= 0xC0) {
        length = 2;
      }
      glyph = bytes.substr(i, length);
      bool isGlyph = false;
      for (int c = 0; c < 256 && !isGlyph; ++c) {
        isGlyph = GlyphUtf8(static_cast<std::uint8_t>(c)) == glyph;
      }
      if (!isGlyph) ADD_FAILURE() << "not a glyph: " << glyph;
    } else if (lineDrawing_ && b != ' ') {
      // Only the line-drawing characters: some terminals' line-drawing set
      // also replaces + , - . and 0.
      if (b < 0x5F || b > 0x7E) ADD_FAILURE() << "byte " << int(b) << " in line drawing";
      glyph = "DEC" + std::string(1, static_cast<char>(b));
    } else {
      if (b >= 0x80 && (charset_ == Charset::kAscii || b < 0xA0)) {
        ADD_FAILURE() << "byte " << int(b) << " is not in the set";
      }
      glyph = std::string(1, static_cast<char>(b));
    }
    if (fg_ < 0 || bg_ < 0) ADD_FAILURE() << "text before any colour was set";
    CellAt(row_, col_) = Shown{glyph, fg_, bg_, blink_};
    if (col_ < cols_) ++col_;
    ++written_;
    return i + length;
  }

  std::size_t Sequence(const std::string& bytes, std::size_t i) {
    if (i + 1 < bytes.size() && bytes[i + 1] == '(') {
      if (i + 2 >= bytes.size() || (bytes[i + 2] != '0' && bytes[i + 2] != 'B')) {
        ADD_FAILURE() << "unknown character set";
      } else if (charset_ == Charset::kUtf8) {
        ADD_FAILURE() << "character sets chosen on a UTF-8 terminal";
      } else {
        lineDrawing_ = bytes[i + 2] == '0';
      }
      return i + 3;
    }
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      ADD_FAILURE() << "ESC without [ at " << i;
      return i + 1;
    }
    std::size_t j = i + 2;
    std::string params;
    while (j < bytes.size() &&
           ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == '?')) {
      params += bytes[j++];
    }
    if (j >= bytes.size()) {
      ADD_FAILURE() << "unfinished sequence";
      return j;
    }
    const char final = bytes[j];
    std::vector<int> numbers;
    std::string number;
    for (const char c : params + ";") {
      if (c == ';') {
        numbers.push_back(number.empty() ? -1 : std::stoi(number));
        number.clear();
      } else if (c != '?') {
        number += c;
      }
    }
    const auto first = [&](int fallback) { return numbers[0] < 0 ? fallback : numbers[0]; };
    const bool inMargins = row_ >= top_ && row_ <= bottom_;
    if (!params.empty() && params[0] == '?') {
      if (params != "?25" || (final != 'h' && final != 'l')) ADD_FAILURE() << "mode " << params;
      cursorShown_ = final == 'h';
    } else if (final == 'H') {
      row_ = first(1);
      col_ = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1;
    } else if (final == 'G') {
      col_ = first(1);
    } else if (final == 'd') {
      row_ = first(1);
    } else if (final == 'A' || final == 'B') {
      row_ += final == 'A' ? -first(1) : first(1);
      if (inMargins && (row_ < top_ || row_ > bottom_)) ADD_FAILURE() << "moved across a margin";
    } else if (final == 'C' || final == 'D') {
      col_ += final == 'D' ? -first(1) : first(1);
    } else if (final == 'K') {
      const int how = first(0);
      if (how == 0) Erase(row_, col_, cols_);
      if (how == 1) Erase(row_, 1, col_);
      if (how == 2) Erase(row_, 1, cols_);
      if (how > 2) ADD_FAILURE() << "EL " << how;
    } else if (final == 'X') {
      Erase(row_, col_, col_ + first(1) - 1);
    } else if (final == 'J') {
      // Like some emulators, cells never written stay as they are: the
      // renderer may erase the display only where it has drawn.
      const int how = first(0);
      for (int row = 1; row <= rows_; ++row) {
        for (int col = 1; col <= cols_; ++col) {
          const bool after = row > row_ || (row == row_ && col >= col_);
          const bool before = row < row_ || (row == row_ && col <= col_);
          const bool erased = how == 2 || (how == 0 && after) || (how == 1 && before);
          if (erased && CellAt(row, col).fg >= 0) CellAt(row, col) = Shown{" ", fg_, bg_, blink_};
        }
      }
      if (how > 2) ADD_FAILURE() << "ED " << how;
    } else if (final == 'r') {
      top_ = first(1);
      bottom_ = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : rows_;
      row_ = 1;
      col_ = 1;
    } else if (final == 'M') {
      if (!inMargins) ADD_FAILURE() << "line deletion outside the margins";
      const int count = std::min(first(1), bottom_ + 1 - row_);
      for (int row = row_; row <= bottom_; ++row) {
        for (int col = 1; col <= cols_; ++col) {
          CellAt(row, col) = row + count <= bottom_ ? CellAt(row + count, col) : Shown{};
        }
      }
      ++deletions_;
      // Terminals differ on where the column goes; text before the next
      // move lands somewhere no renderer may count on.
      col_ = 1 + (cols_ / 2);
    } else if (final == 'm') {
      if (params.empty()) ADD_FAILURE() << "empty SGR";
      for (const int n : numbers) {
        if (n >= 30 && n <= 37) {
          fg_ = CgaFromAnsi(n - 30);
        } else if (n >= 90 && n <= 97) {
          fg_ = 8 + CgaFromAnsi(n - 90);
        } else if (n >= 40 && n <= 47) {
          bg_ = CgaFromAnsi(n - 40);
        } else if (n == 5) {
          blink_ = true;
        } else if (n == 25) {
          blink_ = false;
        } else {
          ADD_FAILURE() << "SGR code " << n;
        }
      }
    } else {
      ADD_FAILURE() << "sequence ending in " << final;
    }
    if (row_ < 1 || row_ > rows_ || col_ < 1 || col_ > cols_) {
      ADD_FAILURE() << "cursor moved off the window to " << row_ << "," << col_;
      row_ = std::clamp(row_, 1, rows_);
      col_ = std::clamp(col_, 1, cols_);
    }
    return j + 1;
  }

  int rows_;
  int cols_;
  Charset charset_;
  std::vector<Shown> cells_;
  int row_ = 1;
  int col_ = 1;
  int top_ = 1;
  int bottom_;
  int fg_ = -1;
  int bg_ = -1;
  bool blink_ = false;
  bool lineDrawing_ = false;
  bool cursorShown_ = true;
  int written_ = 0;
  int deletions_ = 0;
};

// A renderer and the terminal it draws on, kept in step.
struct Rig {
  Rig() = default;
  Rig(int rows, int cols, Charset charset) : renderer(charset), terminal(rows, cols, charset) {
    renderer.SetWindow(rows, cols);
  }

  TerminalRenderer renderer;
  TinyTerminal terminal;
  std::string last;

  const std::string& Render(const Screen& screen) {
    last.clear();
    renderer.Render(screen.Cells(), screen.CursorRow(), screen.CursorCol(), last);
    terminal.Feed(last);
    return last;
  }
};

// A screen with some text in several colours, like a menu.
Screen MenuScreen() {
  Screen screen;
  screen.SetColor(7, 1);
  screen.Clear();
  screen.Locate(5, 10);
  screen.SetColor(15, 4);
  screen.Write("  FUNCTION CHOICE  ");
  screen.SetColor(7, 1);
  screen.Locate(7, 10);
  screen.Write("1. Enter maintenance data.");
  screen.Locate(15, 24);
  screen.SetColor(23, 1);
  screen.Put(219);
  screen.SetColor(7, 1);
  screen.Locate(15, 10);
  screen.Write("Choice number:");
  return screen;
}

TEST(TerminalRenderer, EchoOfATypedCharacterIsJustItsBytes) {
  Rig rig;
  Screen screen = MenuScreen();
  rig.Render(screen);
  ASSERT_EQ(rig.terminal.Differences(screen.Cells()), "");

  screen.Put('y');
  EXPECT_EQ(rig.Render(screen), "y");
  screen.Put(137);
  EXPECT_EQ(rig.Render(screen), "\xC3\xAB");
  screen.Put(0xB1);
  EXPECT_EQ(rig.Render(screen), "\xE2\x96\x92");
  // A steady block is a blank on its colour: light grey here.
  screen.Put(219);
  EXPECT_EQ(rig.Render(screen), "\x1b[47m ");
  EXPECT_EQ(rig.Render(screen), "") << "nothing changed, nothing sent";
  EXPECT_EQ(rig.terminal.Differences(screen.Cells()), "");
  EXPECT_EQ(rig.terminal.Row(), screen.CursorRow());
  EXPECT_EQ(rig.terminal.Col(), screen.CursorCol());
}

TEST(TerminalRenderer, BackspaceIsABlankBetweenTwoBackspaces) {
  Rig rig;
  Screen screen = MenuScreen();
  screen.Locate(15, 24);
  rig.Render(screen);
  const Screen before = screen;
  screen.Write("12");
  rig.Render(screen);
  // The console puts the screen back and writes what is left of the answer.
  screen = before;
  screen.Write("1");
  EXPECT_EQ(rig.Render(screen), "\b \b");
  EXPECT_EQ(rig.terminal.Differences(screen.Cells()), "");
}

TEST(TerminalRenderer, SteadyDarkBlocksGoOutAsBlanksOnTheirColour) {
  Rig rig;
  Screen screen;
  screen.SetColor(7, 1);
  screen.Clear();
  rig.Render(screen);
  // A band of black blocks, a shadow, and blocks that must stay glyphs: a
  // blinking one, a bright one and half blocks.
  screen.SetColor(0, 1);
  screen.Locate(4, 10);
  screen.Write(std::string(61, '\xDB'));
  screen.SetColor(7 + kBlink, 1);
  screen.Locate(15, 24);
  screen.Put(219);
  screen.SetColor(15, 1);
  screen.Put(219);
  screen.SetColor(7, 1);
  screen.Write("\xDC\xDF\xDD\xDE");
  const std::string& sent = rig.Render(screen);
  EXPECT_EQ(rig.terminal.Differences(screen.Cells()), "");
  EXPECT_EQ(rig.terminal.At(4, 10).glyph, " ");
  EXPECT_EQ(rig.terminal.At(4, 70).bg, 0);
  std::size_t blocks = 0;
  for (std::size_t at = sent.find("\xE2\x96\x88"); at != std::string::npos;
       at = sent.find("\xE2\x96\x88", at + 1)) {
    ++blocks;
  }
  EXPECT_EQ(blocks, 2u) << "only the blinking and the bright block are glyphs";
  EXPECT_NE(sent.find("\xE2\x96\x84\xE2\x96\x80\xE2\x96\x8C\xE2\x96\x90"), std::string::npos);
  // The band is one erasure in black, not 61 glyphs of three bytes.
  EXPECT_NE(sent.find("\x1b[30;40m\x1b[61X"), std::string::npos) << sent;
}

TEST(TerminalRenderer, BlankRunsAreErased) {
  // A blue screen with a line of text: each row is erased to its end, and a
  // long blank run between two texts is erased in place.
  Rig rig;
  Screen screen;
  screen.SetColor(7, 1);
  screen.Clear();
  screen.Locate(12, 5);
  screen.Write("left");
  screen.Locate(12, 70);
  screen.Write("right");
  screen.Locate(1, 1);
  const std::string& sent = rig.Render(screen);
  EXPECT_EQ(rig.terminal.Differences(screen.Cells()), "");
  EXPECT_NE(sent.find("\x1b[K"), std::string::npos);
  // 25 rows of a line end and an erasure, the two texts, a colour change
  // and the cursor: far below 80 blanks a row.
  EXPECT_LT(sent.size(), 25u * 5 + 40) << sent.size();

  // The texts go: erased, with the cursor moved only where something is
  // drawn.
  screen.Locate(12, 5);
  screen.Write("    ");
  screen.Locate(12, 70);
  screen.Write("     ");
  screen.Locate(1, 1);
  const std::string& erased = rig.Render(screen);
  EXPECT_EQ(rig.terminal.Differences(screen.Cells()), "");
  EXPECT_LE(erased.size(), 24u) << erased;
}

TEST(TerminalRenderer, EightBitSetsDrawBoxesInLineDrawingAndLettersAsThemselves) {
  struct SetCase {
    Charset charset;
    const char* letter;  // how e with diaeresis goes out
  };
  const SetCase cases[] = {
      {Charset::kLatin1, "\xEB"}, {Charset::kLatin9, "\xEB"}, {Charset::kAscii, "e"}};
  for (const auto& c : cases) {
    Rig rig(kScreenRows, kScreenCols, c.charset);
    Screen screen = MenuScreen();
    screen.SetColor(7, 1);
    screen.Locate(3, 8);
    screen.Write("\xC9\xCD\xCD\xCD\xBB");  // a double box's top
    screen.Locate(4, 8);
    screen.Write("\xBA Citro\x89n \xBA");
    const std::string& sent = rig.Render(screen);
    EXPECT_EQ(rig.terminal.Differences(screen.Cells()), "") << static_cast<int>(c.charset);
    EXPECT_NE(sent.find("\x1b(0lqqqk"), std::string::npos) << sent;
    EXPECT_NE(sent.find(std::string("Citro") + c.letter + "n"), std::string::npos) << sent;
    for (const char byte : sent) {
      const auto b = static_cast<unsigned char>(byte);
      EXPECT_TRUE(b < 0x80 || (c.charset != Charset::kAscii && b >= 0xA0)) << int(b);
    }
  }
}

TEST(TerminalRenderer, FirstCharacterAfterAPromptIsShort) {
  // The prompt's colours differ from those of the last cell drawn, so the
  // echo needs a colour change, but never a cursor move.
  Rig rig;
  Screen screen = MenuScreen();
  screen.Locate(17, 14);
  screen.SetColor(4 + kBlink, 0);
  screen.Write("  (D) for DOCS");
  screen.SetColor(7, 1);
  screen.Locate(15, 24);
  rig.Render(screen);
  screen.SetColor(15, 1);
  screen.Put(0xDB);
  const std::string& echo = rig.Render(screen);
  EXPECT_LE(echo.size(), 16u) << echo;
  EXPECT_EQ(echo.find('H'), std::string::npos) << "no cursor move: " << echo;
  EXPECT_EQ(echo.substr(echo.size() - 3), "\xE2\x96\x88");
  EXPECT_EQ(rig.terminal.Differences(screen.Cells()), "");
}

TEST(TerminalRenderer, EchoInAnEightBitSetIsOneByteAfterLineDrawing) {
  // The box's edge right of the prompt is drawn after it, in the
  // line-drawing set: the prompt leaves the letters' set chosen, as it
  // leaves the echo's colours, so that the first typed character is its
  // byte alone.
  for (const Charset charset : {Charset::kLatin1, Charset::kAscii}) {
    Rig rig(kScreenRows, kScreenCols, charset);
    Screen screen = MenuScreen();
    screen.SetColor(7, 1);
    screen.Locate(15, 45);
    screen.Put(186);
    screen.Locate(15, 24);
    std::string prompt;
    rig.renderer.Render(screen.Cells(), 15, 24, prompt, TextAttributes{7, 1, false});
    rig.terminal.Feed(prompt);
    screen.Put('1');
    EXPECT_EQ(rig.Render(screen), "1") << static_cast<int>(charset);
    EXPECT_EQ(rig.terminal.Differences(screen.Cells()), "");
  }
}

TEST(TerminalRenderer, SendsOnlyTheCellsThatChanged) {
  Rig rig;
  Screen screen = MenuScreen();
  rig.Render(screen);
  screen.SetColor(7, 1);
  screen.Locate(3, 40);
  screen.Write("A");
  screen.Locate(20, 2);
  screen.Write("BC");
  screen.Locate(20, 70);
  screen.Write("D");
  screen.Locate(7, 10);
  screen.Write("1");  // the same as before: not sent again
  const int writtenBefore = rig.terminal.Written();
  const std::string& sent = rig.Render(screen);
  EXPECT_EQ(rig.terminal.Written() - writtenBefore, 4)
      << "the unchanged 1 was sent again: " << sent;
  EXPECT_NE(sent.find("A"), std::string::npos);
  EXPECT_NE(sent.find("BC"), std::string::npos) << "adjacent cells need no move between them";
  EXPECT_NE(sent.find("\x1b[20;2HBC\x1b[70GD"), std::string::npos)
      << "a new row takes row and column, the same row only the column: " << sent;
  EXPECT_LT(sent.size(), 60u) << sent;
  EXPECT_EQ(rig.terminal.Differences(screen.Cells()), "");
}

TEST(TerminalRenderer, CursorMovesAreTheShortForms) {
  Rig rig;
  Screen screen;
  rig.Render(screen);
  screen.Locate(4, 1);
  screen.Write("a");
  screen.Locate(4, 30);
  screen.Write("b");
  screen.Locate(4, 33);  // two unchanged blanks in between: cheaper to rewrite
  screen.Write("c");
  screen.Locate(1, 1);
  const std::string& sent = rig.Render(screen);
  // Line feeds down from the top corner, a column move across, and home.
  EXPECT_EQ(sent, "\n\n\na\x1b[30Gb  c\x1b[H");
}

TEST(TerminalRenderer, ColoursMapToTheRightAnsiHues) {
  // CGA order puts blue at 1 and red at 4, ANSI the other way round.
  struct ColorCase {
    int cga;
    int fgCode;
    int bgCode;  // -1: not a background colour
  };
  const ColorCase cases[] = {
      {0, 30, 40},  {1, 34, 44},  {2, 32, 42},  {3, 36, 46},  {4, 31, 41},  {5, 35, 45},
      {6, 33, 43},  {7, 37, 47},  {8, 90, -1},  {9, 94, -1},  {10, 92, -1}, {11, 96, -1},
      {12, 91, -1}, {13, 95, -1}, {14, 93, -1}, {15, 97, -1},
  };
  for (const auto& c : cases) {
    Rig rig;
    Screen screen;
    screen.SetColor((c.cga + 1) % 16, (c.cga + 1) % 8);
    screen.Clear();
    screen.Locate(10, 10);
    screen.Put('x');
    rig.Render(screen);

    screen.Locate(10, 10);
    screen.SetColor(c.cga, (c.cga + 1) % 8);
    screen.Put('f');
    // One column back is a backspace.
    EXPECT_EQ(rig.Render(screen), "\b\x1b[" + std::to_string(c.fgCode) + "mf")
        << "foreground " << c.cga;
    if (c.bgCode < 0) continue;
    screen.Locate(10, 10);
    screen.SetColor(c.cga, c.cga);
    screen.Put('b');
    EXPECT_EQ(rig.Render(screen), "\b\x1b[" + std::to_string(c.bgCode) + "mb")
        << "background " << c.cga;
    EXPECT_EQ(rig.terminal.Differences(screen.Cells()), "") << c.cga;
  }
}

TEST(TerminalRenderer, BlinkGoesOnAndOffWithoutAReset) {
  Rig rig;
  Screen screen;
  screen.SetColor(7, 1);
  screen.Clear();
  rig.Render(screen);
  screen.Locate(2, 1);
  screen.SetColor(4 + kBlink, 1);
  screen.Write("AB");
  screen.SetColor(4, 1);
  screen.Write("C");
  screen.SetColor(7, 1);
  screen.Write("D");
  EXPECT_EQ(rig.Render(screen), "\n\x1b[31;5mAB\x1b[25mC\x1b[37mD");
  EXPECT_EQ(rig.last.find("[0m"), std::string::npos);
  EXPECT_EQ(rig.terminal.Differences(screen.Cells()), "");
}

TEST(TerminalRenderer, ControlPicturesAndCodeZeroNeverSendControlBytes) {
  Rig rig;
  Screen screen;
  screen.Locate(1, 1);
  for (int code = 0; code < 32; ++code) screen.Put(static_cast<std::uint8_t>(code));
  screen.Put(127);
  screen.Put(255);
  rig.Render(screen);
  for (const char c : rig.last) {
    const auto b = static_cast<unsigned char>(c);
    // Only escape sequences and the cursor motions BS, CR and LF.
    EXPECT_TRUE(b >= 0x20 ? b != 0x7F : b == 0x1B || b == '\b' || b == '\r' || b == '\n')
        << "byte " << int(b);
  }
  EXPECT_EQ(rig.terminal.Differences(screen.Cells()), "");
  EXPECT_EQ(rig.terminal.At(1, 2).glyph, "\u263A") << "smiling face";
  EXPECT_EQ(rig.terminal.At(1, 33).glyph, "\u2302") << "house";
  EXPECT_EQ(rig.terminal.At(1, 1).glyph, " ") << "code 0 shows as a blank";
}

// The least any renderer could send for a full draw: the glyphs, one cursor
// move per row and a minimal colour change at each change of colours.
std::size_t LeastFullDraw(const Screen& screen) {
  std::size_t bytes = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    bytes += 4;  // ESC [ n H
    for (int col = 1; col <= kScreenCols; ++col) {
      const Cell cell = screen.At(row, col);
      bytes += GlyphUtf8(cell.glyph).size();
      const bool first = row == 1 && col == 1;
      const Cell before = first     ? cell
                          : col > 1 ? screen.At(row, col - 1)
                                    : screen.At(row - 1, kScreenCols);
      if (first || before.fg != cell.fg || before.bg != cell.bg) bytes += 5;  // ESC [ nn m
    }
  }
  return bytes;
}

TEST(TerminalRenderer, FullRedrawAfterInvalidate) {
  Rig rig;
  Screen screen = MenuScreen();
  screen.Locate(24, 1);
  screen.SetColor(14, 2);
  for (int i = 0; i < 80; ++i) screen.Put(static_cast<std::uint8_t>(176 + i % 48));
  screen.Locate(15, 24);
  rig.Render(screen);
  const std::size_t firstDraw = rig.last.size();
  EXPECT_LE(firstDraw * 2, LeastFullDraw(screen) * 3)
      << firstDraw << " vs " << LeastFullDraw(screen);

  // After a resize the terminal is cleared; everything must come again.
  rig.renderer.Invalidate();
  rig.terminal = TinyTerminal{};
  rig.Render(screen);
  EXPECT_EQ(rig.last.size(), firstDraw);
  EXPECT_EQ(rig.terminal.Differences(screen.Cells()), "");
  EXPECT_TRUE(rig.terminal.CursorShown());
  EXPECT_EQ(rig.terminal.Row(), 15);
  EXPECT_EQ(rig.terminal.Col(), 24);
}

TEST(TerminalRenderer, KeepsTheTerminalEqualToTheModelThroughRandomEdits) {
  std::mt19937 random(20240611);
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  Rig rig;
  Screen screen;
  for (int round = 0; round < 300; ++round) {
    const int edits = pick(0, 3) == 0 ? pick(50, 400) : pick(0, 6);
    for (int i = 0; i < edits; ++i) {
      screen.Locate(pick(1, kScreenRows), pick(1, kScreenCols));
      // Few colours, so that neighbours often share theirs.
      screen.SetColor(pick(0, 3) * 5 + (pick(0, 5) == 0 ? kBlink : 0), pick(0, 2));
      const int length = pick(1, 12);
      for (int j = 0; j < length; ++j) screen.Put(static_cast<std::uint8_t>(pick(0, 255)));
    }
    if (pick(0, 20) == 0) rig.renderer.Invalidate();
    screen.Locate(pick(1, kScreenRows), pick(1, kScreenCols));
    if (pick(0, 4) == 0) screen.Write(std::string(static_cast<std::size_t>(pick(0, 90)), 'w'));
    rig.Render(screen);
    ASSERT_EQ(rig.terminal.Differences(screen.Cells()), "") << "round " << round;
    ASSERT_EQ(rig.terminal.Row(), screen.CursorRow()) << "round " << round;
    ASSERT_EQ(rig.terminal.Col(), std::min(screen.CursorCol(), kScreenCols)) << "round " << round;
    ASSERT_TRUE(rig.terminal.CursorShown());
  }
}

// Windows of every shape and the 8-bit sets, through edits rich in blank runs
// and blocks (so that every kind of erasure and the blocks sent as blanks
// come up), with the window's text scrolling now and then. The picture must
// equal the model, the cursor stand where the model has it, and the surround
// show the border colour.
TEST(TerminalRenderer, KeepsEveryWindowAndCharacterSetEqualToTheModel) {
  struct WindowCase {
    int rows;
    int cols;
    Charset charset;
  };
  const WindowCase cases[] = {
      {25, 80, Charset::kUtf8},  {25, 80, Charset::kLatin1}, {25, 80, Charset::kAscii},
      {30, 100, Charset::kUtf8}, {31, 81, Charset::kLatin9}, {25, 120, Charset::kUtf8},
      {40, 80, Charset::kAscii},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) + " set " +
                 std::to_string(static_cast<int>(c.charset)));
    std::mt19937 random(20240615);
    const auto pick = [&](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    const int rowOffset = (c.rows - kScreenRows) / 2;
    const int colOffset = (c.cols - kScreenCols) / 2;
    Rig rig(c.rows, c.cols, c.charset);
    Screen screen;
    int border = 1;
    for (int round = 0; round < 200; ++round) {
      if (pick(0, 15) == 0) border = pick(0, 7);
      screen.SetColor(7, 1, border);
      const int edits = pick(0, 3) == 0 ? pick(20, 120) : pick(0, 6);
      for (int i = 0; i < edits; ++i) {
        screen.Locate(pick(1, kScreenRows), pick(1, kScreenCols));
        screen.SetColor(pick(0, 3) * 5 + (pick(0, 5) == 0 ? kBlink : 0), pick(0, 2));
        const int length = pick(1, 40);
        const int kind = pick(0, 9);
        for (int j = 0; j < length; ++j) {
          const int glyph = kind < 4   ? ' '
                            : kind < 6 ? 219
                            : kind < 7 ? (pick(0, 1) ? 205 : 186)
                                       : pick(0, 255);
          screen.Put(static_cast<std::uint8_t>(glyph));
        }
      }
      if (pick(0, 6) == 0) {
        screen.SetWindow(pick(1, 12), kScreenRows);
        screen.LocateRow(kScreenRows);
        for (int i = pick(1, 4); i > 0; --i) screen.WriteLine(std::string(pick(0, 60), 'a'));
      }
      if (pick(0, 30) == 0) rig.renderer.Invalidate();
      screen.Locate(pick(1, kScreenRows), pick(1, kScreenCols));
      rig.renderer.SetBorder(screen.Border());
      rig.Render(screen);
      ASSERT_EQ(rig.terminal.Differences(screen.Cells(), rowOffset, colOffset), "")
          << "round " << round;
      ASSERT_EQ(rig.terminal.Row(), rowOffset + screen.CursorRow()) << "round " << round;
      ASSERT_EQ(rig.terminal.Col(), colOffset + std::min(screen.CursorCol(), kScreenCols))
          << "round " << round;
      for (int row = 1; row <= c.rows; ++row) {
        for (int col = 1; col <= c.cols; ++col) {
          const bool inPicture = row > rowOffset && row <= rowOffset + kScreenRows &&
                                 col > colOffset && col <= colOffset + kScreenCols;
          if (inPicture) continue;
          ASSERT_EQ(rig.terminal.At(row, col).bg, border)
              << "surround at " << row << "," << col << " round " << round;
          ASSERT_EQ(rig.terminal.At(row, col).glyph, " ");
        }
      }
    }
  }
}

// A screen like the history list: a header on rows 1 and 2 and a window of
// distinct lines below it.
Screen ListScreen(int lines) {
  Screen screen;
  screen.SetColor(7, 1);
  screen.Clear();
  screen.SetColor(4, 7);
  screen.Write("  Maintenance/repair history for  ");
  screen.Locate(2, 1);
  screen.SetColor(7, 1);
  screen.Write(std::string(80, '\xCD'));
  screen.SetWindow(3, kScreenRows);
  for (int i = 1; i <= lines; ++i) {
    screen.SetColor(i % 3 == 0 ? 0 : 7, i % 3 == 0 ? 4 : 1);
    screen.WriteLine("record #" + std::to_string(i) +
                     std::string(static_cast<std::size_t>(i % 50), '_'));
  }
  return screen;
}

TEST(TerminalRenderer, TextScrollingInAWindowIsMovedNotDrawnAgain) {
  for (const int more : {1, 2, 5}) {
    Rig rig;
    Screen screen = ListScreen(30);
    rig.Render(screen);
    for (int i = 0; i < more; ++i) screen.WriteLine("Print hard copy (y/N)? ");
    const std::string& sent = rig.Render(screen);
    EXPECT_EQ(rig.terminal.Deletions(), 1) << more;
    // The moved rows are not sent again: only the rows that came in.
    EXPECT_LT(sent.size(), static_cast<std::size_t>(more + 1) * 100) << more;
    EXPECT_EQ(rig.terminal.Differences(screen.Cells()), "") << more;
    EXPECT_EQ(rig.terminal.Row(), screen.CursorRow()) << more;
    EXPECT_EQ(rig.terminal.Col(), screen.CursorCol()) << more;
  }
}

TEST(TerminalRenderer, KeepsTheTerminalEqualToTheModelThroughScrollsAndEdits) {
  std::mt19937 random(20240612);
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  Rig rig;
  Screen screen = ListScreen(10);
  int deletionsSeen = 0;
  for (int round = 0; round < 300; ++round) {
    if (pick(0, 5) == 0)
      screen.SetWindow(pick(1, 12), pick(0, 1) == 0 ? kScreenRows : pick(13, kScreenRows));
    screen.LocateRow(screen.WindowBottom());
    const int lines = pick(0, 3) == 0 ? pick(5, 30) : pick(0, 3);
    for (int i = 0; i < lines; ++i) {
      screen.SetColor(pick(0, 2) * 7, pick(0, 1));
      // Repeated lines, so that rows often look alike.
      screen.WriteLine(std::string(static_cast<std::size_t>(pick(0, 4) * 20), 'a' + pick(0, 2)));
    }
    for (int i = pick(0, 2); i > 0; --i) {
      screen.Restore(pick(1, kScreenRows), pick(1, kScreenCols), Cell{'#', 7, 0});
    }
    if (pick(0, 30) == 0) rig.renderer.Invalidate();
    rig.Render(screen);
    deletionsSeen = rig.terminal.Deletions();
    ASSERT_EQ(rig.terminal.Differences(screen.Cells()), "") << "round " << round;
    ASSERT_EQ(rig.terminal.Row(), screen.CursorRow()) << "round " << round;
    ASSERT_EQ(rig.terminal.Col(), std::min(screen.CursorCol(), kScreenCols)) << "round " << round;
  }
  // The rounds only prove the moves right if moves were made.
  EXPECT_GT(deletionsSeen, 50);
}

TEST(TerminalRenderer, LastColumnNeedsAnExplicitMoveAfterwards) {
  // Terminals disagree on where the cursor stands after the last column is
  // written, so the renderer must not count on either.
  Rig rig;
  Screen screen;
  rig.Render(screen);
  screen.Locate(3, 79);
  screen.Write("xy");  // wrap pending: the cursor shows at column 80
  const std::string& sent = rig.Render(screen);
  EXPECT_EQ(sent, "\x1b[3;79Hxy\x1b[80G");
  screen.Write("z");  // goes to row 4, column 1
  EXPECT_EQ(rig.Render(screen), "\r\nz");
  EXPECT_EQ(rig.terminal.Differences(screen.Cells()), "");
}

TEST(FinalRows, EveryCellInItsColours) {
  Screen screen;
  screen.Locate(1, 3);
  screen.Write("hi");
  screen.Locate(2, 1);
  screen.SetColor(4 + kBlink, 1);
  screen.Write("A");
  screen.SetColor(7, 0);
  screen.Write(" ");
  screen.Locate(3, 1);
  screen.Put(3);  // heart
  const std::string black = "\x1b[37;40;25m";
  EXPECT_EQ(RenderFinalRows(screen.Cells(), 3),
            black + "  hi" + std::string(76, ' ') + "\x1b[0m\r\n" + "\x1b[31;44;5mA" + black +
                std::string(79, ' ') + "\x1b[0m\r\n" + black + "\xE2\x99\xA5" +
                std::string(79, ' ') + "\x1b[0m\r\n")
      << "blanks on black are written too, as the program showed them";
}

TEST(FinalRows, FinalScreenLeavesTheCursorWhereTheModelHasIt) {
  // The farewell: a blue screen, text on row 17, the cursor at row 18,
  // column 1. All 25 rows are written, without a line end after the last, and
  // the cursor goes back up 7 rows.
  Screen farewell;
  farewell.SetColor(7, 1);
  farewell.Clear();
  farewell.Locate(17, 14);
  farewell.WriteLine("Thanks");
  const std::string out = RenderFinalScreen(farewell.Cells(), 18, 1);
  const std::string blueRow = "\x1b[37;44;25m" + std::string(80, ' ') + "\x1b[0m";
  EXPECT_EQ(out.rfind(blueRow + "\r\x1b[7A"), out.size() - blueRow.size() - 5);
  std::size_t lineEnds = 0;
  for (std::size_t at = out.find("\r\n"); at != std::string::npos; at = out.find("\r\n", at + 1))
    ++lineEnds;
  EXPECT_EQ(lineEnds, 24u);

  struct CursorCase {
    int cursorRow;
    int cursorCol;
    const char* tail;
  };
  const CursorCase cases[] = {
      {25, 1, "\x1b[0m\r"},                  // on the last row, column 1
      {25, 41, "\x1b[0m\r\x1b[41G"},         // on the last row, after 40 columns
      {5, 81, "\x1b[0m\r\x1b[20A\x1b[80G"},  // a pending wrap stands on column 80
      {1, 10, "\x1b[0m\r\x1b[24A\x1b[10G"},
  };
  for (const auto& c : cases) {
    Screen screen;
    const std::string text = RenderFinalScreen(screen.Cells(), c.cursorRow, c.cursorCol, "\n");
    const std::string tail = std::string(80, ' ') + c.tail;
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << c.cursorRow << "," << c.cursorCol;
  }
}

TEST(SizeNotice, FitsTheWindowAndGivesItsSize) {
  struct NoticeCase {
    int cols;
    int rows;
  };
  const NoticeCase cases[] = {{60, 20}, {79, 25}, {20, 10}, {80, 3}, {8, 40}, {200, 24}};
  for (const auto& c : cases) {
    const std::string notice = RenderSizeNotice(c.cols, c.rows);
    ASSERT_EQ(notice.rfind("\x1b[0m\x1b[2J", 0), 0u);
    // Split into the lines written after each cursor move.
    std::vector<std::string> lines;
    std::string text;
    for (std::size_t i = 8; i < notice.size(); ++i) {
      if (notice[i] == '\x1b') {
        if (!lines.empty() || !text.empty()) lines.push_back(text);
        text.clear();
        i = notice.find('H', i);
        continue;
      }
      text += notice[i];
    }
    lines.push_back(text);
    std::string joined;
    for (const auto& line : lines) {
      EXPECT_LE(line.size(), static_cast<std::size_t>(c.cols)) << line;
      joined += line + " ";
    }
    EXPECT_LE(lines.size(), static_cast<std::size_t>(c.rows));
    if (c.cols >= 60) {
      // Wide enough for every sentence to have a line of its own.
      ASSERT_EQ(lines.size(), 3u);
      EXPECT_EQ(lines[1], "This window has " + std::to_string(c.cols) + " columns and " +
                              std::to_string(c.rows) + " rows.");
    }
    if (c.rows >= 10 && c.cols >= 20) {
      EXPECT_NE(joined.find("at least 80 columns by 25 rows."), std::string::npos) << joined;
      EXPECT_NE(
          joined.find(std::to_string(c.cols) + " columns and " + std::to_string(c.rows) + " rows."),
          std::string::npos)
          << joined;
    }
  }
}

}  // namespace
}  // namespace odovant
