#include "console/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>

#include "base/cp437.h"
#include "base/file_error.h"
#include "base/file_name.h"
#include "console/cell.h"

namespace odovant {
namespace {

// How long a FIFO or a device may take nothing before the printout fails.
constexpr auto kPrinterPatience = std::chrono::seconds(5);

}  // namespace

FilePrinterSink::FilePrinterSink(std::string name) : name_(std::move(name)) {}

FilePrinterSink::~FilePrinterSink() {
  try {
    Close();
  } catch (const FileError&) {
    // Nothing more can be done with the printer at this point.
  }
}

void FilePrinterSink::Open() {
  std::string path;
  struct stat info {};
  try {
    // Looked up and created in one step, so that two runs printing at once
    // make one file; created with O_EXCL and O_NOFOLLOW, and through a link
    // only when it is the user's own.
    DirectoryLock directory(name_);
    path = ResolveFileName(name_);
    FileOpening how;
    // Non-blocking: a FIFO without a reader fails here at once (ENXIO)
    // instead of waiting in open() for a spooler that is not running.
    how.flags = O_WRONLY | O_APPEND | O_NONBLOCK;
    how.create = true;
    how.mode = 0644;
    how.op = FileOp::kPrint;
    const std::optional<OpenedFile> opened = OpenInDirectory(name_, path, how);
    fd_ = opened->fd;
    info = opened->info;
  } catch (const FileError& error) {
    if (error.ErrorNumber() == ENXIO) {
      throw FileError(name_, FileOp::kPrint, "no program is reading from it");
    }
    throw FileError(name_, FileOp::kPrint, error.Reason());
  }
  regular_ = S_ISREG(info.st_mode);
  if (!regular_) return;
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  // A printout cut off by a killed run ends inside a line: end that line,
  // so that the next printout starts on a line of its own.
  // (Read through a descriptor of its own: the printer's one is
  // write-only, so that a FIFO does not count it as its reader.)
  if (info.st_size == 0) return;
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (reader < 0) return;
  struct stat same {};
  char last = '\n';
  if (::fstat(reader, &same) == 0 && same.st_ino == info.st_ino && same.st_dev == info.st_dev &&
      ::pread(reader, &last, 1, info.st_size - 1) == 1 && last != '\n') {
    buffer_.insert(buffer_.begin(), '\n');
  }
  ::close(reader);
}

void FilePrinterSink::Line(std::string_view cp437) {
  if (fd_ < 0) Open();
  AppendCp437AsUtf8(cp437, buffer_);
  buffer_.push_back('\n');
  if (buffer_.size() >= 64 * 1024) Flush();
}

void FilePrinterSink::Flush() {
  if (buffer_.empty()) return;
  // A regular file raises no SIGPIPE: one write, without the two calls
  // that hold the signal back (the printed reports flush at every page).
  if (regular_) {
    WriteOut();
    return;
  }
  // A reader of a FIFO that has gone raises SIGPIPE, which would end the
  // program; held back here, the write fails with EPIPE instead.
  sigset_t pipeSignal;
  sigset_t previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  try {
    WriteOut();
  } catch (...) {
    sigset_t pending;
    if (::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) &&
        !sigismember(&previous, SIGPIPE)) {
      const timespec now{};
      ::sigtimedwait(&pipeSignal, nullptr, &now);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    throw;
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void FilePrinterSink::WriteOut() {
  auto deadline = std::chrono::steady_clock::now() + kPrinterPatience;
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    int error = n < 0 ? errno : ENOSPC;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A FIFO or device that is full: wait for room, but not for ever.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd ready{fd_, POLLOUT, 0};
      const int polled = left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(left.count())) : 0;
      if (polled != 0) continue;
      error = ETIMEDOUT;
    }
    if (n <= 0) {
      // Where this output started, so that a line cut off part way (a full
      // disk) can be taken back: the file keeps only whole lines. The file
      // is appended to, so its end is that start and what went in.
      const off_t end = regular_ && done > 0 ? ::lseek(fd_, 0, SEEK_END) : -1;
      const off_t start = end >= 0 ? end - static_cast<off_t>(done) : -1;
      if (start >= 0 && done > 0) {
        const std::size_t lastEnd = buffer_.rfind('\n', done - 1);
        const std::size_t whole = lastEnd == std::string::npos ? 0 : lastEnd + 1;
        if (whole < done && ::ftruncate(fd_, start + static_cast<off_t>(whole)) != 0) {
          // Nothing more can be done; the failure below is still reported.
        }
      }
      buffer_.clear();
      if (error == ETIMEDOUT) {
        throw FileError(name_, FileOp::kPrint, "it has taken nothing for 5 seconds");
      }
      if (error == EPIPE) throw FileError(name_, FileOp::kPrint, "no program is reading from it");
      throw FileError(name_, FileOp::kPrint, error);
    }
    done += static_cast<std::size_t>(n);
    deadline = std::chrono::steady_clock::now() + kPrinterPatience;
  }
  buffer_.clear();
}

void FilePrinterSink::Close() {
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (...) {
    ::close(fd_);
    fd_ = -1;
    throw;
  }
  ::close(fd_);
  fd_ = -1;
}

Printer::Printer(std::unique_ptr<PrinterSink> sink) : sink_(std::move(sink)) {}

static_assert(kScreenCols == 80, "the printer's line is as wide as the screen");

void Printer::WriteAcross(std::string_view cp437) {
  // Character by character as on the screen, a line's worth at a time.
  while (!cp437.empty()) {
    if (wrapPending_) EndLine();
    const std::size_t room = kColumns - size_;
    const std::size_t part = std::min(room, cp437.size());
    cp437.copy(line_.data() + size_, part);
    size_ += part;
    cp437.remove_prefix(part);
    if (size_ == kColumns) wrapPending_ = true;
  }
}

void Printer::TabAcross(int col) {
  const int here = wrapPending_ ? kScreenCols + 1 : static_cast<int>(size_) + 1;
  if (here < col) {
    Blanks(col - here);
  } else if (here > col) {
    EndLine();
    Blanks(col - 1);
  }
}

void Printer::Blanks(int count) {
  while (count > 0) {
    if (wrapPending_) EndLine();
    const std::size_t room = kColumns - size_;
    const std::size_t part = std::min(room, static_cast<std::size_t>(count));
    std::fill_n(line_.data() + size_, part, ' ');
    size_ += part;
    count -= static_cast<int>(part);
    if (size_ == kColumns) wrapPending_ = true;
  }
}

void Printer::Flush() {
  sink_->Flush();
}

void Printer::EndJob() {
  if (size_ != 0) EndLine();
  sink_->EndJob();
}

void Printer::Close() {
  if (size_ != 0) EndLine();
  sink_->Close();
}

}  // namespace odovant
