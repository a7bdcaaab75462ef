/*
 * Runs the terminal backend and MakeBackend in forked children on pseudo-terminals and judges them
 * from outside: by the bytes they draw, the mode they leave the terminal in, their exit status and
 * the lines they report through a pipe. PtyChild collects drawing and reports in two growing
 * strings, and the tests search these from a mark taken around each action. Tests that type or
 * send signals first wait for the child's "ready" or READY, since before that its mode and signal
 * handling may not be set up.
 */
#include "console/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "console/line_backend.h"
#include "console/make_backend.h"
#include "console/screen.h"

namespace odovant {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Setting up enters the alternate screen and turns automatic wrapping off. Restoring resets the
// colours, shows the cursor, turns wrapping on and leaves the alternate screen last, so the tests
// can look for each as one unbroken string.
constexpr std::string_view kSetUp = "\x1b[?1049h\x1b[?7l";
constexpr std::string_view kRestore = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";

// The search goes on one character after each hit, so overlapping matches would count too; the
// sequences counted here start with ESC and cannot overlap themselves.
std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

void Report(int fd, const std::string& line) {
  const std::string text = line + "\n";
  // The result is dropped because the child has no other way to tell of it; the parent notices a
  // missing line when its wait runs out.
  [[maybe_unused]] const ssize_t ignored = write(fd, text.data(), text.size());
}

// Runs a body in a child process whose standard input, output and error are
// a fresh pseudo-terminal. The test reads the terminal's output, types into
// it, resizes it and reads its mode through a descriptor of its own; the
// child reports what it saw through a pipe.
class PtyChild {
 public:
  // Opens the terminal and the report pipe, then forks. The child never returns from here: it runs
  // the body and ends by _exit, or dies of a signal. If setting up fails the test is marked as
  // failed and the descriptors not opened stay at -1.
  explicit PtyChild(std::function<void(int reportFd)> body, int rows = 25, int cols = 80) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      ADD_FAILURE() << "openpty failed";
      return;
    }
    // Taken before the fork, so it is the mode from before the child could change anything.
    tcgetattr(slave_, &initial_);
    int report[2];
    if (pipe(report) != 0) {
      ADD_FAILURE() << "pipe failed";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      close(report[0]);
      // Some children crash on purpose, and no core files should be left behind.
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      // login_tty starts a new session with this terminal as its controlling one, makes it
      // descriptors 0 to 2 and closes the descriptor it was given. It gets a duplicate, so that
      // slave_ can still be closed below. Without the controlling terminal a typed Ctrl-C would
      // raise no signal.
      if (login_tty(dup(slave_)) != 0) _exit(98);
      close(slave_);
      try {
        body(report[1]);
      } catch (...) {
        // An exception must not unwind into the child's copy of the test runner. The codes 97 to
        // 99 tell trouble in the test's own setting up from an exit of the program.
        _exit(99);
      }
      _exit(0);
    }
    // Only the child may hold the writing end, or the pipe would never reach its end. slave_, on
    // the other hand, stays open here: the mode and unread input can then still be examined after
    // the child has ended.
    close(report[1]);
    reportFd_ = report[0];
    // Non-blocking reads let ReadAvailable take whatever is there and return.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(reportFd_, F_SETFL, fcntl(reportFd_, F_GETFL) | O_NONBLOCK);
  }

  ~PtyChild() {
    // A child that was already waited for must not be killed, since its process id may belong to
    // another process by now. One still running is killed and waited for, so that neither it nor a
    // zombie is left.
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    if (reportFd_ >= 0) close(reportFd_);
  }

  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  pid_t Pid() const { return pid_; }
  const std::string& Output() const { return output_; }
  const std::string& Reports() const { return reports_; }
  const termios& InitialMode() const { return initial_; }
  // The mode belongs to the terminal, not to a process, so this descriptor shows what the child
  // has set.
  termios Mode() const {
    termios mode{};
    tcgetattr(slave_, &mode);
    return mode;
  }

  // What a reader of the terminal (the shell, after the child) finds there
  // at once, read without waiting.
  std::string ReadAsTheShell() {
    termios mode = Mode();
    // In line mode a read would hold back text that has no line end yet, so a leftover "ls"
    // without Enter would go unseen. With VMIN and VTIME at 0 the read returns at once, even with
    // nothing there.
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    // TCSANOW leaves the input queue alone; a change that flushes would throw away the very bytes
    // this looks for.
    tcsetattr(slave_, TCSANOW, &mode);
    std::string text;
    char bytes[256];
    ssize_t count = 0;
    while ((count = read(slave_, bytes, sizeof bytes)) > 0) {
      text.append(bytes, static_cast<std::size_t>(count));
    }
    return text;
  }

  // Bytes written to the master arrive as if typed, so the terminal's own handling applies: 0x03
  // becomes SIGINT while ISIG is set.
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  void Resize(int rows, int cols) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    // Changing the size also makes the kernel send SIGWINCH to the terminal's foreground process
    // group, which is how the child learns of it.
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // The child closed its copy of the master, so closing this one hangs the terminal up. The -1
  // values keep the destructor and the read loop away from the closed numbers.
  void CloseTerminal() {
    close(master_);
    master_ = -1;
    close(slave_);
    slave_ = -1;
  }

  // Waits until the output from position from on holds text.
  bool WaitForOutput(std::string_view text, std::size_t from = 0, Clock::duration timeout = 10s) {
    return Pump(timeout, [&] { return output_.find(text, from) != std::string::npos; });
  }

  bool WaitForReport(std::string_view line, Clock::duration timeout = 10s) {
    // The newline is part of the search, so waiting for "char 1" is not satisfied by "char 137".
    const std::string wanted = std::string(line) + "\n";
    return Pump(timeout, [&] { return reports_.find(wanted) != std::string::npos; });
  }

  // Waits for the child to end, reading its output meanwhile; -1 on a
  // timeout.
  int Wait(Clock::duration timeout = 10s) {
    // Returns the raw status from waitpid: 0 is a clean exit, and anything else has to be taken
    // apart with WIFEXITED or WIFSIGNALED.
    int status = -1;
    Pump(timeout, [&] {
      // Polled instead of blocking, because a child whose terminal buffer is full waits in its
      // write and ends only if the parent goes on reading.
      if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
      reaped_ = true;
      return true;
    });
    // What the child wrote just before it ended.
    Pump(100ms, [] { return false; });
    return reaped_ ? status : -1;
  }

  // Reads output for a while, for checking that something did not happen.
  void Settle(Clock::duration time = 200ms) {
    Pump(time, [] { return false; });
  }

 private:
  // Every wait goes through here. The condition is tested after a read and before the deadline, so
  // output that has already arrived counts even when the time is up.
  bool Pump(Clock::duration timeout, const std::function<bool()>& done) {
    const auto until = Clock::now() + timeout;
    for (;;) {
      ReadAvailable();
      if (done()) return true;
      if (Clock::now() >= until) return false;
      pollfd fds[2] = {{master_, POLLIN, 0}, {reportFd_, POLLIN, 0}};
      // Wakes at least every 10 ms, as a condition such as the child's end need not show on either
      // descriptor. poll skips a master_ of -1.
      poll(fds, 2, 10);
    }
  }

  void ReadAvailable() {
    char bytes[4096];
    ssize_t count = 0;
    // Reads until the terminal has nothing more; the check of master_ covers the time after
    // CloseTerminal.
    while (master_ >= 0 && (count = read(master_, bytes, sizeof bytes)) > 0) {
      output_.append(bytes, static_cast<std::size_t>(count));
    }
    while ((count = read(reportFd_, bytes, sizeof bytes)) > 0) {
      reports_.append(bytes, static_cast<std::size_t>(count));
    }
  }

  int master_ = -1;
  int slave_ = -1;
  int reportFd_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  termios initial_{};
  // Only ever appended to, and only while a wait is pumping, so a size taken as a mark stays a
  // valid starting point.
  std::string output_;
  std::string reports_;
};

