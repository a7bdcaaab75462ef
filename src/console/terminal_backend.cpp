#include "console/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

namespace odovant {
namespace {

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
  kCharset,        // an 8-bit set: drawing chooses the line-drawing set
  kWindowGrown,    // the window was asked to grow to the screen's size
  kScrollMargins,  // a taller window: margins around the picture
};

constexpr int kMostChanges = 10;
constexpr std::size_t kSizeTextLength = 24;

// What the signal handlers need. Everything they touch is set up before
// they are installed and changed only with the signals blocked.
struct TerminalState {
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

TerminalState state;

const char* ApplyText(Change change) {
  switch (change) {
    case Change::kAlternateScreen:
      return "\x1b[?1049h";
    case Change::kAutoWrapOff:
      return "\x1b[?7l";
    case Change::kWholeScreenScrolls:
      return "\x1b[r";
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
    case Change::kCharset:
      return "\x1b(B";
    case Change::kWindowGrown:
      return state.shrinkText;
    default:
      return "";
  }
}

// CSI 8;rows;cols t: the window size request of xterm and others.
void SizeText(int rows, int cols, char (&text)[kSizeTextLength]) {
  const std::string request = "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(cols) + "t";
  const std::size_t length = std::min(request.size(), kSizeTextLength - 1);
  std::memcpy(text, request.data(), length);
  text[length] = '\0';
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

// Whether the window still has the size it was asked to grow to: one the
// user has resized since keeps the size they chose. Async-signal-safe.
bool StillAsGrown() {
  winsize size{};
  if (!WindowSize(size)) return true;
  return size.ws_row == state.grownRows && size.ws_col == state.grownCols;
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

// How a restore treats a terminal that takes no output.
enum class Restore {
  kDrain,   // the program ends or pauses normally: everything goes out
  kUrgent,  // a signal: write what the terminal takes at once, wait for nothing
};

// How long a signal's restore waits for a terminal that takes nothing.
constexpr int kUrgentMilliseconds = 300;

// Undoes the changes, last first. Async-signal-safe; does nothing when the
// terminal is not set up.
void RestoreTerminal(Restore how = Restore::kDrain) {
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

// Blocks the asynchronous signals for the life of a scope.
class SignalBlock {
 public:
  SignalBlock() {
    const sigset_t set = AsyncSignals();
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalBlock() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t previous_;
};

void RestoreAtExit() {
  RestoreTerminal();
}

termios RawMode(termios mode) {
  // ISIG stays: Ctrl-C, Ctrl-\ and Ctrl-Z keep their signals.
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  // Bytes go out as sent: the renderer moves the cursor with bare line feeds
  // and carriage returns, which output processing would change.
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

void SetFlags(int fd, int flags) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | flags);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace

TerminalBackend::TerminalBackend(Charset charset)
    : charset_(charset), renderer_(charset), decoder_(charset) {
  if (state.inUse) throw std::logic_error("only one terminal backend at a time");
  inFd_ = STDIN_FILENO;
  termios saved{};
  if (tcgetattr(inFd_, &saved) != 0) {
    throw std::system_error(errno, std::generic_category(), "standard input is no terminal");
  }
  if (isatty(STDOUT_FILENO) == 1) {
    outFd_ = STDOUT_FILENO;
  } else {
    ownedOutFd_ = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (ownedOutFd_ < 0) {
      throw std::system_error(errno, std::generic_category(), "cannot open /dev/tty");
    }
    outFd_ = ownedOutFd_;
  }
  int wake[2];
  if (pipe(wake) != 0) {
    const int error = errno;
    if (ownedOutFd_ >= 0) close(ownedOutFd_);
    throw std::system_error(error, std::generic_category(), "cannot make a pipe");
  }
  SetFlags(wake[0], O_NONBLOCK);
  SetFlags(wake[1], O_NONBLOCK);

  {
    SignalBlock block;
    state.inUse = true;
    state.inFd = inFd_;
    state.outFd = outFd_;
    state.saved = saved;
    state.raw = RawMode(saved);
    state.changeCount = 0;
    state.active = 0;
    state.suspended = 0;
    state.finished = 0;
    state.resized = 0;
    state.redraw = 0;
    state.wakeRead = wake[0];
    state.wakeWrite = wake[1];
    InstallHandlers();
    static const bool registered = std::atexit(RestoreAtExit) == 0;
    (void)registered;

    // Each change is recorded before it is made, so that a crash in
    // between still undoes it.
    state.changes[state.changeCount++] = Change::kInputMode;
    state.active = 1;
    if (tcsetattr(inFd_, TCSADRAIN, &state.raw) != 0) {
      const int error = errno;
      state.changeCount = 0;
      state.active = 0;
      UninstallHandlers();
      close(wake[0]);
      close(wake[1]);
      if (ownedOutFd_ >= 0) close(ownedOutFd_);
      state = TerminalState{};
      throw std::system_error(error, std::generic_category(), "cannot set the terminal mode");
    }
    for (const Change change :
         {Change::kAlternateScreen, Change::kAutoWrapOff, Change::kWholeScreenScrolls,
          Change::kCursorShown, Change::kAttributes}) {
      state.changes[state.changeCount++] = change;
      Apply(change);
    }
    if (charset_ != Charset::kUtf8) state.changes[state.changeCount++] = Change::kCharset;
  }
  QuerySize();
  if (tooSmall_) AskToGrow();
}

void TerminalBackend::AskToGrow() {
  const int oldRows = rows_;
  const int oldCols = cols_;
  {
    SignalBlock block;
    SizeText(std::max(rows_, kScreenRows), std::max(cols_, kScreenCols), state.growText);
    SizeText(oldRows, oldCols, state.shrinkText);
  }
  WriteAll(outFd_, state.growText, std::strlen(state.growText));
  // Terminals that grow do so at once; most others (tmux, the Linux console)
  // ignore the request, and the notice follows.
  constexpr auto kLongestWait = std::chrono::milliseconds(200);
  const auto until = KeyDecoder::Clock::now() + kLongestWait;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - KeyDecoder::Clock::now());
    if (left.count() <= 0) break;
    pollfd wake{state.wakeRead, POLLIN, 0};
    if (poll(&wake, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR) break;
    char sink[64];
    while (read(state.wakeRead, sink, sizeof sink) > 0) {
    }
    if (!state.resized) continue;
    state.resized = 0;
    QuerySize();
    if (!tooSmall_) break;
  }
  if (rows_ == oldRows && cols_ == oldCols) return;
  // It grew: the old size comes back at the end.
  SignalBlock block;
  state.grownRows = rows_;
  state.grownCols = cols_;
  state.changes[state.changeCount++] = Change::kWindowGrown;
}

TerminalBackend::~TerminalBackend() {
  {
    SignalBlock block;
    RestoreTerminal();
    state.finished = 1;
    UninstallHandlers();
  }
  close(state.wakeRead);
  close(state.wakeWrite);
  if (ownedOutFd_ >= 0) close(ownedOutFd_);
  state = TerminalState{};
}

void TerminalBackend::QuerySize() {
  winsize size{};
  if (ioctl(outFd_, TIOCGWINSZ, &size) != 0 && ioctl(inFd_, TIOCGWINSZ, &size) != 0) {
    size = winsize{};
  }
  // A terminal that does not tell its size is taken to be large enough.
  rows_ = size.ws_row == 0 ? kScreenRows : size.ws_row;
  cols_ = size.ws_col == 0 ? kScreenCols : size.ws_col;
  tooSmall_ = rows_ < kScreenRows || cols_ < kScreenCols;
  if (!tooSmall_) renderer_.SetWindow(rows_, cols_);
}

void TerminalBackend::Remember(const Screen& screen) {
  cells_ = screen.Cells();
  cursorRow_ = screen.CursorRow();
  cursorCol_ = screen.CursorCol();
  border_ = screen.Border();
  typing_ = TextAttributes{screen.Foreground() & 15, screen.Background() & 7,
                           (screen.Foreground() & kBlink) != 0};
}

bool TerminalBackend::TakeEvents() {
  char sink[64];
  while (read(state.wakeRead, sink, sizeof sink) > 0) {
  }
  bool redraw = false;
  if (state.resized) {
    state.resized = 0;
    QuerySize();
    redraw = true;
  }
  if (state.redraw) {
    state.redraw = 0;
    redraw = true;
  }
  if (redraw) {
    // Whatever the terminal shows now is unknown; start from a clear one.
    out_ += "\x1b[0m\x1b[2J";
    renderer_.Invalidate();
    noticeShown_ = false;
  }
  return redraw;
}

void TerminalBackend::Draw(bool typing) {
  if (tooSmall_) {
    if (!noticeShown_) {
      out_ += RenderSizeNotice(cols_, rows_);
      noticeShown_ = true;
      renderer_.Invalidate();
    }
    return;
  }
  renderer_.SetBorder(border_);
  renderer_.Render(cells_, cursorRow_, cursorCol_, out_,
                   typing ? std::optional<TextAttributes>(typing_) : std::nullopt);
  if (renderer_.MarginsSet() && !marginsRecorded_) {
    SignalBlock block;
    state.changes[state.changeCount++] = Change::kScrollMargins;
    marginsRecorded_ = true;
  }
}

void TerminalBackend::Flush() {
  if (out_.empty()) return;
  // While suspended the terminal belongs to the shell. A signal that cuts
  // this write short leaves at most a sequence begun: the ESC that starts
  // the restore ends it.
  if (state.active) WriteAll(outFd_, out_.data(), out_.size());
  out_.clear();
}

void TerminalBackend::Present(const Screen& screen) {
  Remember(screen);
  TakeEvents();
  Draw();
  Flush();
}

void TerminalBackend::BeginInput(const Screen& screen) {
  Remember(screen);
  TakeEvents();
  Draw(true);
  Flush();
}

void TerminalBackend::Bell() {
  out_ += '\a';
}

void TerminalBackend::ReadInput() {
  char bytes[256];
  const ssize_t count = read(inFd_, bytes, sizeof bytes);
  if (count > 0) {
    decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(count)),
                  KeyDecoder::Clock::now());
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
    // End of file, or EIO from a terminal that hung up.
    endOfInput_ = true;
  }
}

Key TerminalBackend::ReadKey() {
  for (;;) {
    if (const auto key = decoder_.Next()) return *key;
    if (endOfInput_) return Key{Key::Kind::kEndOfInput, 0};
    if (TakeEvents()) Draw();
    Flush();

    int timeout = -1;
    if (const auto deadline = decoder_.Deadline()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          *deadline - KeyDecoder::Clock::now());
      timeout = left.count() < 0 ? 0 : static_cast<int>(left.count()) + 1;
    }
    pollfd fds[2] = {{inFd_, POLLIN, 0}, {state.wakeRead, POLLIN, 0}};
    const int ready = poll(fds, 2, timeout);
    if (ready < 0) {
      if (errno != EINTR) endOfInput_ = true;
      continue;
    }
    if (ready == 0) {
      decoder_.Tick(KeyDecoder::Clock::now());
      continue;
    }
    if ((fds[0].revents & POLLNVAL) != 0) {
      endOfInput_ = true;
    } else if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      ReadInput();
    }
  }
}

void TerminalBackend::Sleep(int milliseconds) {
  if (TakeEvents()) Draw();
  Flush();
  if (milliseconds <= 0) return;
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    // A resize during the pause is shown at once.
    if (TakeEvents()) {
      Draw();
      Flush();
    }
  }
}

