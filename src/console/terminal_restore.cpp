#include "console/terminal_restore.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>

#include "console/cell.h"

namespace odovant::terminal {

State state;

namespace {

const char* ApplyText(Change change) {
  switch (change) {
    case Change::kAlternateScreen:
      return "\x1b[?1049h";
    case Change::kAutoWrapOff:
      return "\x1b[?7l";
    case Change::kWholeScreenScrolls:
      return "\x1b[r";
    case Change::kCursorStyle:
      return "\x1b[4 q";  // DECSCUSR 4: a steady underline
    case Change::kWindowGrown:
      return state.growText;
    default:
      return "";
  }
}

const char* UndoText(Change change) {
  switch (change) {
    case Change::kAlternateScreen:
      return "\x1b[?1049l";
    case Change::kAutoWrapOff:
      return "\x1b[?7h";
    case Change::kScrollMargins:
      return "\x1b[r";
    case Change::kCursorShown:
      return "\x1b[?25h";
    case Change::kAttributes:
      return "\x1b[0m";
    case Change::kCursorStyle:
      return "\x1b[0 q";  // DECSCUSR 0: the terminal's own cursor
    case Change::kCharset:
      return "\x1b(B";
    case Change::kWindowGrown:
      return state.shrinkText;
    default:
      return "";
  }
}

// Signals that end the program. Their handlers restore the terminal, put the
// previous handler back and raise the signal again.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                  SIGBUS, SIGFPE,  SIGILL, SIGABRT};
// Signals whose handlers are interrupted by one another's work are blocked
// while any handler runs and while the state changes.
constexpr int kAsyncSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};

struct InstalledHandler {
  int signal;
  bool installed;
  struct sigaction previous;
};
InstalledHandler handlers[std::size(kEndingSignals) + 3];
int handlerCount = 0;

sigset_t AsyncSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kAsyncSignals) sigaddset(&set, sig);
  return set;
}

// Whether the window still has the size it was asked to grow to: one the
// user has resized since keeps the size they chose. Async-signal-safe.
bool StillAsGrown() {
  winsize size{};
  if (!WindowSize(size)) return true;
  return size.ws_row == state.grownRows && size.ws_col == state.grownCols;
}

// Writes what the terminal takes within a time limit, without blocking: a
// frozen window or a stalled link must not hold up a signal's way out. The
// descriptor is non-blocking for the time of the write only, since it is
// shared with the shell. Async-signal-safe.
void WriteWithin(int fd, const char* data, std::size_t size, int milliseconds) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const int flags = fcntl(fd, F_GETFL);
  const bool blocking = flags >= 0 && (flags & O_NONBLOCK) == 0;
  if (blocking) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written > 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long elapsed =
        (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
    if (elapsed >= milliseconds) break;
    pollfd out{fd, POLLOUT, 0};
    if (poll(&out, 1, static_cast<int>(milliseconds - elapsed)) <= 0) break;
  }
  if (blocking) fcntl(fd, F_SETFL, flags);
}

// How long a signal's restore waits for a terminal that takes nothing.
constexpr int kUrgentMilliseconds = 300;

// Sets the terminal up again after a suspension. Async-signal-safe.
void Resume() {
  if (state.finished || state.active) return;
  for (int i = 0; i < state.changeCount; ++i) Apply(state.changes[i]);
  state.active = 1;
  // The window may have changed meanwhile, and the alternate screen is not
  // what it was.
  state.resized = 1;
  state.redraw = 1;
  Wake();
}

InstalledHandler* HandlerFor(int sig) {
  for (int i = 0; i < handlerCount; ++i) {
    if (handlers[i].signal == sig) return &handlers[i];
  }
  return nullptr;
}

void OnEndingSignal(int sig) {
  const int savedErrno = errno;
  RestoreTerminal(Restore::kUrgent);
  if (InstalledHandler* handler = HandlerFor(sig)) {
    sigaction(sig, &handler->previous, nullptr);
    handler->installed = false;
  }
  // Blocked until this handler returns; then it takes its previous course.
  raise(sig);
  errno = savedErrno;
}