// These texts are what the tests wait for and compare with, so changing one here means changing it
// there too.
std::string Describe(const Key& key) {
  switch (key.kind) {
    case Key::Kind::kChar:
      return "char " + std::to_string(key.code);
    case Key::Kind::kRefused:
      return "refused";
    case Key::Kind::kEnter:
      return "enter";
    case Key::Kind::kBackspace:
      return "backspace";
    case Key::Kind::kClearLine:
      return "clear";
    case Key::Kind::kEndOfInput:
      return "end";
  }
  return "?";
}

// The program the child runs: draws READY, reports every key and echoes the
// characters. ENTER or the end of input finishes; '!' aborts, '#' raises
// SIGSEGV, '*' rings the bell.
void EchoKeysOn(TerminalBackend& backend, int reportFd);

void EchoKeys(int reportFd) {
  TerminalBackend backend;
  EchoKeysOn(backend, reportFd);
}

// The same on a terminal that takes cursor styles.
void EchoKeysWithCursorStyles(int reportFd) {
  TerminalBackend backend(Charset::kUtf8, true);
  EchoKeysOn(backend, reportFd);
}

// Each key is reported before it is acted on, so the report is out even when the key ends the
// process.
void EchoKeysOn(TerminalBackend& backend, int reportFd) {
  Screen screen;
  screen.Write("READY");
  screen.Locate(3, 1);
  backend.Present(screen);
  // Sent only after Present, so whoever sees "ready" knows that the backend is running and has
  // been given its first screen.
  Report(reportFd, "ready");
  for (;;) {
    const Key key = backend.ReadKey();
    Report(reportFd, Describe(key));
    if (key.kind == Key::Kind::kEndOfInput) {
      backend.Finish(screen);
      return;
    }
    if (key.kind == Key::Kind::kEnter) {
      // DONE is never presented, so it can reach the terminal only through Finish.
      screen.Write("DONE");
      backend.Finish(screen);
      return;
    }
    // Refused keys, backspace and clear are reported but change nothing on the screen.
    if (key.kind != Key::Kind::kChar) continue;
    if (key.code == '!') std::abort();
    if (key.code == '#') raise(SIGSEGV);
    // The bell comes before the Present below and the star is drawn as well, which is why the
    // output is "\a*".
    if (key.code == '*') backend.Bell();
    screen.Put(key.code);
    backend.Present(screen);
  }
}

