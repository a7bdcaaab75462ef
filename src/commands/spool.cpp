/*
 * Keeps a growing run of bytes in a temporary file, with the newest of them still in memory. The
 * bytes below written_ are in the file and the used_ bytes after them are in buffer_, so an offset
 * alone tells where a byte lies. Appending fills the buffer and Flush moves it to the file; ReadAt
 * joins both parts without flushing. SpoolReader walks the result through ReadAt, up to the size
 * it took when it was made.
 */
#include "commands/spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "base/file_error.h"

namespace odovant {
namespace {

const char* const kName = "a temporary file";

int Nameless(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // Without O_TMPFILE: a named file, its name removed at once.
  std::string name = directory + "/.odovant-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

}  // namespace

Spool::Spool() {
  fd_ = Nameless(".");
  if (fd_ < 0) {
    const char* tmp = std::getenv("TMPDIR");
    fd_ = Nameless(tmp && *tmp ? tmp : "/tmp");
  }
  if (fd_ < 0) throw FileError(kName, FileOp::kOpen, errno);
  buffer_.resize(kGathered);
}

Spool::~Spool() {
  if (fd_ >= 0) ::close(fd_);
}

// Reached when the bytes fill the buffer or overrun it. With used_ at 65000 and 1000 bytes to add,
// 536 complete the buffer and are flushed, and the other 464 start the next one.
void Spool::AppendAndFlush(const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const std::size_t n = std::min(size, kGathered - used_);
    std::memcpy(buffer_.data() + used_, bytes, n);
    used_ += n;
    bytes += n;
    size -= n;
    if (used_ == kGathered) Flush();
  }
}

void Spool::Flush() {
  std::size_t done = 0;
  while (done < used_) {
    const ssize_t n =
        ::pwrite(fd_, buffer_.data() + done, used_ - done, static_cast<off_t>(written_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw FileError(kName, FileOp::kWrite, n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  // The counters move only once the whole buffer is written, so after a throw they still describe
  // the same bytes, and another Flush would write them again at the same offsets.
  written_ += used_;
  used_ = 0;
}

void Spool::ReadAt(std::uint64_t offset, void* into, std::size_t size) const {
  if (offset + size > Size()) throw std::logic_error("read past the end of a spool");
  auto* to = static_cast<std::uint8_t*>(into);
  // The part still gathered in memory.
  if (offset + size > written_) {
    // With written_ at 65536, a read of 10 bytes from 65530 takes its last 4 from the start of the
    // buffer and leaves size at 6 for the file.
    const std::uint64_t start = offset > written_ ? offset : written_;
    const std::size_t n = static_cast<std::size_t>(offset + size - start);
    std::memcpy(to + (start - offset), buffer_.data() + (start - written_), n);
    size -= n;
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd_, to + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw FileError(kName, FileOp::kRead, n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
}

// Moves the unread bytes to the front before filling up behind them, so an entry cut by the end of
// a run becomes contiguous. Pointers from an earlier Here() no longer show the same bytes
// afterwards.
void SpoolReader::Refill() {
  const std::size_t rest = end_ - at_;
  std::memmove(buffer_.data(), buffer_.data() + at_, rest);
  const std::size_t n =
      static_cast<std::size_t>(std::min<std::uint64_t>(kRun - rest, size_ - offset_));
  spool_.ReadAt(offset_, buffer_.data() + rest, n);
  offset_ += n;
  at_ = 0;
  end_ = rest + n;
}

}  // namespace odovant
