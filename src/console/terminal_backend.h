#pragma once

#include <string>

#include "console/backend.h"
#include "console/key_decoder.h"
#include "console/terminal_renderer.h"

namespace odovant {

// The backend for a real terminal: keys come from standard input and the
// screen is drawn on the terminal's alternate screen through standard output
// (or /dev/tty when standard output is redirected).
//
// While it lives the terminal is in a raw mode that still raises SIGINT for
// Ctrl-C, on the alternate screen with auto-wrap off. Every change is undone,
// once, on every way out: Finish, destruction, exit(), a terminating or crash
// signal, and for the time of a suspension (Ctrl-Z). Nothing is written after
// the alternate screen is left; keys typed ahead are dropped then (TCSAFLUSH),
// so that they do not reach the shell, without any wait.
//
// Where the terminal has cursor styles, the cursor is a steady underline
// while the screens run (the blinking marker the screens draw under it would
// hide a block cursor) and the terminal's own cursor again at every way out.
//
// A larger window shows the screen centred, the rest in the border colour.
// A window smaller than 80x25 at the start is asked to grow (and is given its
// old size back at the end, unless the user has resized it meanwhile); one
// that stays smaller shows a notice instead of the screen until it grows.
// The Linux console shows blinking as a bright background; that is how it
// shows blink and is accepted.
//
// Ending signals end the program within about a second whatever the
// terminal does: the restore is written without blocking, within a time
// limit, and nothing waits for output to drain.
//
// Only one may exist at a time: the signal handlers share its state.
class TerminalBackend : public Backend {
 public:
  // Throws std::system_error when standard input is not a terminal or no
  // terminal can be opened for output, and std::logic_error when another
  // TerminalBackend is alive. The glyphs go out in charset; with
  // cursorStyles the terminal takes DECSCUSR (see TermHasCursorStyles).
  explicit TerminalBackend(Charset charset = Charset::kUtf8, bool cursorStyles = false);
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void Present(const Screen& screen) override;
  // Also leaves the colours of the echo in force.
  void BeginInput(const Screen& screen) override;
  Key ReadKey() override;
  // The bell goes out with the next flush; the console presents before it
  // waits, so it is never held back.
  void Bell() override;
  void Sleep(int milliseconds) override;
  std::string Today() override;
  void Finish(const Screen& screen) override;

 private:
  void Remember(const Screen& screen);
  // Takes in a resize or a return from suspension; true when everything has
  // to be drawn again.
  bool TakeEvents();
  void Draw(bool typing = false);
  void Flush();
  void ReadInput();
  void QuerySize();
  // Asks a window smaller than the screen to grow, and waits a moment for it.
  void AskToGrow();

  int inFd_ = -1;
  int outFd_ = -1;
  int ownedOutFd_ = -1;
  Charset charset_;
  TerminalRenderer renderer_;
  KeyDecoder decoder_;
  std::string out_;

  CellGrid cells_{};
  int cursorRow_ = 1;
  int cursorCol_ = 1;
  int border_ = 0;
  TextAttributes typing_;

  int rows_ = kScreenRows;
  int cols_ = kScreenCols;
  bool tooSmall_ = false;
  bool noticeShown_ = false;
  bool endOfInput_ = false;
  bool finished_ = false;
  bool marginsRecorded_ = false;
};

}  // namespace odovant
