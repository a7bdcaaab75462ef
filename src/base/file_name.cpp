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

bool SyncDirectory() {
  const int fd = lockFd >= 0 ? lockFd : ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  const int error = errno;
  if (fd != lockFd) ::close(fd);
  errno = error;
  return synced;
}

}  // namespace odovant
