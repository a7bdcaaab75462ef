/*
 * Feeds printed lines to a shell command over pipes and turns a failed start, a stall or a bad
 * ending into a PrinterCommandError. The first Line starts the command; lines gather in buffer_ as
 * UTF-8 until WriteOut sends them, and Finish waits until the command has taken them all and
 * exited with status 0. The command's own output is drained during these waits, since a command
 * blocked on a full output pipe would stop reading. A pid_ of -1 means that no job is open; Fail
 * goes back to that state before it throws, so the next line starts a new job.
 */
#include "console/command_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/cp437.h"

extern char** environ;

namespace odovant {
namespace {

using Clock = std::chrono::steady_clock;

// Line sends the buffer on once it reaches this size, so a long job does not pile up in memory;
// Flush and EndJob send it sooner.
constexpr std::size_t kBufferLimit = 64 * 1024;
// What is kept of the command's output and errors: enough for the reason.
constexpr std::size_t kCapturedLimit = 4096;
// How long an ended command gets to go after SIGTERM before SIGKILL.
constexpr auto kTermGrace = std::chrono::milliseconds(1000);
// The longest reason line taken from the command's output.
constexpr std::size_t kReasonLineLimit = 200;

// Never negative, because poll takes a negative timeout as "wait for ever".
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

// Whole seconds are told as seconds, the rest as milliseconds: 10000 gives "10 seconds", 1000 "1
// second", 1500 "1500 milliseconds".
std::string SecondsText(std::chrono::milliseconds span) {
  const long long ms = span.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
  return std::to_string(ms) + " milliseconds";
}

// A pipe end clear of the standard descriptors, so that moving it onto 0, 1
// or 2 in the child is a real move (a descriptor moved onto itself would
// keep its close-on-exec flag). The program may run with them closed.
int AboveStandard(int fd) {
  if (fd > STDERR_FILENO) return fd;
  // F_DUPFD_CLOEXEC takes the lowest free descriptor from 3 up and keeps it close-on-exec. The
  // caller reports errno, so it is saved across the close of the old descriptor.
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int error = errno;
  ::close(fd);
  errno = error;
  return moved;
}

bool MakePipe(int ends[2]) {
  int raw[2];
  // Close-on-exec on both ends keeps the command from inheriting this program's ends. If it held
  // the write end of its own input, it would never see that input end.
  if (::pipe2(raw, O_CLOEXEC) != 0) return false;
  ends[0] = AboveStandard(raw[0]);
  ends[1] = AboveStandard(raw[1]);
  if (ends[0] >= 0 && ends[1] >= 0) return true;
  const int error = errno;
  if (ends[0] >= 0) ::close(ends[0]);
  if (ends[1] >= 0) ::close(ends[1]);
  errno = error;
  return false;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// While it lives, a write to a pipe whose reader has gone fails with EPIPE
// instead of killing the program; a SIGPIPE raised meanwhile is taken back.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe, &previous_);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was already pending belongs to someone else, so the destructor must leave it
    // in place.
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigpipeHeld() {
    if (!wasPending_) {
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // A zero timeout makes sigtimedwait take the pending signal without waiting. This has to
        // come before the old mask is restored, or the signal would be delivered then and could
        // end the program.
        const timespec now{};
        sigtimedwait(&pipe, nullptr, &now);
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

 private:
  sigset_t previous_{};
  bool wasPending_ = false;
};

// Reads what a non-blocking descriptor holds now, keeping the first
// kCapturedLimit bytes. Returns false at its end (or on an error).
bool ReadAvailable(int fd, std::string& kept) {
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      // With 4000 bytes kept, room is 96; once 4096 are kept, it is 0. Reading goes on all the
      // same and drops the excess, so that a talkative command does not block on a full pipe.
      const std::size_t room = kCapturedLimit - std::min(kCapturedLimit, kept.size());
      kept.append(chunk, std::min(room, static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

// The first line of a captured text that holds more than blanks, as code
// page 437 for the screen.
std::string FirstLine(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\t' || c == '\r'; }, ' ');
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    // For "  ab " first is 2 and the last non-blank is at 3, so two characters are kept.
    line = line.substr(first, line.find_last_not_of(' ') - first + 1);
    std::string shown = Utf8ToCp437(line);
    // Cut after the conversion, where a character is one byte; cutting the UTF-8 text could split
    // a character.
    if (shown.size() > kReasonLineLimit) shown.resize(kReasonLineLimit);
    return shown;
  }
  return {};
}

}  // namespace

CommandPrinterSink::CommandPrinterSink(std::string command)
    : CommandPrinterSink(std::move(command), Timeouts{}) {}

CommandPrinterSink::CommandPrinterSink(std::string command, Timeouts timeouts)
    : command_(std::move(command)), timeouts_(timeouts) {}

// A job still open is finished here, so destruction can wait as long as the write and finish
// timeouts allow. The error is caught because an exception leaving a destructor would terminate
// the program.
CommandPrinterSink::~CommandPrinterSink() {
  try {
    Close();
  } catch (const FileError&) {
    // The program is ending; there is no screen left to say so.
  }
}

void CommandPrinterSink::Line(std::string_view cp437) {
  // Started only when there is something to print: a job without lines never runs the command. If
  // the start fails, this line is not buffered.
  if (pid_ < 0) Start();
  AppendCp437AsUtf8(cp437, buffer_);
  buffer_.push_back('\n');
  if (buffer_.size() >= kBufferLimit) WriteOut();
}

void CommandPrinterSink::Flush() {
  if (pid_ >= 0) WriteOut();
}

void CommandPrinterSink::EndJob() {
  if (pid_ < 0) return;
  WriteOut();
  Finish();
}

void CommandPrinterSink::Close() {
  EndJob();
}

void CommandPrinterSink::Start() {
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  if (!MakePipe(in) || !MakePipe(out) || !MakePipe(err)) {
    const int error = errno;
    for (int* ends : {in, out, err}) {
      CloseFd(ends[0]);
      CloseFd(ends[1]);
    }
    throw PrinterCommandError(
        command_, std::string("the printer command could not be started: ") + std::strerror(error));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copy, so just the three standard descriptors survive into the
  // command.
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

  // Its own process group, so that ending it ends whatever it started; the
  // signals this program ignores or holds back are the command's again.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Group 0 means a new group numbered by the child's own pid, which is why EndCommand can signal
  // -pid_.
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int sig : {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN,
                        SIGTTOU, SIGCHLD, SIGWINCH}) {
    sigaddset(&defaults, sig);
  }
  posix_spawnattr_setsigdefault(&attributes, &defaults);

  char sh[] = "sh";
  char dashC[] = "-c";
  std::string command = command_;
  char* argv[] = {sh, dashC, command.data(), nullptr};
  pid_t pid = -1;
  // This fails only when the shell itself cannot be started. A mistyped command name still spawns;
  // the shell then exits with a status other than 0, which is reported when the job is written or
  // finished.
  const int spawned = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The child's ends must be closed here. While this program held them, its reads would never
  // reach the end of the output, and a command that stopped reading would not show up as EPIPE.
  CloseFd(in[0]);
  CloseFd(out[1]);
  CloseFd(err[1]);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (spawned != 0) {
    CloseFd(in[1]);
    CloseFd(out[0]);
    CloseFd(err[0]);
    throw PrinterCommandError(command_, std::string("the printer command could not be started: ") +
                                            std::strerror(spawned));
  }

  pid_ = pid;
  reaped_ = false;
  status_ = 0;
  input_ = in[1];
  output_ = out[0];
  errors_ = err[0];
  outputText_.clear();
  errorText_.clear();
  // Non-blocking on this side, so that the timeouts can be kept. The command's ends are separate
  // open files and stay blocking, as ordinary programs expect.
  for (const int fd : {input_, output_, errors_}) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
}

bool CommandPrinterSink::DrainOutput(int timeoutMs) {
  pollfd fds[2];
  nfds_t count = 0;
  if (output_ >= 0) fds[count++] = {output_, POLLIN, 0};
  if (errors_ >= 0) fds[count++] = {errors_, POLLIN, 0};
  if (count == 0) {
    // With both outputs closed there is nothing to poll, but callers rely on this call to pace
    // their loops, so it still sleeps for the timeout.
    if (timeoutMs > 0) ::poll(nullptr, 0, timeoutMs);
    return true;
  }
  if (::poll(fds, count, timeoutMs) < 0 && errno != EINTR) return false;
  if (output_ >= 0 && !ReadAvailable(output_, outputText_)) CloseFd(output_);
  if (errors_ >= 0 && !ReadAvailable(errors_, errorText_)) CloseFd(errors_);
  return output_ < 0 && errors_ < 0;
}

void CommandPrinterSink::WriteOut() {
  SigpipeHeld held;
  std::size_t done = 0;
  Clock::time_point deadline = Clock::now() + timeouts_.write;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(input_, buffer_.data() + done, buffer_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      // The timeout runs from the last bytes taken, not from the start: a slow command may take
      // any time as long as it keeps reading.
      deadline = Clock::now() + timeouts_.write;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (Clock::now() >= deadline) {
        Fail("the printer command took none of the printed lines for " +
             SecondsText(timeouts_.write) + " and was ended");
      }
      // Its output is read meanwhile: a command that cannot write would
      // stop reading.
      pollfd fds[3] = {{input_, POLLOUT, 0}, {output_, POLLIN, 0}, {errors_, POLLIN, 0}};
      if (::poll(fds, 3, MillisecondsUntil(deadline)) < 0 && errno != EINTR) {
        Fail(std::string("the printer command could not be written to: ") + std::strerror(errno));
      }
      if (output_ >= 0 && !ReadAvailable(output_, outputText_)) CloseFd(output_);
      if (errors_ >= 0 && !ReadAvailable(errors_, errorText_)) CloseFd(errors_);
      continue;
    }
    const int error = n < 0 ? errno : EIO;
    if (error != EPIPE) {
      Fail(std::string("the printer command could not be written to: ") + std::strerror(error));
    }
    // The command closed its input: see how it ends.
    CloseFd(input_);
    const Clock::time_point finish = Clock::now() + timeouts_.finish;
    int waitMs = 1;
    while (!reaped_) {
      const pid_t got = ::waitpid(pid_, &status_, WNOHANG);
      if (got == pid_) {
        reaped_ = true;
        break;
      }
      if (Clock::now() >= finish) break;
      DrainOutput(std::min(waitMs, MillisecondsUntil(finish)));
      // The wait doubles from 1 ms (1, 2, 4, up to 32) and then stays at 50 ms, so a quick exit is
      // noticed at once and a slow one costs little.
      waitMs = std::min(waitMs * 2, 50);
    }
    DrainOutput(0);
    // A failing status explains more than the closed pipe does. A command that exits with 0, or is
    // still running, has failed too, because lines were left unprinted.
    if (reaped_ && !(WIFEXITED(status_) && WEXITSTATUS(status_) == 0)) Fail(ExitReason(status_));
    std::string reason = "the printer command stopped reading the printed lines";
    const std::string line = FirstOutputLine();
    if (!line.empty()) reason += ": " + line;
    Fail(reason);
  }
  buffer_.clear();
}

void CommandPrinterSink::Finish() {
  // Everything is written. Before its input is closed the command must take
  // it all: one that ends with lines still unread did not print them.
  Clock::time_point taken = Clock::now() + timeouts_.write;
  int lastUnread = -1;
  int waitMs = 1;
  for (;;) {
    int unread = 0;
    // FIONREAD gives the bytes still in the pipe. They must be counted before the input is closed,
    // as afterwards there is no descriptor to ask through.
    if (::ioctl(input_, FIONREAD, &unread) != 0 || unread == 0) break;
    if (unread != lastUnread) {
      // The command is taking lines: the timeout counts from its last take.
      taken = Clock::now() + timeouts_.write;
      lastUnread = unread;
    }
    const pid_t got = ::waitpid(pid_, &status_, WNOHANG);
    if (got == pid_) {
      reaped_ = true;
      DrainOutput(0);
      if (!(WIFEXITED(status_) && WEXITSTATUS(status_) == 0)) Fail(ExitReason(status_));
      std::string reason = "the printer command stopped reading the printed lines";
      const std::string line = FirstOutputLine();
      if (!line.empty()) reason += ": " + line;
      Fail(reason);
    }
    if (Clock::now() >= taken) {
      Fail("the printer command took none of the printed lines for " +
           SecondsText(timeouts_.write) + " and was ended");
    }
    DrainOutput(std::min(waitMs, MillisecondsUntil(taken)));
    waitMs = std::min(waitMs * 2, 50);
  }

  // Closing the input is what tells the command that the job is complete; one that reads to the
  // end would otherwise never exit.
  CloseFd(input_);
  const Clock::time_point finish = Clock::now() + timeouts_.finish;
  waitMs = 1;
  while (!reaped_) {
    const pid_t got = ::waitpid(pid_, &status_, WNOHANG);
    if (got == pid_) {
      reaped_ = true;
      break;
    }
    if (got < 0 && errno != EINTR) {
      Fail(std::string("the printer command could not be waited for: ") + std::strerror(errno));
    }
    if (Clock::now() >= finish) {
      Fail("the printer command was still running " + SecondsText(timeouts_.finish) +
           " after the last printed line and was ended");
    }
    DrainOutput(std::min(waitMs, MillisecondsUntil(finish)));
    waitMs = std::min(waitMs * 2, 50);
  }
  // The command may have written its last words just before exiting, so they are collected before
  // the status is judged and ExitReason quotes them.
  DrainOutput(0);
  if (!(WIFEXITED(status_) && WEXITSTATUS(status_) == 0)) Fail(ExitReason(status_));
  CloseFds();
  pid_ = -1;
  buffer_.clear();
}

// The command is ended while pid_ still names it; only then is the job's state reset. Lines not
// yet sent are dropped with the buffer and do not leak into the next job.
void CommandPrinterSink::Fail(const std::string& reason) {
  EndCommand();
  CloseFds();
  pid_ = -1;
  buffer_.clear();
  throw PrinterCommandError(command_, reason);
}

std::string CommandPrinterSink::ExitReason(int status) const {
  std::string reason;
  if (WIFEXITED(status)) {
    reason = "the printer command exited with status " + std::to_string(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    reason = "the printer command was ended by signal " + std::to_string(WTERMSIG(status));
    if (const char* name = ::strsignal(WTERMSIG(status))) reason += std::string(" (") + name + ")";
  } else {
    reason = "the printer command failed";
  }
  const std::string line = FirstOutputLine();
  if (!line.empty()) reason += ": " + line;
  return reason;
}

// Standard error comes first, as that is where reasons usually go; standard output serves when it
// holds nothing but blanks.
std::string CommandPrinterSink::FirstOutputLine() const {
  std::string line = FirstLine(errorText_);
  return line.empty() ? FirstLine(outputText_) : line;
}

void CommandPrinterSink::EndCommand() {
  // Once reaped, the pid may be given to another process, so it must not be signalled again.
  if (pid_ < 0 || reaped_) return;
  ::kill(-pid_, SIGTERM);
  const Clock::time_point grace = Clock::now() + kTermGrace;
  while (Clock::now() < grace) {
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
      reaped_ = true;
      return;
    }
    ::poll(nullptr, 0, 10);
  }
  ::kill(-pid_, SIGKILL);
  // SIGKILL cannot be caught or ignored, so this wait may block; it is repeated when a signal
  // interrupts it.
  while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

void CommandPrinterSink::CloseFds() {
  CloseFd(input_);
  CloseFd(output_);
  CloseFd(errors_);
}

}  // namespace odovant
