#include "data/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

#include "base/file_error.h"
#include "base/file_name.h"
#include "data/journal.h"
#include "data/positional_io.h"

namespace odovant {
namespace {

constexpr off_t kLargestOffset = std::numeric_limits<off_t>::max();
// Another run holds a names or settings file only for one read or write.
constexpr auto kUseWait = std::chrono::seconds(10);
constexpr auto kRetryPause = std::chrono::milliseconds(2);

std::vector<FileNote>& PendingNotes() {
  static std::vector<FileNote> notes;
  return notes;
}

void NoteWithoutJournal(const std::string& why) {
  static bool noted = false;
  if (noted) return;
  noted = true;
  std::string reason = why;
  if (!reason.empty())
    reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
  PendingNotes().push_back(
      {"Writes go ahead without a journal: a crash during one could cut a record.", reason});
}

// Reads all of [offset, offset + size) that exists; the rest stays zero.
void ReadAt(int fd, const std::string& name, std::uint8_t* out, std::size_t size, off_t offset) {
  int error = 0;
  ReadFully(fd, out, size, offset, error);
  if (error != 0) throw FileError(name, FileOp::kRead, error);
}

// A lock on the whole file for this open file description. Read-only
// descriptors can only take a read lock, which still keeps writers out.
enum class LockResult { kLocked, kHeldElsewhere, kUnsupported };

LockResult LockWhole(int fd, bool readOnly) {
  struct flock lock {};
  lock.l_type = readOnly ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return LockResult::kLocked;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return LockResult::kHeldElsewhere;
    // A file system without such locks (some network mounts): the file is
    // used unlocked, as by a run of an older version.
    return LockResult::kUnsupported;
  }
}

void UnlockWhole(int fd) {
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  ::fcntl(fd, F_OFD_SETLK, &lock);
}

std::string NotRegularReason(mode_t mode) {
  const char* what = "not a regular file";
  if (S_ISFIFO(mode)) what = "a FIFO";
  if (S_ISCHR(mode)) what = "a character device";
  if (S_ISBLK(mode)) what = "a block device";
  if (S_ISSOCK(mode)) what = "a socket";
  return std::string("it is ") + what + ", not a regular file";
}

[[noreturn]] void RefuseNotRegular(const std::string& name, mode_t mode) {
  if (S_ISDIR(mode)) throw FileError(name, FileOp::kOpen, EISDIR);
  throw FileError(name, FileOp::kOpen, NotRegularReason(mode));
}

}  // namespace

// The writes of a WriteGroup: where the first one landed, what the file
// held from there on before it, and the one journal that covers them all.
struct RecordFile::GroupState {
  bool started = false;
  off_t start = 0;
  off_t oldSize = 0;
  RecordBytes tail;
  std::optional<Journal> journal;
  std::string why;  // why there is no journal
};

FileInUseError::FileInUseError(const std::string& file)
    : FileError(file, FileOp::kOpen, "it is in use by another Odovant run") {}

std::vector<FileNote> TakeFileNotes() {
  std::vector<FileNote> notes;
  notes.swap(PendingNotes());
  return notes;
}

// Holds a kForEachUse file locked for one read or write, and rolls back a
// write that another run left cut off. Does nothing for kWhileOpen files,
// whose lock is held all along.
class RecordFile::UseLock {
 public:
  UseLock(const RecordFile& file, FileOp op) : file_(file) {
    if (file.locking_ != Locking::kForEachUse) return;
    const auto deadline = std::chrono::steady_clock::now() + kUseWait;
    for (;;) {
      const LockResult result = LockWhole(file.fd_, file.readOnly_);
      if (result == LockResult::kUnsupported) return;
      if (result == LockResult::kLocked) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        throw FileError(file.name_, op, "it is kept locked by another Odovant run");
      }
      std::this_thread::sleep_for(kRetryPause);
    }
    locked_ = true;
    try {
      file.CheckJournal();
    } catch (...) {
      UnlockWhole(file.fd_);
      throw;
    }
  }
  ~UseLock() {
    if (locked_) UnlockWhole(file_.fd_);
  }
  UseLock(const UseLock&) = delete;
  UseLock& operator=(const UseLock&) = delete;

 private:
  const RecordFile& file_;
  bool locked_ = false;
};

