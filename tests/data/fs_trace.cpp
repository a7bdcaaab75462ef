/* A preload library that records the file-system operations a run makes in
   its current directory, for the crash-state test (crash_states.py): each
   opening with its descriptor, write with its offset and bytes, truncation,
   sync of a file or of a directory, removal and rename, one line each, to the
   file named by ODOVANT_FS_TRACE. Paths that start with '/' are outside the
   data directory and left out (the import's CSV file, the spool). */

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

extern "C" {

// -2 until the first call of Trace, then the descriptor of the trace file, or -1 when no file is
// named or it cannot be opened.
static int traceFd = -2;
static char watched[1024]; /* descriptor -> 1 when it is a file of the directory */

// Finds the next definition of the function after this library's own and keeps it in a static.
// Calling the plain name instead would land in the wrapper again.
#define REAL(name)                                \
  static decltype(&::name) real_##name = nullptr; \
  if (!real_##name) real_##name = reinterpret_cast<decltype(&::name)>(dlsym(RTLD_NEXT, #name))

static int Trace(void) {
  if (traceFd == -2) {
    const char* path = getenv("ODOVANT_FS_TRACE");
    REAL(open);
    traceFd = path ? real_open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644) : -1;
  }
  return traceFd;
}

static void Line(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  REAL(write);
  if (n > 0) real_write(Trace(), buffer, (size_t)n);
}

// Writes two hex digits for each byte, 0x4F as 4f, and ends the line. A full chunk goes out after
// 2048 bytes and used restarts at 0, so the newline has room after the loop.
static void Bytes(const void* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  char chunk[4096];
  size_t used = 0;
  REAL(write);
  for (size_t i = 0; i < size; ++i) {
    const unsigned char byte = (static_cast<const unsigned char*>(data))[i];
    chunk[used++] = digits[byte >> 4];
    chunk[used++] = digits[byte & 15];
    if (used == sizeof chunk) {
      real_write(Trace(), chunk, used);
      used = 0;
    }
  }
  chunk[used++] = '\n';
  real_write(Trace(), chunk, used);
}

static int Watched(int fd) {
  return fd >= 0 && fd < (int)sizeof watched && watched[fd] && Trace() >= 0;
}

static void Opened(int fd, const char* path, int flags) {
  if (fd < 0 || fd >= (int)sizeof watched || Trace() < 0) return;
  // Assigned for unwatched openings too, so a reused descriptor number does not keep an old mark.
  // O_TMPFILE includes the O_DIRECTORY bit, so all its bits are compared; testing for any of them
  // would drop directories opened with that flag.
  watched[fd] = path[0] != '/' && !(flags & O_PATH) && (flags & O_TMPFILE) != O_TMPFILE;
  if (!watched[fd]) return;
  struct stat info;
  fstat(fd, &info);
  Line("open %d %lu %d %s\n", fd, (unsigned long)info.st_ino, S_ISDIR(info.st_mode) ? 1 : 0, path);
}

static int OpenWith(int (*real)(const char*, int, ...), const char* path, int flags, va_list args) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) mode = (mode_t)va_arg(args, int);
  const int fd = real(path, flags, mode);
  if (fd >= 0) Opened(fd, path, flags);
  return fd;
}

int open(const char* path, int flags, ...) {
  REAL(open);
  va_list args;
  va_start(args, flags);
  const int fd = OpenWith(real_open, path, flags, args);
  va_end(args);
  return fd;
}

int open64(const char* path, int flags, ...) {
  REAL(open64);
  va_list args;
  va_start(args, flags);
  const int fd = OpenWith(real_open64, path, flags, args);
  va_end(args);
  return fd;
}

int close(int fd) {
  REAL(close);
  // Recorded and cleared before the real close: afterwards the number is free, and another
  // thread's open could already have it and would lose its mark.
  if (Watched(fd)) {
    Line("close %d\n", fd);
    watched[fd] = 0;
  }
  return real_close(fd);
}

static void Wrote(int fd, const void* data, ssize_t n, off_t offset) {
  // n is what the call returned, so a short write records just the bytes that were stored and a
  // failed one nothing.
  if (n <= 0 || !Watched(fd)) return;
  Line("write %d %lld ", fd, (long long)offset);
  Bytes(data, (size_t)n);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  REAL(pwrite);
  const ssize_t n = real_pwrite(fd, data, size, offset);
  // Tracing makes system calls that may change errno, so the caller's value is kept across it.
  const int error = errno;
  Wrote(fd, data, n, offset);
  errno = error;
  return n;
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
  return pwrite(fd, data, size, offset);
}

ssize_t write(int fd, const void* data, size_t size) {
  REAL(write);
  off_t at = -1;
  if (Watched(fd)) {
    // Taken before writing, since the write moves the position. With O_APPEND the data goes to the
    // end wherever the position is, so the file size is the offset. If at stays -1, nothing is
    // recorded.
    at = lseek(fd, 0, SEEK_CUR);
    if (fcntl(fd, F_GETFL) & O_APPEND) {
      struct stat info;
      fstat(fd, &info);
      at = info.st_size;
    }
  }
  const ssize_t n = real_write(fd, data, size);
  const int error = errno;
  if (at >= 0) Wrote(fd, data, n, at);
  errno = error;
  return n;
}

int ftruncate(int fd, off_t length) {
  REAL(ftruncate);
  const int result = real_ftruncate(fd, length);
  if (result == 0 && Watched(fd)) Line("truncate %d %lld\n", fd, (long long)length);
  return result;
}

int ftruncate64(int fd, off_t length) {
  return ftruncate(fd, length);
}

int fsync(int fd) {
  REAL(fsync);
  const int result = real_fsync(fd);
  if (result == 0 && Watched(fd)) Line("sync %d\n", fd);
  return result;
}

int fdatasync(int fd) {
  REAL(fdatasync);
  const int result = real_fdatasync(fd);
  if (result == 0 && Watched(fd)) Line("sync %d\n", fd);
  return result;
}

int unlink(const char* path) {
  REAL(unlink);
  const int result = real_unlink(path);
  // There is no descriptor to look up here, so the path itself decides, by the same leading slash
  // as in Opened.
  if (result == 0 && path[0] != '/' && Trace() >= 0) Line("unlink %s\n", path);
  return result;
}

int rename(const char* from, const char* to) {
  REAL(rename);
  const int result = real_rename(from, to);
  if (result == 0 && from[0] != '/' && Trace() >= 0) Line("rename %s %s\n", from, to);
  return result;
}

}  // extern "C"