bool IsRaw(const termios& mode) {
  return (mode.c_lflag & (ICANON | ECHO)) == 0 && (mode.c_lflag & ISIG) != 0;
}

void ExpectModeRestored(const PtyChild& child, const char* what) {
  const termios now = child.Mode();
  EXPECT_EQ(now.c_lflag, child.InitialMode().c_lflag) << what;
  EXPECT_EQ(now.c_iflag, child.InitialMode().c_iflag) << what;
  EXPECT_EQ(now.c_oflag, child.InitialMode().c_oflag) << what;
}

TEST(TerminalBackend, EndingSignalsRestoreTheTerminal) {
  struct SignalCase {
    const char* name;
    int signal;
    const char* typed;  // when typed keys raise the signal; otherwise it is sent
    bool sanitizerMayExit;
  };
  const SignalCase cases[] = {
      {"SIGTERM", SIGTERM, nullptr, false},
      {"SIGHUP", SIGHUP, nullptr, false},
      {"SIGINT from Ctrl-C", SIGINT, "\x03", false},
      {"SIGQUIT from Ctrl-\\", SIGQUIT, "\x1c", false},
      {"SIGABRT from abort()", SIGABRT, "!", false},
      // A sanitizer's own handler runs after ours and may end the process
      // itself.
      {"SIGSEGV", SIGSEGV, "#", true},
  };
  for (const auto& c : cases) {
    PtyChild child(EchoKeys);
    ASSERT_TRUE(child.WaitForReport("ready")) << c.name;
    ASSERT_TRUE(child.WaitForOutput("READY")) << c.name;
    EXPECT_TRUE(IsRaw(child.Mode())) << c.name;
    // Position 0: nothing may be written before the terminal is set up.
    EXPECT_EQ(child.Output().find(kSetUp), 0u) << c.name;
    const std::size_t mark = child.Output().size();
    if (c.typed != nullptr) {
      child.Type(c.typed);
    } else {
      kill(child.Pid(), c.signal);
    }
    const int status = child.Wait();
    if (c.sanitizerMayExit && WIFEXITED(status)) {
      EXPECT_NE(WEXITSTATUS(status), 0) << c.name;
    } else {
      // The process must still die of the signal itself, so that its parent sees the true cause
      // and not an ordinary exit.
      ASSERT_TRUE(WIFSIGNALED(status)) << c.name << " status " << status;
      EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;
    }
    const std::string after = child.Output().substr(mark);
    // Exactly once: none would leave the terminal in the alternate screen, and two would mean that
    // two ways out both restored it.
    EXPECT_EQ(Count(after, kRestore), 1u) << c.name << ": " << after;
    ExpectModeRestored(child, c.name);
  }
}