std::string TerminalBackend::Today() {
  return LocalDate();
}

void TerminalBackend::DrainInput() {
  // Keys still on their way (a held key, the end of a paste) are read and
  // dropped for a moment, so that they do not land in the shell.
  constexpr int kQuietMilliseconds = 20;
  constexpr int kLongestMilliseconds = 100;
  const auto until = KeyDecoder::Clock::now() + std::chrono::milliseconds(kLongestMilliseconds);
  while (KeyDecoder::Clock::now() < until) {
    pollfd in{inFd_, POLLIN, 0};
    if (poll(&in, 1, kQuietMilliseconds) <= 0) return;
    if ((in.revents & POLLIN) == 0) return;
    char bytes[256];
    if (read(inFd_, bytes, sizeof bytes) <= 0) return;
  }
}

void TerminalBackend::Finish(const Screen& screen) {
  if (finished_) return;
  Present(screen);
  finished_ = true;
  if (!endOfInput_) DrainInput();
  {
    SignalBlock block;
    state.finished = 1;
    state.suspended = 0;
    RestoreTerminal();
  }
  // The last screen stays on the ordinary screen, with the cursor where the
  // program left it (row 18, column 1 after the farewell).
  const bool newlineReturns =
      (state.saved.c_oflag & OPOST) != 0 && (state.saved.c_oflag & ONLCR) != 0;
  out_ =
      RenderFinalScreen(cells_, cursorRow_, cursorCol_, newlineReturns ? "\n" : "\r\n", charset_);
  WriteAll(outFd_, out_.data(), out_.size());
  out_.clear();
}

}  // namespace odovant