void DeleteFile(const std::string& name) {
  DirectoryLock directory(name);
  const std::string path = ResolveFileName(name);
  if (::unlink(path.c_str()) != 0) throw FileError(name, FileOp::kDelete, errno);
  // A journal left beside a removed file must never touch a new file of
  // that name.
  ::unlink(JournalName(path).c_str());
  SyncDirectory();
}

RecordFile::RecordFile() = default;

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(other.fd_),
      readOnly_(other.readOnly_),
      locking_(other.locking_),
      name_(std::move(other.name_)),
      path_(std::move(other.path_)),
      length_(other.length_),
      group_(std::move(other.group_)) {
  other.fd_ = -1;
}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    readOnly_ = other.readOnly_;
    locking_ = other.locking_;
    name_ = std::move(other.name_);
    path_ = std::move(other.path_);
    length_ = other.length_;
    group_ = std::move(other.group_);
    other.fd_ = -1;
  }
  return *this;
}

RecordFile::~RecordFile() {
  Close();
}

void RecordFile::Open(const std::string& name, std::size_t recordLength, Locking locking) {
  OpenFile(name, recordLength, locking, true);
}

bool RecordFile::OpenIfExists(const std::string& name, std::size_t recordLength, Locking locking) {
  return OpenFile(name, recordLength, locking, false);
}

bool RecordFile::OpenFile(const std::string& name, std::size_t recordLength, Locking locking,
                          bool create) {
  Close();
  // A file removed by another run between its open and its lock (a vehicle
  // deleted there) is looked up again.
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    DirectoryLock directory(name);
    const std::string path = ResolveFileName(name);
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
      // Refused before it is opened: opening a device or a FIFO can itself
      // do something (block, rewind a tape).
      if (!S_ISREG(info.st_mode)) RefuseNotRegular(name, info.st_mode);
    } else if (errno != ENOENT) {
      throw FileError(name, FileOp::kOpen, errno);
    } else if (!create) {
      return false;
    }
    const int createFlag = create ? O_CREAT : 0;
    int fd = ::open(path.c_str(), O_RDWR | createFlag | O_NONBLOCK | O_CLOEXEC, 0644);
    bool readOnly = false;
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
      // A write-protected file can still be read; writing it fails later.
      const int openError = errno;
      fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) throw FileError(name, FileOp::kOpen, openError);
      readOnly = true;
    }
    if (fd < 0) {
      if (!create && errno == ENOENT) return false;
      throw FileError(name, FileOp::kOpen, errno);
    }
    if (::fstat(fd, &info) != 0) {
      const int error = errno;
      ::close(fd);
      throw FileError(name, FileOp::kOpen, error);
    }
    if (!S_ISREG(info.st_mode)) {
      ::close(fd);
      RefuseNotRegular(name, info.st_mode);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    if (locking == Locking::kWhileOpen) {
      if (LockWhole(fd, readOnly) == LockResult::kHeldElsewhere) {
        ::close(fd);
        throw FileInUseError(name);
      }
      struct stat now {};
      if (::stat(path.c_str(), &now) != 0 || now.st_ino != info.st_ino ||
          now.st_dev != info.st_dev) {
        ::close(fd);
        if (attempt < kAttempts) continue;
        throw FileError(name, FileOp::kOpen, "it keeps being replaced by another run");
      }
    }
    fd_ = fd;
    readOnly_ = readOnly;
    locking_ = locking;
    name_ = name;
    path_ = path;
    length_ = recordLength;
    try {
      if (locking == Locking::kWhileOpen) {
        CheckJournal();
      } else if (locking == Locking::kForEachUse) {
        UseLock check(*this, FileOp::kOpen);
      } else if (LockWhole(fd, readOnly) == LockResult::kLocked) {
        // Nobody has it: a cut-off write can be mended now.
        CheckJournal();
        UnlockWhole(fd);
      }
    } catch (...) {
      Close();
      throw;
    }
    return true;
  }
}

