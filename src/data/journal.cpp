#include "data/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <random>

#include "base/file_name.h"
#include "data/positional_io.h"

namespace odovant {
namespace {

using namespace journal_format;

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

// A journal of ours: it starts with the magic, or is a piece of it (cut
// short while it was being written).
bool LooksOurs(const std::vector<std::uint8_t>& bytes) {
  const std::size_t n = std::min(bytes.size(), kMagicSize);
  return n == 0 || std::memcmp(bytes.data(), kMagic, n) == 0;
}

// Why a whole journal does not describe a file of `size` bytes and records
// of `recordLength`; empty when it does.
std::string Mismatch(const JournalContent& content, off_t size, std::uint32_t recordLength) {
  if (content.recordLength != recordLength) {
    return "record length " + std::to_string(content.recordLength) + ", not " +
           std::to_string(recordLength);
  }
  const std::uint64_t savedEnd = content.offset + content.saved.size();
  if (content.oldLength > static_cast<std::uint64_t>(size)) {
    return "its old length is past the file's end";
  }
  if (content.oldLength % recordLength != 0 && content.oldLength != savedEnd) {
    return "its old length is not whole records";
  }
  if (content.offset % recordLength != 0) return "its saved bytes start inside a record";
  if (savedEnd > content.oldLength) return "saved bytes past its old length";
  return "";
}

}  // namespace

std::uint64_t JournalCheckOf(const std::uint8_t* data, std::size_t size) {
  return Fnv1a(data, size);
}

bool WriteIsComplete(int dataFd, off_t size, const JournalContent& content) {
  if (content.newLength == 0 || static_cast<std::uint64_t>(size) != content.newLength) {
    return false;
  }
  if (content.checkSize > static_cast<std::uint64_t>(size) ||
      content.offset > static_cast<std::uint64_t>(size) - content.checkSize) {
    return false;
  }
  std::vector<std::uint8_t> now(static_cast<std::size_t>(content.checkSize));
  if (ReadWhole(dataFd, now.data(), now.size(), static_cast<off_t>(content.offset))) return false;
  return Fnv1a(now.data(), now.size()) == content.newCheck;
}

std::string JournalName(const std::string& path) {
  return path + "-journal";
}

std::uint64_t NextWriteId() {
  static std::uint64_t next = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }();
  return ++next;
}

std::vector<std::uint8_t> EncodeJournal(const JournalContent& content) {
  std::vector<std::uint8_t> out(kMagic, kMagic + kMagicSize);
  out.reserve(kHeaderSize + content.saved.size() + kCheckSize);
  PutLittle(out, content.version, 4);
  PutLittle(out, content.recordLength, 4);
  PutLittle(out, content.oldLength, 8);
  PutLittle(out, content.offset, 8);
  PutLittle(out, content.saved.size(), 8);
  if (content.version != kVersionV1) {
    PutLittle(out, content.writeId, 8);
    PutLittle(out, content.newLength, 8);
    PutLittle(out, content.checkSize, 8);
    PutLittle(out, content.newCheck, 8);
  }
  out.insert(out.end(), content.saved.begin(), content.saved.end());
  PutLittle(out, Fnv1a(out.data(), out.size()), 8);
  return out;
}

