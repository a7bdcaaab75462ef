#include "base/file_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "base/file_error.h"

namespace odovant {
namespace {

// ASCII letters only, whatever the locale: in a Turkish one, say, I and i
// are not each other's case.
char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == '\0') return false;
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return b[i] == '\0';
}

// The one descriptor of the directory lock, shared by nested holders: a
// second descriptor of the same run would wait for the first.
int lockFd = -1;
int lockDepth = 0;

// Another run holds the directory only while it looks up and opens or
// removes a file; anything longer means it is stopped.
constexpr auto kDirectoryWait = std::chrono::seconds(10);
constexpr auto kRetryPause = std::chrono::milliseconds(2);

}  // namespace

std::string ResolveFileName(const std::string& name) {
  struct stat info {};
  if (::lstat(name.c_str(), &info) == 0) return name;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("."), ::closedir);
  if (!dir) return name;
  std::string found;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (SameIgnoringCase(name, entry->d_name)) {
      // Several spellings of one name: take the same one every time.
      if (found.empty() || found > entry->d_name) found = entry->d_name;
    }
  }
  return found.empty() ? name : found;
}

DirectoryLock::DirectoryLock(const std::string& forName) {
  if (lockDepth > 0) {
    ++lockDepth;
    return;
  }
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // Unreadable (search permission only): the names are looked up without
    // the lock, as a run of an older version would.
    ++lockDepth;
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + kDirectoryWait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      if (error != EWOULDBLOCK) {
        // A file system without locks: go on unlocked.
        ++lockDepth;
        return;
      }
      throw FileError(forName, FileOp::kOpen, "the directory is kept locked by another run");
    }
    std::this_thread::sleep_for(kRetryPause);
  }
  lockFd = fd;
  outermost_ = true;
  ++lockDepth;
}

DirectoryLock::~DirectoryLock() {
  --lockDepth;
  if (outermost_) {
    ::close(lockFd);  // releases the lock
    lockFd = -1;
  }
}

Errno SyncDirectory() {
  const int fd = lockFd >= 0 ? lockFd : ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {errno};
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  if (fd != lockFd) ::close(fd);
  return {error};
}

std::string NotRegularReason(mode_t mode) {
  const char* what = "not a regular file";
  if (S_ISFIFO(mode)) what = "a FIFO";
  if (S_ISCHR(mode)) what = "a character device";
  if (S_ISBLK(mode)) what = "a block device";
  if (S_ISSOCK(mode)) what = "a socket";
  return std::string("it is ") + what + ", not a regular file";
}

namespace {

// Links followed before the opening gives up, as the system's own limit.
constexpr int kMostLinks = 40;

bool CannotWrite(int error) {
  return error == EACCES || error == EROFS || error == EPERM;
}

std::string DirectoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

[[noreturn]] void RefuseNotRegular(const std::string& name, const FileOpening& how, mode_t mode) {
  if (S_ISDIR(mode)) throw FileError(name, how.op, EISDIR);
  throw FileError(name, how.op, NotRegularReason(mode));
}

}  // namespace

std::optional<OpenedFile> OpenInDirectory(const std::string& name, const std::string& path,
                                          const FileOpening& how) {
  std::string current = path;
  for (int step = 0; step < kMostLinks; ++step) {
    // The entry itself, pinned: a link found here is the link read below,
    // whatever is renamed meanwhile.
    const int entry = ::open(current.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (entry < 0) {
      if (errno != ENOENT) throw FileError(name, how.op, errno);
      if (!how.create) return std::nullopt;
      OpenedFile made;
      made.fd =
          ::open(current.c_str(), how.flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, how.mode);
      if (made.fd < 0) {
        if (errno == EEXIST) continue;  // made meanwhile: look at it again
        throw FileError(name, how.op, errno);
      }
      made.created = true;
      if (::fstat(made.fd, &made.info) != 0) {
        const int error = errno;
        ::close(made.fd);
        throw FileError(name, how.op, error);
      }
      return made;
    }
    struct stat info {};
    if (::fstat(entry, &info) != 0) {
      const int error = errno;
      ::close(entry);
      throw FileError(name, how.op, error);
    }
    if (S_ISLNK(info.st_mode)) {
      if (info.st_uid != ::geteuid()) {
        ::close(entry);
        throw FileError(name, how.op,
                        "it is a symbolic link of another user's, which Odovant does not follow");
      }
      char target[4096];
      const ssize_t n = ::readlinkat(entry, "", target, sizeof target);
      const int error = errno;
      ::close(entry);
      if (n < 0) throw FileError(name, how.op, error);
      if (static_cast<std::size_t>(n) >= sizeof target) throw FileError(name, how.op, ENAMETOOLONG);
      const std::string to(target, static_cast<std::size_t>(n));
      current = !to.empty() && to[0] == '/' ? to : DirectoryPart(current) + to;
      continue;
    }
    // Refused before it is opened: opening a device or a FIFO can itself do
    // something (block, rewind a tape).
    if (how.regularOnly && !S_ISREG(info.st_mode)) {
      ::close(entry);
      RefuseNotRegular(name, how, info.st_mode);
    }
    OpenedFile opened;
    opened.fd = ::open(current.c_str(), how.flags | O_NOFOLLOW | O_CLOEXEC);
    if (opened.fd < 0 && how.readOnlyFallback && CannotWrite(errno)) {
      // A write-protected file can still be read; writing it fails later.
      const int openError = errno;
      const int readFlags = (how.flags & ~(O_ACCMODE | O_APPEND)) | O_RDONLY;
      opened.fd = ::open(current.c_str(), readFlags | O_NOFOLLOW | O_CLOEXEC);
      if (opened.fd < 0) errno = openError;
      opened.readOnly = true;
    }
    if (opened.fd < 0) {
      const int error = errno;
      ::close(entry);
      if (error == ENOENT || error == ELOOP) continue;  // replaced meanwhile
      throw FileError(name, how.op, error);
    }
    ::close(entry);
    if (::fstat(opened.fd, &opened.info) != 0) {
      const int error = errno;
      ::close(opened.fd);
      throw FileError(name, how.op, error);
    }
    if (opened.info.st_ino != info.st_ino || opened.info.st_dev != info.st_dev) {
      ::close(opened.fd);  // replaced between the look and the opening
      continue;
    }
    return opened;
  }
  throw FileError(name, how.op, ELOOP);
}

}  // namespace odovant