void RecordFile::Close() {
  if (fd_ >= 0) ::close(fd_);  // releases the lock
  fd_ = -1;
}

void RecordFile::RequireOpen(int op) const {
  if (fd_ < 0) throw FileError(name_, static_cast<FileOp>(op), EBADF);
}

void RecordFile::CheckJournal() const {
  const JournalCheck found = RollBackJournal(fd_, !readOnly_, path_, name_);
  if (found == JournalCheck::kRolledBack) {
    PendingNotes().push_back({"An unfinished write to \"" + name_ + "\" was rolled back.", ""});
  }
}

long long RecordFile::CountNow() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) throw FileError(name_, FileOp::kRead, errno);
  const auto size = static_cast<long long>(info.st_size);
  const auto length = static_cast<long long>(length_);
  const long long count = size / length + (2 * (size % length) >= length ? 1 : 0);
  // The next record (count + 1) must still have a place a file offset can
  // reach.
  if (count > std::numeric_limits<long long>::max() / length - 1) {
    throw FileError(name_, FileOp::kOpen, "it holds more records than can be counted");
  }
  return count;
}

long long RecordFile::Count() const {
  RequireOpen(static_cast<int>(FileOp::kRead));
  UseLock lock(*this, FileOp::kRead);
  return CountNow();
}

RecordBytes RecordFile::Read(long long number) const {
  return ReadRun(number, 1);
}

RecordBytes RecordFile::ReadRun(long long first, long long count) const {
  RequireOpen(static_cast<int>(FileOp::kRead));
  if (first < 1) throw FileError(name_, FileOp::kReadRecordZero, "there is no record 0");
  RecordBytes bytes(length_ * static_cast<std::size_t>(count), 0);
  const auto length = static_cast<off_t>(length_);
  // Records beyond any offset a file can have read as zero bytes.
  if (first - 1 > kLargestOffset / length) return bytes;
  const off_t offset = static_cast<off_t>(first - 1) * length;
  const auto reachable = static_cast<std::size_t>(
      std::min<off_t>(kLargestOffset - offset, static_cast<off_t>(bytes.size())));
  UseLock lock(*this, FileOp::kRead);
  ReadAt(fd_, name_, bytes.data(), reachable, offset);
  return bytes;
}

RecordFile::WriteGroup::WriteGroup(RecordFile& file) : file_(file) {
  file.RequireOpen(static_cast<int>(FileOp::kWrite));
  file.group_ = std::make_unique<GroupState>();
}

RecordFile::WriteGroup::~WriteGroup() {
  std::unique_ptr<GroupState> group = std::move(file_.group_);
  if (committed_ || !group || !group->started) return;
  // Not committed: put back what lay after the group's first place and the
  // old length. A file that cannot be put back keeps its journal, which
  // the next opening rolls back.
  int error = 0;
  bool restored = WriteFully(file_.fd_, group->tail.data(), group->tail.size(), group->start,
                             error) == group->tail.size();
  restored = ::ftruncate(file_.fd_, group->oldSize) == 0 && restored;
  restored = ::fdatasync(file_.fd_) == 0 && restored;
  if (group->journal && restored) group->journal->Finish();
}

void RecordFile::WriteGroup::Commit() {
  GroupState* group = file_.group_.get();
  if (group && group->started) {
    if (::fdatasync(file_.fd_) != 0) throw FileError(file_.name_, FileOp::kWrite, errno);
    if (!group->journal) {
      NoteWithoutJournal(group->why);
    } else if (!group->journal->Finish()) {
      // The journal would undo the group at the next opening: undo it now
      // (in the destructor), so that what the user is told and what the
      // file holds agree.
      group->journal.reset();
      throw FileError(file_.name_, FileOp::kWrite,
                      "its journal \"" + JournalName(file_.path_) + "\" cannot be removed");
    }
  }
  committed_ = true;
  file_.group_.reset();
}

void RecordFile::Write(long long number, const RecordBytes& bytes) {
  RequireOpen(static_cast<int>(FileOp::kWrite));
  UseLock lock(*this, FileOp::kWrite);
  RecordBytes record(bytes);
  record.resize(length_, 0);
  WriteRecords(number, record);
}