JournalBytes DecodeJournal(const std::vector<std::uint8_t>& bytes, JournalContent& out) {
  if (!LooksOurs(bytes)) return JournalBytes::kNotOurs;
  if (bytes.size() < kHeaderSizeV1 + kCheckSize) return JournalBytes::kCutShort;
  const auto version = static_cast<std::uint32_t>(GetLittle(bytes.data() + kVersionOffset, 4));
  if (version == kVersionIdle) return JournalBytes::kIdle;
  if (version != kVersion && version != kVersionV1) return JournalBytes::kCutShort;
  const std::size_t header = version == kVersionV1 ? kHeaderSizeV1 : kHeaderSize;
  if (bytes.size() < header + kCheckSize) return JournalBytes::kCutShort;
  const std::uint64_t n = GetLittle(bytes.data() + kSavedSizeOffset, 8);
  if (n > bytes.size() - header - kCheckSize) return JournalBytes::kCutShort;
  const std::size_t checked = header + static_cast<std::size_t>(n);
  if (GetLittle(bytes.data() + checked, 8) != Fnv1a(bytes.data(), checked)) {
    return JournalBytes::kCutShort;
  }
  out.version = version;
  out.recordLength = static_cast<std::uint32_t>(GetLittle(bytes.data() + kRecordLengthOffset, 4));
  out.oldLength = GetLittle(bytes.data() + kOldLengthOffset, 8);
  out.offset = GetLittle(bytes.data() + kSavedOffsetOffset, 8);
  if (version != kVersionV1) {
    out.writeId = GetLittle(bytes.data() + kWriteIdOffset, 8);
    out.newLength = GetLittle(bytes.data() + kNewLengthOffset, 8);
    out.checkSize = GetLittle(bytes.data() + kCheckSizeOffset, 8);
    out.newCheck = GetLittle(bytes.data() + kNewCheckOffset, 8);
  }
  const auto limit = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  if (out.oldLength > limit || out.offset > limit - n) return JournalBytes::kCutShort;
  out.saved.assign(bytes.begin() + static_cast<long>(header),
                   bytes.begin() + static_cast<long>(checked));
  return JournalBytes::kGuarding;
}

JournalFound InspectJournal(const std::string& journalPath, const struct stat& data,
                            std::uint32_t recordLength) {
  JournalFound found;
  const auto foreign = [&](std::string why) {
    found.kind = JournalFound::Kind::kForeign;
    found.why = std::move(why);
    return found;
  };
  const int fd = ::open(journalPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return found;
    if (errno == ELOOP) return foreign("it is a symbolic link");
    struct stat entry {};
    if (::lstat(journalPath.c_str(), &entry) == 0 && !S_ISREG(entry.st_mode)) {
      return foreign("it is not a regular file");
    }
    return foreign(std::string("it cannot be read (") + std::strerror(errno) + ")");
  }
  struct stat info {};
  const bool stated = ::fstat(fd, &info) == 0;
  if (!stated || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return foreign("it is not a regular file");
  }
  if (info.st_uid != ::geteuid() || info.st_uid != data.st_uid) {
    ::close(fd);
    return foreign(info.st_uid != ::geteuid() ? "it is another user's file"
                                              : "its owner does not own the data file");
  }
  if (info.st_nlink != 1) {
    ::close(fd);
    return foreign("it has other names (hard links)");
  }
  if (info.st_size > kLongestJournal) {
    ::close(fd);
    return foreign("it is too long for a journal");
  }
  found.bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  const Errno read = ReadFully(fd, found.bytes.data(), found.bytes.size(), 0, done);
  ::close(fd);
  if (read) return foreign(std::string("it cannot be read (") + std::strerror(read.value) + ")");
  found.bytes.resize(done);
  switch (DecodeJournal(found.bytes, found.content)) {
    case JournalBytes::kNotOurs:
      return foreign("it is not an Odovant journal");
    case JournalBytes::kIdle:
      found.kind = JournalFound::Kind::kIdle;
      return found;
    case JournalBytes::kCutShort:
      found.kind = JournalFound::Kind::kCutShort;
      return found;
    case JournalBytes::kGuarding:
      break;
  }
  const std::string mismatch = Mismatch(found.content, data.st_size, recordLength);
  if (!mismatch.empty()) return foreign(mismatch);
  found.kind = JournalFound::Kind::kGuarding;
  return found;
}

Errno ApplyJournal(int dataFd, const JournalContent& content) {
  const auto offset = static_cast<off_t>(content.offset);
  if (const Errno error = WriteWhole(dataFd, content.saved.data(), content.saved.size(), offset)) {
    return error;
  }
  if (const Errno error = Truncate(dataFd, static_cast<off_t>(content.oldLength))) return error;
  return SyncFile(dataFd);
}