TEST(TerminalBackend, SuspendRestoresAndContinueSetsUpAndRedraws) {
  PtyChild child(EchoKeys);
  ASSERT_TRUE(child.WaitForOutput("READY"));
  const std::size_t mark = child.Output().size();
  // The child's process group is orphaned (its parent is outside its
  // session), so the kernel does not really stop it: it comes straight back
  // as it would after SIGCONT.
  kill(child.Pid(), SIGTSTP);
  ASSERT_TRUE(child.WaitForOutput("READY", mark));
  const std::string after = child.Output().substr(mark);
  const auto restore = after.find(kRestore);
  const auto setUp = after.find(kSetUp);
  ASSERT_NE(restore, std::string::npos) << after;
  ASSERT_NE(setUp, std::string::npos) << after;
  // The order shows the whole round trip: restored for the stop, set up again on the return, and
  // only then redrawn.
  EXPECT_LT(restore, setUp);
  EXPECT_LT(setUp, after.find("READY"));
  EXPECT_TRUE(IsRaw(child.Mode()));

  kill(child.Pid(), SIGCONT);
  // Taking the mark after the signal loses nothing, because the output string grows only during a
  // wait.
  const std::size_t beforeContinue = child.Output().size();
  ASSERT_TRUE(child.WaitForOutput("READY", beforeContinue)) << "SIGCONT redraws everything";

  child.Type("\r");
  const int status = child.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectModeRestored(child, "after finishing");
}

TEST(TerminalBackend, EchoAndFinishLeaveTheLastScreenVisible) {
  PtyChild child(EchoKeys);
  ASSERT_TRUE(child.WaitForOutput("READY"));
  // Lets the rest of the first drawing come in before the mark, so that the comparison below sees
  // the echo alone.
  child.Settle();
  std::size_t mark = child.Output().size();
  child.Type("a");
  ASSERT_TRUE(child.WaitForOutput("a", mark));
  child.Settle();
  EXPECT_EQ(child.Output().substr(mark), "a") << "the echo is the character alone";

  mark = child.Output().size();
  child.Type("\xC3\xAB");
  ASSERT_TRUE(child.WaitForReport("char 137"));
  child.Settle();
  // Character 137 goes back out as the same two UTF-8 bytes that were typed.
  EXPECT_EQ(child.Output().substr(mark), "\xC3\xAB");

  mark = child.Output().size();
  child.Type("*");
  ASSERT_TRUE(child.WaitForOutput("*", mark));
  child.Settle();
  EXPECT_EQ(child.Output().substr(mark), "\a*") << "the bell goes out with the flush";

  mark = child.Output().size();
  child.Type("\r");
  const int status = child.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string after = child.Output().substr(mark);
  const auto restore = after.find(kRestore);
  ASSERT_NE(restore, std::string::npos) << after;
  EXPECT_EQ(Count(after, kRestore), 1u);
  // The screen goes again onto the ordinary screen, and the cursor goes back
  // to where the program left it: row 3, column 8, after the text.
  const std::string black = "\x1b[37;40;25m";
  const std::string blankRow = black + std::string(80, ' ') + "\x1b[0m";
  // Each row fills 80 columns: READY is 5 and 75 blanks, and row 3 holds a, the two-byte letter,
  // the star and DONE, which are 7 columns and 73 blanks.
  std::string expected = black + "READY" + std::string(75, ' ') + "\x1b[0m\r\n" + blankRow +
                         "\r\n" + black + "a\xC3\xAB*DONE" + std::string(73, ' ') + "\x1b[0m";
  // The line break goes in front of each row, so none follows row 25 and the window does not
  // scroll once more.
  for (int row = 4; row <= 25; ++row) expected += "\r\n" + blankRow;
  // From row 25 it is 22 up to row 3, and column 8 is the one after the 7 characters there.
  expected += "\r\x1b[22A\x1b[8G";
  EXPECT_EQ(after.substr(restore + kRestore.size()), expected);
  ExpectModeRestored(child, "after Finish");
}

