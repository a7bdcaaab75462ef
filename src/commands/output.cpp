#include "commands/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "base/file_error.h"
#include "base/file_name.h"

namespace odovant {
namespace {

// The temporary file being written, removed by an ending signal so that an
// interrupted command leaves nothing behind. One at a time: a command
// writes one output.
char gTemporary[PATH_MAX] = {};
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction gPrevious[sizeof kEndingSignals / sizeof kEndingSignals[0]];

extern "C" void RemoveTemporaryAndDie(int signal) {
  if (gTemporary[0] != '\0') ::unlink(gTemporary);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void GuardTemporary(const std::string& path) {
  if (path.size() >= sizeof gTemporary) return;
  std::memcpy(gTemporary, path.c_str(), path.size() + 1);
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryAndDie;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    ::sigaction(kEndingSignals[i], &action, &gPrevious[i]);
  }
}

void UnguardTemporary() {
  if (gTemporary[0] == '\0') return;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    ::sigaction(kEndingSignals[i], &gPrevious[i], nullptr);
  }
  gTemporary[0] = '\0';
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t CreationMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void Output::Flush() {
  if (buffer_.empty()) return;
  Emit(buffer_);
  buffer_.clear();
}

void WriteAll(int fd, std::string_view bytes, const std::string& name) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) throw BrokenPipe{};
    if (n <= 0) throw FileError(name, FileOp::kWrite, n < 0 ? errno : ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Hands the bytes of a temporary file to a thread that writes them out: a
// few pieces of 1 MiB, each filled by the command while the thread writes
// another. The first failure of a write is kept and raised to the command
// at its next piece or at Finish; the thread writes nothing more after it.
class OutputFile::Writer {
 public:
  explicit Writer(OutputFile& file) : file_(file), pieces_(kPieces) {
    for (std::size_t i = 0; i < kPieces; ++i) {
      pieces_[i].reserve(kPieceSize);
      free_.push_back(i);
    }
    thread_ = std::thread([this] { Run(); });
  }

  ~Writer() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Put(std::string_view bytes) {
    while (!bytes.empty()) {
      if (!filling_) filling_ = TakeFree();
      std::string& piece = pieces_[*filling_];
      const std::size_t part = std::min(bytes.size(), kPieceSize - piece.size());
      piece.append(bytes.data(), part);
      bytes.remove_prefix(part);
      if (piece.size() == kPieceSize) Hand();
    }
  }

  // Waits until every byte is written; raises the failure of any write.
  void Finish() {
    if (filling_) Hand();
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return error_ || (queued_.empty() && !writing_); });
    if (error_) std::rethrow_exception(error_);
  }

 private:
  static constexpr std::size_t kPieces = 3;
  static constexpr std::size_t kPieceSize = 1024 * 1024;

  std::size_t TakeFree() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return error_ || !free_.empty(); });
    if (error_) std::rethrow_exception(error_);
    const std::size_t piece = free_.back();
    free_.pop_back();
    return piece;
  }

  void Hand() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      queued_.push_back(*filling_);
    }
    filling_.reset();
    changed_.notify_all();
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
      if (stopping_ || error_) return;
      const std::size_t piece = queued_.front();
      queued_.pop_front();
      writing_ = true;
      lock.unlock();
      std::exception_ptr error;
      try {
        file_.WriteOut(pieces_[piece]);
      } catch (...) {
        error = std::current_exception();
      }
      pieces_[piece].clear();
      lock.lock();
      writing_ = false;
      free_.push_back(piece);
      if (error) error_ = error;
      changed_.notify_all();
      if (error_) return;
    }
  }

  OutputFile& file_;
  std::vector<std::string> pieces_;
  std::optional<std::size_t> filling_;  // the piece being filled, the command's own
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::size_t> free_;   // pieces to fill
  std::deque<std::size_t> queued_;  // filled, to be written in this order
  bool writing_ = false;            // a piece is being written
  bool stopping_ = false;
  std::exception_ptr error_;
  std::thread thread_;
};

