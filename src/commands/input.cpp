/*
 * Wraps a POSIX file descriptor as a byte source that throws FileError when opening or reading
 * fails.
 */
#include "commands/input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_error.h"

namespace odovant {

InputFile::InputFile(std::string path) : name_(std::move(path)) {
  struct stat info {};
  // Returning early leaves ownsFd_ false, so the destructor does not close standard input.
  if (name_ == "-") {
    fd_ = STDIN_FILENO;
    regular_ = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
    return;
  }
  fd_ = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw FileError(name_, FileOp::kOpen, errno);
  ownsFd_ = true;
  if (::fstat(fd_, &info) != 0) return;
  regular_ = S_ISREG(info.st_mode);
  // The destructor does not run when a constructor throws, so the descriptor is closed here.
  if (S_ISDIR(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw FileError(name_, FileOp::kOpen, EISDIR);
  }
}

InputFile::~InputFile() {
  if (ownsFd_ && fd_ >= 0) ::close(fd_);
}

std::size_t InputFile::Read(char* into, std::size_t size) {
  // A read interrupted by a signal is tried again; 0 means the end of the input.
  for (;;) {
    const ssize_t n = ::read(fd_, into, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FileError(name_ == "-" ? "standard input" : name_, FileOp::kRead, errno);
    return static_cast<std::size_t>(n);
  }
}

}  // namespace odovant
