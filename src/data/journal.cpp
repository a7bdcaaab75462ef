#include "data/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "base/file_error.h"
#include "base/file_name.h"
#include "data/positional_io.h"

namespace odovant {
namespace {

constexpr char kMagic[] = "Odovant journal\n";
constexpr std::size_t kMagicLength = sizeof(kMagic) - 1;
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderLength = 48;
constexpr std::size_t kCheckLength = 8;
// Journals are at most one run of records; anything larger is not ours.
constexpr off_t kLongestJournal = 256 * 1024 * 1024;

std::uint64_t Fnv1a(const std::uint8_t* data, std::size_t size) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

void PutLittle(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t GetLittle(const std::uint8_t* in, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}

// A whole buffer read or written, or false with errno set.
bool ReadAll(int fd, std::uint8_t* out, std::size_t size, off_t offset) {
  int error = 0;
  if (ReadFully(fd, out, size, offset, error) == size) return true;
  errno = error != 0 ? error : EIO;  // cut short: not what was saved
  return false;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size, off_t offset) {
  int error = 0;
  if (WriteFully(fd, data, size, offset, error) == size) return true;
  errno = error;
  return false;
}

// A journal of ours: it starts with the magic, or is a piece of it (cut
// short while it was being written).
bool LooksOurs(const std::vector<std::uint8_t>& bytes) {
  const std::size_t n = std::min(bytes.size(), kMagicLength);
  return n == 0 || std::memcmp(bytes.data(), kMagic, n) == 0;
}

struct Saved {
  std::uint64_t oldLength = 0;
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> bytes;
};

std::optional<Saved> DecodeJournal(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < kHeaderLength + kCheckLength) return std::nullopt;
  if (std::memcmp(bytes.data(), kMagic, kMagicLength) != 0) return std::nullopt;
  if (GetLittle(bytes.data() + 16, 4) != kVersion) return std::nullopt;
  const std::uint64_t n = GetLittle(bytes.data() + 40, 8);
  if (n != bytes.size() - kHeaderLength - kCheckLength) return std::nullopt;
  const std::size_t checked = bytes.size() - kCheckLength;
  if (GetLittle(bytes.data() + checked, 8) != Fnv1a(bytes.data(), checked)) return std::nullopt;
  Saved saved;
  saved.oldLength = GetLittle(bytes.data() + 24, 8);
  saved.offset = GetLittle(bytes.data() + 32, 8);
  const auto limit = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  if (saved.oldLength > limit || saved.offset > limit - n) return std::nullopt;
  saved.bytes.assign(bytes.begin() + kHeaderLength, bytes.begin() + static_cast<long>(checked));
  return saved;
}

// Removes a journal durably, or failing that empties it so that it can never
// roll anything back. False when neither worked.
bool RemoveJournal(const std::string& journalPath, int journalFd) {
  if (::unlink(journalPath.c_str()) == 0 || errno == ENOENT) {
    if (SyncDirectory()) return true;
    // A directory that cannot be opened cannot be synced at all; one that
    // fails to sync may bring the name back after a power cut, so the
    // journal is emptied as well.
    if (errno == EACCES || journalFd < 0) return true;
    return ::ftruncate(journalFd, 0) == 0 && ::fsync(journalFd) == 0;
  }
  const int fd = journalFd >= 0
                     ? journalFd
                     : ::open(journalPath.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool emptied = ::ftruncate(fd, 0) == 0 && ::fsync(fd) == 0;
  if (fd != journalFd) ::close(fd);
  return emptied;
}

}  // namespace

std::string JournalName(const std::string& path) {
  return path + "-journal";
}

std::vector<std::uint8_t> EncodeJournal(std::uint32_t recordLength, std::uint64_t oldLength,
                                        std::uint64_t offset,
                                        const std::vector<std::uint8_t>& saved) {
  std::vector<std::uint8_t> out(kMagic, kMagic + kMagicLength);
  out.reserve(kHeaderLength + saved.size() + kCheckLength);
  PutLittle(out, kVersion, 4);
  PutLittle(out, recordLength, 4);
  PutLittle(out, oldLength, 8);
  PutLittle(out, offset, 8);
  PutLittle(out, saved.size(), 8);
  out.insert(out.end(), saved.begin(), saved.end());
  PutLittle(out, Fnv1a(out.data(), out.size()), 8);
  return out;
}

std::optional<Journal> Journal::Begin(int dataFd, const std::string& path, const std::string& name,
                                      std::uint32_t recordLength, off_t offset, std::size_t size,
                                      std::string& why) {
  struct stat info {};
  if (::fstat(dataFd, &info) != 0) throw FileError(name, FileOp::kWrite, errno);
  const off_t oldLength = info.st_size;
  std::vector<std::uint8_t> saved;
  if (offset < oldLength) {
    saved.resize(
        static_cast<std::size_t>(std::min<off_t>(oldLength - offset, static_cast<off_t>(size))));
    if (!ReadAll(dataFd, saved.data(), saved.size(), offset)) {
      throw FileError(name, FileOp::kWrite, errno);
    }
  }
  const std::vector<std::uint8_t> bytes =
      EncodeJournal(recordLength, static_cast<std::uint64_t>(oldLength),
                    static_cast<std::uint64_t>(offset), saved);

  const std::string journalPath = JournalName(path);
  // O_EXCL: a file already there is not ours to overwrite (ours were rolled
  // back and removed when the file was opened).
  const int fd =
      ::open(journalPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
             info.st_mode & 0666);
  if (fd < 0) {
    why = std::string("cannot create \"") + journalPath + "\": " + std::strerror(errno);
    return std::nullopt;
  }
  if (!WriteAll(fd, bytes.data(), bytes.size(), 0)) {
    why = std::string("cannot write \"") + journalPath + "\": " + std::strerror(errno);
    ::unlink(journalPath.c_str());
    ::close(fd);
    return std::nullopt;
  }
  // The journal and its name must both be on the disk before the file is
  // touched; a disk that cannot promise that fails the write now, before
  // anything changed.
  if (::fsync(fd) != 0 || !SyncDirectory()) {
    const int error = errno;
    if (error == EACCES || error == ENOENT) {
      // The directory cannot be opened to sync it (search permission only):
      // the journal still guards against a killed run.
    } else {
      ::unlink(journalPath.c_str());
      ::close(fd);
      throw FileError(name, FileOp::kWrite, error);
    }
  }
  return Journal(fd, journalPath);
}

Journal::Journal(Journal&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

Journal::~Journal() {
  if (fd_ >= 0) ::close(fd_);
}

bool Journal::Finish() {
  const bool done = RemoveJournal(path_, fd_);
  ::close(fd_);
  fd_ = -1;
  return done;
}

JournalCheck RollBackJournal(int dataFd, bool writable, const std::string& path,
                             const std::string& name) {
  const std::string journalPath = JournalName(path);
  const int fd = ::open(journalPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return JournalCheck::kNone;  // none (or nothing of ours that can be read)
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kLongestJournal) {
    ::close(fd);
    return JournalCheck::kNone;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  const bool read = ReadAll(fd, bytes.data(), bytes.size(), 0);
  ::close(fd);
  if (!read || !LooksOurs(bytes)) return JournalCheck::kNone;

  const std::optional<Saved> saved = DecodeJournal(bytes);
  if (saved) {
    if (!writable) {
      throw FileError(name, FileOp::kOpen,
                      "a write cut off by a crash cannot be undone: the file is read-only");
    }
    const auto offset = static_cast<off_t>(saved->offset);
    if (!WriteAll(dataFd, saved->bytes.data(), saved->bytes.size(), offset) ||
        ::ftruncate(dataFd, static_cast<off_t>(saved->oldLength)) != 0 || ::fsync(dataFd) != 0) {
      throw FileError(
          name, FileOp::kOpen,
          std::string("a write cut off by a crash cannot be undone: ") + std::strerror(errno));
    }
  }
  if (!RemoveJournal(journalPath, -1)) {
    if (!saved) return JournalCheck::kDiscarded;  // it can never roll anything back
    throw FileError(
        name, FileOp::kOpen,
        "its journal \"" + journalPath + "\" cannot be removed: " + std::strerror(errno));
  }
  return saved ? JournalCheck::kRolledBack : JournalCheck::kDiscarded;
}

}  // namespace odovant