Errno RemoveJournal(const std::string& journalPath) {
  if (::unlink(journalPath.c_str()) == 0 || errno == ENOENT) {
    const Errno synced = SyncDirectory();
    // A directory that cannot be opened cannot be synced at all.
    if (!synced || synced.value == EACCES) return {};
  }
  // Not removed, or its removal not durable (a power cut may bring the name
  // back): emptied as well, so it can never roll anything back.
  const int fd = ::open(journalPath.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {errno == ENOENT ? 0 : errno};
  Errno error = Truncate(fd, 0);
  if (!error) error = SyncFile(fd);
  ::close(fd);
  return error;
}

JournalFile::JournalFile(std::string journalPath, bool keep, mode_t mode)
    : path_(std::move(journalPath)), keep_(keep), mode_(mode & 0666) {}

JournalFile::~JournalFile() {
  if (fd_ >= 0) ::close(fd_);
}

Errno JournalFile::Guard(const JournalContent& content, const std::string& name, std::string& why) {
  bool created = false;
  if (fd_ < 0) {
    // A journal kept from an earlier opening (idle, or cut short: the
    // opening looked at it under the file's lock) is taken over, or one is
    // made. Never through a link, never over something not ours.
    fd_ = ::open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0) {
      struct stat info {};
      if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
          info.st_nlink != 1) {
        ::close(fd_);
        fd_ = -1;
        throw FileError(name, FileOp::kWrite,
                        "its journal \"" + path_ + "\" is not its own; remove it once checked");
      }
    } else if (errno == ENOENT) {
      fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                   mode_);
      if (fd_ < 0) {
        const int error = errno;
        why = std::string("Cannot create \"") + path_ + "\": " + std::strerror(error);
        return {error};
      }
      created = true;
    } else {
      const int error = errno;
      why = std::string("Cannot create \"") + path_ + "\": " + std::strerror(error);
      return {error};
    }
  }
  const std::vector<std::uint8_t> bytes = EncodeJournal(content);
  if (const Errno error = WriteWhole(fd_, bytes.data(), bytes.size(), 0)) {
    why = std::string("Cannot write \"") + path_ + "\": " + std::strerror(error.value);
    // What was written may be a piece of a journal, and a kept one may still
    // describe an earlier write: it must never guard the unguarded write.
    ::close(fd_);
    fd_ = -1;
    if (created) {
      ::unlink(path_.c_str());
    } else {
      (void)RemoveJournal(path_);
    }
    return error;
  }
  // The journal, and its name when it is new, must both be on the disk
  // before the file is touched; a disk that cannot promise that fails the
  // write now, before anything changed.
  Errno synced = SyncData(fd_);
  if (!synced && created) {
    synced = SyncDirectory();
    // The directory cannot be opened to sync it (search permission only):
    // the journal still guards against a killed run.
    if (synced.value == EACCES || synced.value == ENOENT) synced = {};
  }
  if (synced) {
    if (created) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    throw FileError(name, FileOp::kWrite, synced.value);
  }
  guarding_ = true;
  return {};
}

Errno JournalFile::Done(bool sync) {
  if (!guarding_) return {};
  if (keep_ && fd_ >= 0) {
    std::uint8_t idle[4] = {};
    static_assert(kVersionIdle == 0);
    Errno error = WriteWhole(fd_, idle, sizeof idle, kVersionOffset);
    if (!error && sync) error = SyncData(fd_);
    if (!error) {
      guarding_ = false;
      idleSynced_ = sync;
      return {};
    }
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  const Errno removed = RemoveJournal(path_);
  if (!removed) guarding_ = false;
  return removed;
}

void JournalFile::Release() {
  if (fd_ < 0) return;
  if (!guarding_) {
    // Idle on the disk before it goes: a journal whose removal a power cut
    // takes back must guard nothing, whatever is written to the file later.
    if (!idleSynced_ && SyncData(fd_)) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    // Only the journal this file holds: another run may have made a new
    // file of the name (after a deletion) with a journal of its own.
    struct stat mine {};
    struct stat there {};
    if (::fstat(fd_, &mine) == 0 && ::lstat(path_.c_str(), &there) == 0 &&
        mine.st_ino == there.st_ino && mine.st_dev == there.st_dev) {
      ::unlink(path_.c_str());
    }
  }
  ::close(fd_);
  fd_ = -1;
}

}  // namespace odovant
