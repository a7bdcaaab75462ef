/*
 * Loops over the positional system calls until the whole range is moved or a real error stops
 * them, handing errno back as a value; the file's own offset is neither used nor moved.
 */
#include "data/positional_io.h"

#include <unistd.h>

#include <cerrno>

namespace odovant {

Errno ReadFully(int fd, std::uint8_t* out, std::size_t size, off_t offset, std::size_t& done) {
  done = 0;
  while (done < size) {
    // Resumes where the last transfer ended: if 60 of 100 bytes came, the next call asks for 40 at
    // offset + 60.
    const ssize_t n = ::pread(fd, out + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {errno};
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Errno WriteFully(int fd, const std::uint8_t* data, std::size_t size, off_t offset,
                 std::size_t& done) {
  done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // A zero return sets no errno, so ENOSPC stands in; retrying could loop forever.
    if (n <= 0) return {n < 0 ? errno : ENOSPC};
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Errno ReadWhole(int fd, std::uint8_t* out, std::size_t size, off_t offset) {
  std::size_t done = 0;
  if (const Errno error = ReadFully(fd, out, size, offset, done)) return error;
  return {done == size ? 0 : EIO};  // cut short: not what was saved
}

Errno WriteWhole(int fd, const std::uint8_t* data, std::size_t size, off_t offset) {
  std::size_t done = 0;
  // No length check is needed: WriteFully succeeds only once done equals size.
  return WriteFully(fd, data, size, offset, done);
}

Errno Truncate(int fd, off_t length) {
  while (::ftruncate(fd, length) != 0) {
    if (errno != EINTR) return {errno};
  }
  return {};
}

Errno SyncFile(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return {errno};
  }
  return {};
}

Errno SyncData(int fd) {
  while (::fdatasync(fd) != 0) {
    if (errno != EINTR) return {errno};
  }
  return {};
}

}  // namespace odovant
