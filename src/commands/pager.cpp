/*
 * Feeds a child shell through a pipe and asks descriptors about their terminal. The constructor
 * ignores SIGPIPE, forks and keeps the write end; Finish closes that end, waits for the child and
 * puts the signal action back.
 */
#include "commands/pager.h"

#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/file_error.h"

namespace odovant {

std::string ChosenPager() {
  const char* pager = std::getenv("PAGER");
  if (pager == nullptr) return "less -FRX";
  const std::string chosen = pager;
  // Only the exact word is cat: "cat -n" still runs as a pager.
  if (chosen.find_first_not_of(" \t") == std::string::npos || chosen == "cat") return {};
  return chosen;
}

Pager::Pager(const std::string& command) {
  int ends[2];
  if (::pipe(ends) != 0) throw FileError("a pipe to the pager", FileOp::kOpen, errno);
  // Ignored before the pager can go, so that no write ever meets the signal.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  restorePipeSignal_ = ::sigaction(SIGPIPE, &ignore, &oldPipeAction_) == 0;
  const pid_t pid = ::fork();
  if (pid < 0) {
    // Kept now, as the calls below may change errno. fd_ and pid_ are still -1, so Finish only
    // restores the signal action.
    const int error = errno;
    ::close(ends[0]);
    ::close(ends[1]);
    Finish();
    throw FileError("the pager '" + command + "'", FileOp::kOpen, error);
  }
  if (pid == 0) {
    // The pager gets the signals as the shell would have left them.
    if (restorePipeSignal_) ::sigaction(SIGPIPE, &oldPipeAction_, nullptr);
    ::dup2(ends[0], 0);
    ::close(ends[0]);
    ::close(ends[1]);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ends[0]);
  fd_ = ends[1];
  pid_ = pid;
}

void Pager::Finish() {
  // Closed before the wait, since a pager reading to the end of its input would otherwise never
  // finish. Each field is reset, so the destructor can follow an explicit call.
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (pid_ > 0) {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  if (restorePipeSignal_) {
    ::sigaction(SIGPIPE, &oldPipeAction_, nullptr);
    restorePipeSignal_ = false;
  }
}

Pager::~Pager() {
  Finish();
}

bool IsTerminal(int fd) {
  return ::isatty(fd) == 1;
}

int TerminalColumns(int fd) {
  winsize size{};
  if (!IsTerminal(fd) || ::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace odovant
