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

#include "console/terminal_restore.h"
#include "console/whole_screen_text.h"

namespace odovant {

// The terminal's state and its restore, shared with the signal handlers.
using namespace terminal;

namespace {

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

TerminalBackend::TerminalBackend(Charset charset, bool cursorStyles)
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
      state = State{};
      throw std::system_error(error, std::generic_category(), "cannot set the terminal mode");
    }
    for (const Change change :
         {Change::kAlternateScreen, Change::kAutoWrapOff, Change::kWholeScreenScrolls,
          Change::kCursorShown, Change::kAttributes}) {
      state.changes[state.changeCount++] = change;
      Apply(change);
    }
    if (cursorStyles) {
      state.changes[state.changeCount++] = Change::kCursorStyle;
      Apply(Change::kCursorStyle);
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
  state = State{};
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

void TerminalBackend::Finish(const Screen& screen) {
  if (finished_) return;
  Present(screen);
  finished_ = true;
  // The restore drops keys typed ahead (TCSAFLUSH) once the screen has gone
  // out: nothing typed during the program reaches the shell, and nothing
  // waits for more keys to come.
  {
    SignalBlock block;
    state.finished = 1;
    state.suspended = 0;
    RestoreTerminal();
  }
  // The screen is not cleared at the end: the last screen stays on the
  // ordinary screen, with the cursor where the program left it (row 18,
  // column 1 after the farewell).
  const bool newlineReturns =
      (state.saved.c_oflag & OPOST) != 0 && (state.saved.c_oflag & ONLCR) != 0;
  out_ =
      RenderFinalScreen(cells_, cursorRow_, cursorCol_, newlineReturns ? "\n" : "\r\n", charset_);
  WriteAll(outFd_, out_.data(), out_.size());
  out_.clear();
}

}  // namespace odovant