TEST(TerminalBackend, KeysTypedBeforeTheEndDoNotReachTheShell) {
  PtyChild child([](int reportFd) {
    TerminalBackend backend;
    Screen screen;
    screen.Write("READY");
    backend.Present(screen);
    Report(reportFd, "ready");
    backend.ReadKey();
    Report(reportFd, "ending");
    // Keys typed meanwhile wait in the terminal's input queue.
    std::this_thread::sleep_for(300ms);
    backend.Finish(screen);
  });
  ASSERT_TRUE(child.WaitForReport("ready"));
  child.Type("x");
  ASSERT_TRUE(child.WaitForReport("ending"));
  // The child reports "ending" before its 300 ms sleep, so these bytes arrive while nobody reads
  // them and Finish is still to come.
  child.Type("ls\r");
  const int status = child.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // What the shell would read next from the terminal, in its own mode.
  EXPECT_EQ(child.ReadAsTheShell(), "") << "keys typed ahead were dropped";
}

TEST(TerminalBackend, UnderlineCursorWhileRunningAndTheTerminalsOwnOnEveryWayOut) {
  constexpr std::string_view kUnderline = "\x1b[4 q";
  constexpr std::string_view kDefault = "\x1b[0 q";
  // The cursor style goes back immediately before the rest of the restore, so both are searched
  // for as one string.
  const std::string restore = std::string(kDefault) + std::string(kRestore);
  // Finish, an ending signal, a suspension and the return from it.
  {
    PtyChild child(EchoKeysWithCursorStyles);
    ASSERT_TRUE(child.WaitForOutput("READY"));
    const std::string start = child.Output();
    EXPECT_EQ(start.find(kSetUp), 0u) << start;
    EXPECT_NE(start.find(kUnderline), std::string::npos) << start;
    EXPECT_LT(start.find(kUnderline), start.find("READY")) << "before anything is drawn";

    std::size_t mark = child.Output().size();
    kill(child.Pid(), SIGTSTP);
    ASSERT_TRUE(child.WaitForOutput("READY", mark));
    std::string after = child.Output().substr(mark);
    ASSERT_NE(after.find(restore), std::string::npos) << after;
    // The terminal's own cursor comes first, for the stop, then the underline again, and the
    // redraw after that.
    EXPECT_LT(after.find(restore), after.find(kUnderline)) << after;
    EXPECT_LT(after.find(kUnderline), after.find("READY")) << after;

    mark = child.Output().size();
    child.Type("\r");
    EXPECT_EQ(child.Wait(), 0);
    after = child.Output().substr(mark);
    EXPECT_EQ(Count(after, kDefault), 1u) << after;
    // The terminal's own cursor is back before the alternate screen is left
    // (the last screen is then written again on the ordinary screen).
    EXPECT_NE(after.find(restore), std::string::npos) << after;
  }
  {
    PtyChild child(EchoKeysWithCursorStyles);
    ASSERT_TRUE(child.WaitForOutput("READY"));
    const std::size_t mark = child.Output().size();
    kill(child.Pid(), SIGTERM);
    const int status = child.Wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    const std::string after = child.Output().substr(mark);
    EXPECT_EQ(Count(after, restore), 1u) << after;
  }
  // Without cursor styles no DECSCUSR goes out at all.
  {
    PtyChild child(EchoKeys);
    ASSERT_TRUE(child.WaitForOutput("READY"));
    child.Type("\r");
    EXPECT_EQ(child.Wait(), 0);
    // A space and a q end every DECSCUSR sequence, and neither READY nor DONE contains that pair.
    EXPECT_EQ(child.Output().find(" q"), std::string::npos) << child.Output();
  }
}

TEST(TerminalBackend, DecodesKeysWithoutWaitingOnALoneEsc) {
  PtyChild child(EchoKeys);
  ASSERT_TRUE(child.WaitForReport("ready"));
  child.Type("\xC3\xAB");
  ASSERT_TRUE(child.WaitForReport("char 137"));
  // Nothing follows the ESC: it must come through as a key by itself.
  child.Type("\x1b");
  // ESC also begins longer sequences, so the decoder has to decide that nothing more is coming; 2
  // seconds is a tighter limit than the usual 10.
  EXPECT_TRUE(child.WaitForReport("clear", 2s)) << child.Reports();
  // The arrow and the two function-key sequences give no key at all. Then x is 120, 0x7F is a
  // backspace, the euro sign is refused and CR is Enter, at which the child finishes, so the LF is
  // never reported.
  child.Type("\x1b[A\x1b[[B\x1bOPx\x7f\xE2\x82\xAC\r\n");
  const int status = child.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(child.Reports(), "ready\nchar 137\nclear\nchar 120\nbackspace\nrefused\nenter\n");
}