void OnStop(int sig) {
  const int savedErrno = errno;
  const bool wasActive = state.active != 0;
  RestoreTerminal(Restore::kUrgent);
  if (wasActive) state.suspended = 1;
  struct sigaction stop {};
  struct sigaction ours {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(sig, &stop, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  raise(sig);
  // Unblocking delivers the stop: the process sleeps in this call until
  // SIGCONT.
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  sigaction(sig, &ours, nullptr);
  // An orphaned process group is not stopped at all; set up again here in
  // that case, as SIGCONT would have.
  if (state.suspended) {
    state.suspended = 0;
    Resume();
  }
  errno = savedErrno;
}

void OnContinue(int) {
  const int savedErrno = errno;
  if (state.suspended) {
    state.suspended = 0;
    Resume();
  }
  state.redraw = 1;
  Wake();
  errno = savedErrno;
}

void OnResize(int) {
  const int savedErrno = errno;
  state.resized = 1;
  Wake();
  errno = savedErrno;
}

void Install(int sig, void (*function)(int)) {
  struct sigaction previous {};
  sigaction(sig, nullptr, &previous);
  // A signal that was ignored when the program started (nohup, a shell
  // without job control) stays ignored.
  if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) return;
  struct sigaction ours {};
  ours.sa_handler = function;
  ours.sa_mask = AsyncSignals();
  ours.sa_flags = SA_RESTART;
  if (sigaction(sig, &ours, nullptr) != 0) return;
  handlers[handlerCount++] = InstalledHandler{sig, true, previous};
}

}  // namespace

// CSI 8;rows;cols t: the window size request of xterm and others.
void SizeText(int rows, int cols, char (&text)[kSizeTextLength]) {
  const std::string request = "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(cols) + "t";
  const std::size_t length = std::min(request.size(), kSizeTextLength - 1);
  std::memcpy(text, request.data(), length);
  text[length] = '\0';
}

// Writes everything, riding out interruptions and a non-blocking descriptor;
// gives up on any other error (a terminal that hung up takes nothing).
// Async-signal-safe.
void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written > 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out{fd, POLLOUT, 0};
      if (poll(&out, 1, 1000) <= 0) return;
    } else {
      return;
    }
  }
}

void Wake() {
  if (state.wakeWrite < 0) return;
  const char byte = 0;
  // A full pipe already holds a wake-up.
  [[maybe_unused]] const ssize_t ignored = write(state.wakeWrite, &byte, 1);
}

// The window's size now, if the terminal tells it. Async-signal-safe.
bool WindowSize(winsize& size) {
  return ioctl(state.outFd, TIOCGWINSZ, &size) == 0 || ioctl(state.inFd, TIOCGWINSZ, &size) == 0;
}

void Apply(Change change) {
  if (change == Change::kWindowGrown) {
    // Back from a suspension, the window grows again only if it went back
    // to its old size then, not when the user has given it another.
    winsize size{};
    if (!WindowSize(size) || (size.ws_row >= kScreenRows && size.ws_col >= kScreenCols)) return;
  }
  if (change == Change::kInputMode) {
    tcsetattr(state.inFd, TCSADRAIN, &state.raw);
  } else {
    const char* text = ApplyText(change);
    WriteAll(state.outFd, text, std::strlen(text));
  }
}

// Undoes the changes, last first. Async-signal-safe; does nothing when the
// terminal is not set up.
void RestoreTerminal(Restore how) {
  if (!state.active) return;
  state.active = 0;
  const int savedErrno = errno;
  char text[160];
  std::size_t length = 0;
  const auto send = [&] {
    if (how == Restore::kUrgent) {
      WriteWithin(state.outFd, text, length, kUrgentMilliseconds);
    } else {
      WriteAll(state.outFd, text, length);
    }
    length = 0;
  };
  for (int i = state.changeCount - 1; i >= 0; --i) {
    if (state.changes[i] == Change::kInputMode) {
      send();
      if (how == Restore::kUrgent) {
        // Without waiting for the output to drain; keys typed ahead are
        // dropped, so that they do not reach the shell.
        tcsetattr(state.inFd, TCSANOW, &state.saved);
        tcflush(state.inFd, TCIFLUSH);
      } else {
        // TCSAFLUSH also drops keys typed ahead.
        tcsetattr(state.inFd, TCSAFLUSH, &state.saved);
      }
      continue;
    }
    const char* undo = UndoText(state.changes[i]);
    if (state.changes[i] == Change::kWindowGrown && !StillAsGrown()) undo = "";
    const std::size_t size = std::strlen(undo);
    if (length + size > sizeof text) send();
    std::memcpy(text + length, undo, size);
    length += size;
  }
  send();
  errno = savedErrno;
}

void InstallHandlers() {
  handlerCount = 0;
  for (const int sig : kEndingSignals) Install(sig, OnEndingSignal);
  Install(SIGTSTP, OnStop);
  Install(SIGCONT, OnContinue);
  Install(SIGWINCH, OnResize);
}

void UninstallHandlers() {
  for (int i = 0; i < handlerCount; ++i) {
    if (handlers[i].installed) sigaction(handlers[i].signal, &handlers[i].previous, nullptr);
  }
  handlerCount = 0;
}

void RestoreAtExit() {
  RestoreTerminal();
}

SignalBlock::SignalBlock() {
  const sigset_t set = AsyncSignals();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

SignalBlock::~SignalBlock() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace odovant::terminal