OutputFile::OutputFile(std::string path) : name_(std::move(path)) {
  if (name_ == "-" || name_ == "/dev/stdout") {
    name_ = "standard output";
    fd_ = STDOUT_FILENO;
    return;
  }
  struct stat info {};
  const bool exists = ::stat(name_.c_str(), &info) == 0;
  if (exists) {
    // A link of another user's decides nothing (refused with the reason); a
    // special file is written directly.
    FileOpening how;
    // (A FIFO is opened as before, waiting for its reader.)
    how.flags = S_ISREG(info.st_mode) ? O_RDONLY | O_NONBLOCK : O_WRONLY;
    if (S_ISDIR(info.st_mode)) throw FileError(name_, FileOp::kOpen, EISDIR);
    const std::optional<OpenedFile> opened = OpenInDirectory(name_, name_, how);
    if (!opened) throw FileError(name_, FileOp::kOpen, ENOENT);
    info = opened->info;
    if (!S_ISREG(info.st_mode)) {
      fd_ = opened->fd;
      ownsFd_ = true;
      return;
    }
    ::close(opened->fd);
  }
  target_ = name_;
  if (exists) {
    // Through the user's own symbolic link: replace the file it points to.
    char resolved[PATH_MAX];
    if (::realpath(name_.c_str(), resolved) != nullptr) target_ = resolved;
  }
  std::string pattern = DirectoryOf(target_) + "/." + BaseNameOf(target_) + ".XXXXXX";
  // Made with O_EXCL (mkostemp's own) and O_NOFOLLOW.
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC | O_NOFOLLOW);
  if (fd_ < 0) throw FileError(name_, FileOp::kOpen, errno);
  ownsFd_ = true;
  temporary_ = pattern;
  GuardTemporary(temporary_);
  if (exists) {
    // The replacement is the same file to its owner: the same permissions
    // and, where allowed, the same owner.
    if (::fchown(fd_, info.st_uid, info.st_gid) != 0) {
      // Only the owner's own files, or root, can be given away.
    }
    ::fchmod(fd_, info.st_mode & 07777);
  } else {
    ::fchmod(fd_, CreationMode());
  }
}

OutputFile::~OutputFile() {
  if (!committed_) Discard();
}

void OutputFile::Emit(std::string_view bytes) {
  // A short output is written as it comes; a long one, after its first
  // 4 MiB, by a thread of its own (for a few MiB the thread and its pieces
  // cost about what they spare).
  constexpr long long kThreadAfter = 4 * 1024 * 1024;
  if (!writer_ && !temporary_.empty() && !noWriter_ && written_ >= kThreadAfter) {
    try {
      writer_ = std::make_unique<Writer>(*this);
    } catch (const std::system_error&) {
      noWriter_ = true;  // no thread: written as the pieces come
    }
  }
  if (writer_) {
    writer_->Put(bytes);
  } else {
    WriteOut(bytes);
  }
}

void OutputFile::WriteOut(std::string_view bytes) {
  WriteAll(fd_, bytes, name_);
  if (temporary_.empty()) return;
  // A long output is synced before it is put in place. Each stretch of it
  // is let go once written, which on Linux starts writing it out at once,
  // so that the sync at the end has little left to wait for, instead of
  // all of it.
  constexpr long long kStretch = 8 * 1024 * 1024;
  written_ += static_cast<long long>(bytes.size());
  if (written_ - handedOn_ < kStretch) return;
  ::posix_fadvise(fd_, handedOn_, written_ - handedOn_, POSIX_FADV_DONTNEED);
  handedOn_ = written_;
}

void OutputFile::Commit() {
  Flush();
  if (writer_) {
    writer_->Finish();
    writer_.reset();
  }
  if (!temporary_.empty()) {
    if (::fsync(fd_) != 0) throw FileError(name_, FileOp::kWrite, errno);
    if (::close(fd_) != 0) {
      fd_ = -1;
      throw FileError(name_, FileOp::kWrite, errno);
    }
    fd_ = -1;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      throw FileError(name_, FileOp::kWrite, errno);
    }
    UnguardTemporary();
    temporary_.clear();
  } else if (ownsFd_) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw FileError(name_, FileOp::kWrite, errno);
  }
  committed_ = true;
}

void OutputFile::Discard() noexcept {
  writer_.reset();
  if (ownsFd_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    UnguardTemporary();
    temporary_.clear();
  }
}

FdStreamBuffer::FdStreamBuffer(int fd) : fd_(fd) {
  setp(buffer_, buffer_ + sizeof buffer_);
}

FdStreamBuffer::~FdStreamBuffer() {
  Drain();
}

bool FdStreamBuffer::Drain() {
  const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
  setp(buffer_, buffer_ + sizeof buffer_);
  if (error_ != 0 || size == 0) return error_ == 0;
  try {
    WriteAll(fd_, std::string_view(buffer_, size), "");
  } catch (const BrokenPipe&) {
    error_ = EPIPE;
  } catch (const FileError& error) {
    error_ = error.ErrorNumber() != 0 ? error.ErrorNumber() : EIO;
  }
  return error_ == 0;
}

FdStreamBuffer::int_type FdStreamBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int FdStreamBuffer::sync() {
  return Drain() ? 0 : -1;
}

}  // namespace odovant