TEST(TerminalBackend, SmallWindowShowsANoticeUntilItGrows) {
  PtyChild child(EchoKeys);
  ASSERT_TRUE(child.WaitForOutput("READY"));
  std::size_t mark = child.Output().size();
  // Both sizes are below the 25 rows and 80 columns the screen needs.
  child.Resize(20, 60);
  ASSERT_TRUE(child.WaitForOutput("This window has 60 columns and 20 rows.", mark))
      << child.Output().substr(mark);
  EXPECT_NE(child.Output().find("at least 80 columns by 25 rows.", mark), std::string::npos);
  EXPECT_EQ(child.Output().find("READY", mark), std::string::npos);

  mark = child.Output().size();
  child.Type("q");
  // The key is still read and put on the screen while the window is too small; only the drawing
  // waits.
  ASSERT_TRUE(child.WaitForReport("char 113"));
  child.Settle();
  EXPECT_EQ(child.Output().find('q', mark), std::string::npos) << "nothing drawn while too small";

  mark = child.Output().size();
  child.Resize(30, 100);
  ASSERT_TRUE(child.WaitForOutput("READY", mark)) << "the screen comes back by itself";
  EXPECT_NE(child.Output().find("q", mark), std::string::npos) << "with what changed meanwhile";
  child.Type("\r");
  EXPECT_EQ(child.Wait(), 0);
}

TEST(TerminalBackend, EndOfInputWhenTheTerminalHangsUp) {
  PtyChild child([](int reportFd) {
    // As under nohup: the hangup is ignored and input just ends.
    signal(SIGHUP, SIG_IGN);
    EchoKeys(reportFd);
  });
  ASSERT_TRUE(child.WaitForReport("ready"));
  child.CloseTerminal();
  const int status = child.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The report pipe is separate from the terminal, so "end" still arrives after the hangup.
  EXPECT_EQ(child.Reports(), "ready\nend\n");
}

TEST(TerminalBackend, DrawsOnTheTerminalWhenOutputIsRedirected) {
  PtyChild child([](int reportFd) {
    const int null = open("/dev/null", O_WRONLY);
    // Standard input stays the terminal while standard output goes nowhere, so READY can be seen
    // only if the backend reaches the terminal by another descriptor.
    dup2(null, STDOUT_FILENO);
    close(null);
    EchoKeys(reportFd);
  });
  ASSERT_TRUE(child.WaitForOutput("READY"));
  child.Type("\r");
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(Count(child.Output(), kRestore), 1u);
}

// Reports the kind of backend MakeBackend gives.
void ReportBackendKind(int reportFd) {
  const auto backend = MakeBackend();
  if (dynamic_cast<TerminalBackend*>(backend.get()) != nullptr) {
    Report(reportFd, "terminal");
  } else if (dynamic_cast<LineBackend*>(backend.get()) != nullptr) {
    Report(reportFd, "line");
  }
}

// Called in the child, so the environment of the test process stays as it was. A null pointer
// removes the variable, which is not the same as setting it to an empty string.
void SetTerm(const char* term) {
  if (term == nullptr) {
    unsetenv("TERM");
  } else {
    setenv("TERM", term, 1);
  }
}

TEST(MakeBackend, ChoosesByWhetherInputIsATerminal) {
  {
    PtyChild child([](int reportFd) {
      SetTerm("xterm");
      ReportBackendKind(reportFd);
    });
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(child.Reports(), "terminal\n");
    ExpectModeRestored(child, "after the backend's end");
  }
  // With piped input the terminal's type does not matter.
  for (const char* term : {"xterm", static_cast<const char*>(nullptr), "dumb"}) {
    PtyChild child([&](int reportFd) {
      SetTerm(term);
      int input[2];
      if (pipe(input) != 0) _exit(97);
      // Only the input becomes a pipe; output is still the terminal, so the choice must rest on
      // the input.
      dup2(input[0], STDIN_FILENO);
      ReportBackendKind(reportFd);
    });
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(child.Reports(), "line\n");
    EXPECT_EQ(child.Output().find('\x1b'), std::string::npos) << "the line backend draws nothing";
  }
}

