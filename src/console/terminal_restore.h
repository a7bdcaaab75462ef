#pragma once

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <csignal>
#include <cstddef>

namespace odovant::terminal {

// The terminal's set-up and its restore, the part that signal handlers run.
// It knows the changes made to the terminal, not what is drawn on it: the
// TerminalBackend makes the changes and records them here, and whatever way
// the program ends (Finish, exit(), an ending signal, a suspension) undoes
// them once, last first.

// The changes made to the terminal, in the order they are made. Undoing runs
// the other way.
enum class Change {
  kInputMode,           // raw input
  kAlternateScreen,     // the alternate screen
  kAutoWrapOff,         // writing the last column does not wrap or scroll
  kWholeScreenScrolls,  // no scroll margins: deleting lines moves rows up to the last
  kCursorShown,         // drawing may hide the cursor
  kAttributes,          // drawing sets colours and blink
  // Made later, when needed:
  kCursorStyle,    // an underline cursor, where the terminal has cursor styles
  kCharset,        // an 8-bit set: drawing chooses the line-drawing set
  kWindowGrown,    // the window was asked to grow to the screen's size
  kScrollMargins,  // a taller window: margins around the picture
};

constexpr int kMostChanges = 11;
constexpr std::size_t kSizeTextLength = 24;

// What the signal handlers need. Everything they touch is set up before
// they are installed and changed only with the signals blocked.
struct State {
  bool inUse = false;
  int inFd = -1;
  int outFd = -1;
  termios saved{};
  termios raw{};
  Change changes[kMostChanges]{};
  int changeCount = 0;
  // The terminal is set up; restoring clears it, so the restore never runs
  // twice.
  volatile std::sig_atomic_t active = 0;
  // Restored for a suspension; to be set up again on SIGCONT.
  volatile std::sig_atomic_t suspended = 0;
  // Finish has run: nothing is set up again.
  volatile std::sig_atomic_t finished = 0;
  volatile std::sig_atomic_t resized = 0;
  volatile std::sig_atomic_t redraw = 0;
  // The self-pipe that wakes the key loop's poll.
  int wakeRead = -1;
  int wakeWrite = -1;
  // The request that grew the window, and the one that gives it back its
  // old size.
  char growText[kSizeTextLength] = {};
  char shrinkText[kSizeTextLength] = {};
  // The size it grew to.
  int grownRows = 0;
  int grownCols = 0;
};

// The one terminal's state (only one TerminalBackend lives at a time).
extern State state;

// CSI 8;rows;cols t: the window size request of xterm and others.
void SizeText(int rows, int cols, char (&text)[kSizeTextLength]);

// Writes everything, riding out interruptions and a non-blocking descriptor;
// gives up on any other error (a terminal that hung up takes nothing).
// Async-signal-safe.
void WriteAll(int fd, const char* data, std::size_t size);

// Wakes the key loop's poll through the self-pipe. Async-signal-safe.
void Wake();

// The window's size now, if the terminal tells it. Async-signal-safe.
bool WindowSize(winsize& size);

// Makes one change (recorded beforehand). Async-signal-safe.
void Apply(Change change);

// How a restore treats a terminal that takes no output.
enum class Restore {
  kDrain,   // the program ends or pauses normally: everything goes out
  kUrgent,  // a signal: write what the terminal takes at once, wait for nothing
};

// Undoes the changes, last first. Async-signal-safe; does nothing when the
// terminal is not set up.
void RestoreTerminal(Restore how = Restore::kDrain);

// The handlers of the ending signals, of a suspension, a continuation and a
// resize; the previous ones are put back by UninstallHandlers.
void InstallHandlers();
void UninstallHandlers();

// The restore at exit(), registered once for the life of the program.
void RestoreAtExit();

// Blocks the asynchronous signals for the life of a scope.
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace odovant::terminal
