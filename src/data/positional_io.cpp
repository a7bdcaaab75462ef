#include "data/positional_io.h"

#include <unistd.h>

#include <cerrno>

namespace odovant {

std::size_t ReadFully(int fd, std::uint8_t* out, std::size_t size, off_t offset, int& error) {
  std::size_t done = 0;
  error = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t WriteFully(int fd, const std::uint8_t* data, std::size_t size, off_t offset,
                       int& error) {
  std::size_t done = 0;
  error = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace odovant