TEST(MakeBackend, CursorStylesByTheTerminalsType) {
  struct TermCase {
    const char* term;
    bool styles;
  };
  // "xtermish" and "stterm" merely begin like names that have styles, so comparing bare prefixes
  // would fail here. A longer name can also differ from its stem, as with rxvt and rxvt-unicode.
  const TermCase cases[] = {
      {"xterm", true},         {"xterm-256color", true}, {"xterm-kitty", true},
      {"tmux-256color", true}, {"rxvt-unicode", true},   {"alacritty", true},
      {"foot", true},          {"st-256color", true},    {"linux", false},
      {"vt100", false},        {"screen", false},        {"screen-256color", false},
      {"rxvt", false},         {"xtermish", false},      {"stterm", false},
      {"ansi", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TermHasCursorStyles(c.term), c.styles) << c.term;

  // The program itself, through MakeBackend: the underline cursor, and its
  // restore at the end, only where TERM has styles.
  for (const auto& c : {cases[1], cases[8]}) {
    PtyChild child([&](int reportFd) {
      SetTerm(c.term);
      ReportBackendKind(reportFd);
    });
    EXPECT_EQ(child.Wait(), 0) << c.term;
    EXPECT_EQ(child.Reports(), "terminal\n") << c.term;
    EXPECT_EQ(Count(child.Output(), "\x1b[4 q"), c.styles ? 1u : 0u) << c.term;
    EXPECT_EQ(Count(child.Output(), "\x1b[0 q"), c.styles ? 1u : 0u) << c.term;
  }
}

TEST(MakeBackend, RefusesATerminalWithoutCursorAddressing) {
  struct TermCase {
    const char* term;  // nullptr: unset
    const char* says;
  };
  const TermCase cases[] = {
      {nullptr, "TERM is not set"},
      {"", "TERM is empty"},
      {"dumb", "TERM is \"dumb\""},
      {"unknown", "TERM is \"unknown\""},
  };
  for (const auto& c : cases) {
    PtyChild child([&](int reportFd) {
      SetTerm(c.term);
      ReportBackendKind(reportFd);
    });
    const int status = child.Wait();
    // MakeBackend ends the process itself with status 2, so the child never gets as far as
    // reporting a kind.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.says << ": " << status;
    EXPECT_EQ(child.Reports(), "") << c.says;
    EXPECT_NE(child.Output().find(c.says), std::string::npos) << child.Output();
    EXPECT_NE(child.Output().find("cursor addressing"), std::string::npos) << child.Output();
    EXPECT_NE(child.Output().find("pipe the answers in"), std::string::npos) << child.Output();
    EXPECT_EQ(child.Output().find("\x1b["), std::string::npos) << "nothing drawn";
    ExpectModeRestored(child, c.says);
  }
}

TEST(MakeBackend, TooFewFileDescriptorsAreSaidNotSilentlyReadAsLines) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizers' runtime checks a pointer by writing to a pipe of its
  // own; with no descriptor left it takes every object for a bad one.
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
  // Descriptors 0 to 2 are the terminal and 3 is the report pipe. The limit applies to new
  // descriptor numbers and leaves open ones usable, so with 3 or with 4 the next one to be opened
  // fails while reports would still get through.
  for (const rlim_t limit : {3, 4}) {
    PtyChild child([&](int reportFd) {
      SetTerm("xterm");
      // The report pipe is kept as descriptor 3 and counts as in use.
      dup2(reportFd, 3);
      // Set only after the dup2, which would itself be refused for descriptor 3 under a limit of
      // 3.
      const rlimit few{limit, limit};
      setrlimit(RLIMIT_NOFILE, &few);
      ReportBackendKind(3);
    });
    const int status = child.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << limit << ": " << status;
    EXPECT_EQ(child.Reports(), "") << "no backend at all";
    EXPECT_NE(child.Output().find("Too many open files"), std::string::npos) << child.Output();
    EXPECT_NE(child.Output().find("ulimit -n is " + std::to_string(limit)), std::string::npos)
        << child.Output();
    ExpectModeRestored(child, "too few descriptors");
  }
}

}  // namespace
}  // namespace odovant