void RecordFile::WriteRun(long long first, const RecordBytes& records) {
  RequireOpen(static_cast<int>(FileOp::kWrite));
  if (records.size() % length_ != 0) throw FileError(name_, FileOp::kWrite, EINVAL);
  if (records.empty()) return;
  UseLock lock(*this, FileOp::kWrite);
  WriteRecords(first, records);
}

long long RecordFile::Append(const RecordBytes& bytes) {
  RequireOpen(static_cast<int>(FileOp::kWrite));
  UseLock lock(*this, FileOp::kWrite);
  const long long number = CountNow() + 1;
  RecordBytes record(bytes);
  record.resize(length_, 0);
  WriteRecords(number, record);
  return number;
}

void RecordFile::WriteRecords(long long number, const RecordBytes& data) {
  if (number < 1) throw FileError(name_, FileOp::kWrite, "there is no record 0");
  if (readOnly_) throw FileError(name_, FileOp::kWrite, EACCES);
  const auto length = static_cast<off_t>(length_);
  const auto size = static_cast<off_t>(data.size());
  if (number - 1 > (kLargestOffset - size) / length) {
    throw FileError(name_, FileOp::kWrite, EFBIG);
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0) throw FileError(name_, FileOp::kWrite, errno);
  const off_t oldSize = info.st_size;
  const off_t offset = static_cast<off_t>(number - 1) * length;

  if (group_) {
    GroupState& group = *group_;
    if (!group.started) {
      group.started = true;
      group.start = offset;
      group.oldSize = oldSize;
      if (offset < oldSize) {
        group.tail.resize(static_cast<std::size_t>(oldSize - offset));
        ReadAt(fd_, name_, group.tail.data(), group.tail.size(), offset);
      }
      std::optional<Journal> begun =
          Journal::Begin(fd_, path_, name_, static_cast<std::uint32_t>(length_), offset,
                         group.tail.size(), group.why);
      if (begun) group.journal.emplace(std::move(*begun));
    } else if (offset < group.start) {
      // Only what lies after the first write was saved.
      throw FileError(name_, FileOp::kWrite, EINVAL);
    }
    int error = 0;
    WriteFully(fd_, data.data(), data.size(), offset, error);
    // The group, ended without Commit, puts the file back.
    if (error != 0) throw FileError(name_, FileOp::kWrite, error);
    return;
  }

  // What the records' place holds now, to put back if the write fails part
  // way through.
  const bool overwrites = offset < oldSize;
  RecordBytes old(overwrites ? static_cast<std::size_t>(std::min(size, oldSize - offset)) : 0);
  if (overwrites) ReadAt(fd_, name_, old.data(), old.size(), offset);

  std::string why;
  std::optional<Journal> journal = Journal::Begin(
      fd_, path_, name_, static_cast<std::uint32_t>(length_), offset, data.size(), why);

  int error = 0;
  const std::size_t done = WriteFully(fd_, data.data(), data.size(), offset, error);
  if (error == 0 && ::fdatasync(fd_) != 0) error = errno;
  if (error == 0) {
    // Told only once a write went ahead unguarded; one that failed was
    // taken back and put nothing at risk.
    if (!journal) NoteWithoutJournal(why);
    if (!journal || journal->Finish()) return;
    // The journal would undo this write at the next opening; undo it now,
    // so that what the user is told and what the file holds agree.
    error = errno;
  }

  // Leave the file as it was: the old bytes back in place, the old length.
  bool restored = true;
  if (overwrites && done > 0) {
    int restoreError = 0;
    restored = WriteFully(fd_, old.data(), old.size(), offset, restoreError) == old.size();
  }
  restored = ::ftruncate(fd_, oldSize) == 0 && restored;
  restored = ::fdatasync(fd_) == 0 && restored;
  // A file that could not be put back keeps its journal: the next opening
  // rolls it back.
  if (journal && restored) journal->Finish();
  throw FileError(name_, FileOp::kWrite, error);
}

}  // namespace odovant
