// Record files and the protocol that keeps every write whole.
//
// The invariants of the write protocol. Each write of records (Write,
// WriteRun, Append, a WriteGroup's runs) keeps them; the crash-state test
// (tests/data/crash_states.py) checks them against every state a power cut
// can leave.
//
//  1. Before any byte of a data file changes, a journal beside it guards the
//     change: it holds the file's length and every byte the write will
//     overwrite inside that length, and it is durable (fdatasync; when the
//     journal file was made for this write, its directory synced too).
//  2. A write lands only where its journal covers it: at or after the saved
//     bytes' place, and past the old length only where the old length undoes
//     it.
//  3. The data is durable (fdatasync) before its journal stops guarding it.
//  4. Once the write is reported done, no journal undoes it: the journal
//     stops guarding before the report (its version made 0, or the journal
//     removed and the directory synced), and where that idling is not yet
//     synced the journal holds the state the write leaves (new length and a
//     check of the new bytes), which a durable write matches, so it is kept
//     rather than rolled back. A kept journal's idling is synced before the
//     journal is removed at the close. A journal that cannot stop guarding
//     makes the write be undone, so what the user is told and what the file
//     hold agree.
//  5. A guarding journal is applied only by a run that holds the file's
//     lock (so no write is in progress) and only when it is this file's own
//     (InspectJournal); it stops guarding only after the file it put back is
//     synced, so applying it again gives the same file.
//  6. A run that holds no lock never writes the file: it reads it as the
//     journal says it was before the write in progress.
//  7. Nothing is created through a link: every file made here is opened with
//     O_EXCL and O_NOFOLLOW, and a link is followed only when the running
//     user owns it.

#include "data/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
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
// A reader beside a writer looks again when a write started or ended while
// it read; writes are short, so this many looks is far more than ever needed.
constexpr int kViewAttempts = 10000;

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
  std::size_t done = 0;
  if (const Errno error = ReadFully(fd, out, size, offset, done)) {
    throw FileError(name, FileOp::kRead, error.value);
  }
}

// A lock on the whole file for this open file description. Read-only
// descriptors can only take a read lock, which still keeps writers out.
enum class LockResult { kLocked, kHeldElsewhere, kUnsupported };

LockResult LockWhole(int fd) {
  struct flock lock {};
  const bool readOnly = (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY;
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

struct stat StatOf(int fd, const std::string& name, FileOp op) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw FileError(name, op, errno);
  return info;
}

}  // namespace

// The writes of a WriteGroup: where the first one landed, what the file
// held from there on before it, and whether its one journal guards them.
struct RecordFile::GroupState {
  bool started = false;
  off_t start = 0;
  off_t oldSize = 0;
  RecordBytes tail;
  bool journaled = false;
  std::string why;  // why there is no journal
};

// The file as a reader beside a writer sees it: its committed length and,
// while a write is in progress, the journal that says what it was.
struct RecordFile::View {
  off_t length = 0;
  RecordBytes bytes;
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
      const LockResult result = LockWhole(file.fd_);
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
  // that name (unlink removes a link itself, never what it points to).
  ::unlink(JournalName(path).c_str());
  // The removal is a step of its own; one a power cut takes back leaves the
  // file as it was, which the next run finds whole.
  (void)SyncDirectory();
}

RecordFile::RecordFile() = default;

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(other.fd_),
      readOnly_(other.readOnly_),
      readOnlyWhy_(std::move(other.readOnlyWhy_)),
      locking_(other.locking_),
      name_(std::move(other.name_)),
      path_(std::move(other.path_)),
      length_(other.length_),
      group_(std::move(other.group_)),
      journal_(std::move(other.journal_)) {
  other.fd_ = -1;
}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    readOnly_ = other.readOnly_;
    readOnlyWhy_ = std::move(other.readOnlyWhy_);
    locking_ = other.locking_;
    name_ = std::move(other.name_);
    path_ = std::move(other.path_);
    length_ = other.length_;
    group_ = std::move(other.group_);
    journal_ = std::move(other.journal_);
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
  assert(recordLength > 0);
  // A file removed by another run between its open and its lock (a vehicle
  // deleted there) is looked up again.
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    DirectoryLock directory(name);
    const std::string path = ResolveFileName(name);
    FileOpening how;
    how.flags = O_RDWR | O_NONBLOCK;
    how.create = create;
    how.mode = 0644;
    how.regularOnly = true;
    how.readOnlyFallback = true;
    const std::optional<OpenedFile> opened = OpenInDirectory(name, path, how);
    if (!opened) return false;
    const int fd = opened->fd;
    const bool readOnly = opened->readOnly;
    const struct stat& info = opened->info;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // A journal left beside a file that was removed (or never made durable)
    // must never touch the new file of that name.
    if (opened->created) ::unlink(JournalName(path).c_str());

    if (locking == Locking::kWhileOpen) {
      if (LockWhole(fd) == LockResult::kHeldElsewhere) {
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
    readOnlyWhy_.clear();
    locking_ = locking;
    name_ = name;
    path_ = path;
    length_ = recordLength;
    // The journal is kept from the first write to the close where this run
    // alone writes the file and owns it (so the next run may trust it);
    // otherwise it is made and removed for each write.
    const bool keep = locking == Locking::kWhileOpen && info.st_uid == ::geteuid();
    journal_ = std::make_unique<JournalFile>(JournalName(path), keep, info.st_mode);
    try {
      if (locking == Locking::kWhileOpen) {
        CheckJournal();
      } else if (locking == Locking::kForEachUse) {
        UseLock check(*this, FileOp::kOpen);
      } else if (LockWhole(fd) == LockResult::kLocked) {
        // Nobody has it: a cut-off write can be mended now.
        CheckJournal();
        UnlockWhole(fd);
      } else {
        // Another run writes it: only looked at, to say so when its journal
        // is not its own.
        const JournalFound found =
            InspectJournal(JournalName(path_), StatOf(fd_, name_, FileOp::kOpen),
                           static_cast<std::uint32_t>(length_));
        if (found.kind == JournalFound::Kind::kForeign) CheckJournal();
      }
    } catch (...) {
      Close();
      throw;
    }
    return true;
  }
}

void RecordFile::Close() {
  if (journal_) {
    try {
      DirectoryLock directory(name_);
      journal_->Release();
    } catch (const FileError&) {
      // The directory is kept locked: the idle journal stays, harmless.
    }
    journal_.reset();
  }
  if (fd_ >= 0) ::close(fd_);  // releases the lock
  fd_ = -1;
}

void RecordFile::RequireOpen(int op) const {
  if (fd_ < 0) throw FileError(name_, static_cast<FileOp>(op), EBADF);
}

void RecordFile::CheckJournal() const {
  const std::string journalPath = JournalName(path_);
  const JournalFound found = InspectJournal(journalPath, StatOf(fd_, name_, FileOp::kOpen),
                                            static_cast<std::uint32_t>(length_));
  switch (found.kind) {
    case JournalFound::Kind::kNone:
      return;
    case JournalFound::Kind::kIdle:
    case JournalFound::Kind::kCutShort:
      // Nothing to undo (a run ended between writes, or while its journal
      // was being written, before the file was touched): removed by a run
      // that may write, left alone by a reader.
      if (locking_ != Locking::kAlongside && !readOnly_) (void)RemoveJournal(journalPath);
      return;
    case JournalFound::Kind::kForeign:
      if (readOnlyWhy_.empty()) {
        readOnly_ = true;
        readOnlyWhy_ = "its journal \"" + journalPath + "\" is not its own";
        PendingNotes().push_back(
            {"\"" + journalPath + "\" was not applied: " + found.why + ".",
             "\"" + name_ + "\" is only read now. Remove the journal once it is checked."});
      }
      return;
    case JournalFound::Kind::kGuarding:
      break;
  }
  if (WriteIsComplete(fd_, StatOf(fd_, name_, FileOp::kOpen).st_size, found.content)) {
    // The write finished before the run ended: it stands, and its journal
    // goes (a reader that cannot write leaves it).
    if (!readOnly_) (void)RemoveJournal(journalPath);
    return;
  }
  if (readOnly_) {
    // A reader reads through it; a writer cannot go on from a cut-off write.
    if (locking_ == Locking::kAlongside) return;
    throw FileError(name_, FileOp::kOpen,
                    "a write cut off by a crash cannot be undone: the file is read-only");
  }
  if (const Errno error = ApplyJournal(fd_, found.content)) {
    throw FileError(
        name_, FileOp::kOpen,
        std::string("a write cut off by a crash cannot be undone: ") + std::strerror(error.value));
  }
  if (const Errno error = RemoveJournal(journalPath)) {
    throw FileError(
        name_, FileOp::kOpen,
        "its journal \"" + journalPath + "\" cannot be removed: " + std::strerror(error.value));
  }
  PendingNotes().push_back({"An unfinished write to \"" + name_ + "\" was rolled back.", ""});
}

RecordFile::View RecordFile::Committed(long long first, long long count) const {
  const std::string journalPath = JournalName(path_);
  const auto length = static_cast<off_t>(length_);
  for (int attempt = 0; attempt < kViewAttempts; ++attempt) {
    const struct stat data = StatOf(fd_, name_, FileOp::kRead);
    const JournalFound before =
        InspectJournal(journalPath, data, static_cast<std::uint32_t>(length_));
    View view;
    view.length = StatOf(fd_, name_, FileOp::kRead).st_size;
    if (count > 0) {
      view.bytes.assign(length_ * static_cast<std::size_t>(count), 0);
      const off_t offset = static_cast<off_t>(first - 1) * length;
      const auto reachable = static_cast<std::size_t>(
          std::min<off_t>(kLargestOffset - offset, static_cast<off_t>(view.bytes.size())));
      ReadAt(fd_, name_, view.bytes.data(), reachable, offset);
    }
    const JournalFound after = InspectJournal(journalPath, StatOf(fd_, name_, FileOp::kRead),
                                              static_cast<std::uint32_t>(length_));
    // A write started or ended while this looked: look again.
    if (!(before == after)) continue;
    if (before.kind != JournalFound::Kind::kGuarding) return view;
    if (WriteIsComplete(fd_, view.length, before.content)) return view;
    // As the journal says the file was: its old length, its saved bytes.
    const JournalContent& old = before.content;
    view.length = static_cast<off_t>(old.oldLength);
    if (count > 0) {
      const auto start = static_cast<std::uint64_t>(first - 1) * length_;
      const std::uint64_t end = start + view.bytes.size();
      for (std::uint64_t at = std::max(start, old.oldLength); at < end; ++at) {
        view.bytes[static_cast<std::size_t>(at - start)] = 0;
      }
      const std::uint64_t from = std::max(start, old.offset);
      const std::uint64_t to = std::min(end, old.offset + old.saved.size());
      for (std::uint64_t at = from; at < to; ++at) {
        view.bytes[static_cast<std::size_t>(at - start)] =
            old.saved[static_cast<std::size_t>(at - old.offset)];
      }
    }
    return view;
  }
  throw FileError(name_, FileOp::kRead, "it keeps changing under another run's writes");
}

long long RecordFile::CountOf(off_t fileSize) const {
  const auto size = static_cast<long long>(fileSize);
  const auto length = static_cast<long long>(length_);
  const long long count = size / length + (2 * (size % length) >= length ? 1 : 0);
  // The next record (count + 1) must still have a place a file offset can
  // reach.
  if (count > std::numeric_limits<long long>::max() / length - 1) {
    throw FileError(name_, FileOp::kOpen, "it holds more records than can be counted");
  }
  return count;
}

long long RecordFile::CountNow() const {
  return CountOf(StatOf(fd_, name_, FileOp::kRead).st_size);
}

long long RecordFile::Count() const {
  RequireOpen(static_cast<int>(FileOp::kRead));
  if (locking_ == Locking::kAlongside) return CountOf(Committed(1, 0).length);
  UseLock lock(*this, FileOp::kRead);
  return CountNow();
}

RecordBytes RecordFile::Read(long long number) const {
  return ReadRun(number, 1);
}

RecordBytes RecordFile::ReadRun(long long first, long long count) const {
  RecordBytes bytes;
  ReadRunInto(first, count, bytes);
  return bytes;
}

void RecordFile::ReadRunInto(long long first, long long count, RecordBytes& into) const {
  RequireOpen(static_cast<int>(FileOp::kRead));
  if (first < 1) throw FileError(name_, FileOp::kReadRecordZero, "there is no record 0");
  assert(count >= 0);
  const std::size_t size = length_ * static_cast<std::size_t>(count);
  const auto length = static_cast<off_t>(length_);
  // Records beyond any offset a file can have read as zero bytes.
  if (first - 1 > kLargestOffset / length) {
    into.assign(size, 0);
    return;
  }
  if (locking_ == Locking::kAlongside) {
    into = Committed(first, count).bytes;
    return;
  }
  // The bytes read are not zeroed first: only what lies past the file's end
  // is.
  into.resize(size);
  const off_t offset = static_cast<off_t>(first - 1) * length;
  const auto reachable =
      static_cast<std::size_t>(std::min<off_t>(kLargestOffset - offset, static_cast<off_t>(size)));
  assert(offset >= 0 && static_cast<off_t>(reachable) <= kLargestOffset - offset);
  UseLock lock(*this, FileOp::kRead);
  std::size_t done = 0;
  if (const Errno error = ReadFully(fd_, into.data(), reachable, offset, done)) {
    throw FileError(name_, FileOp::kRead, error.value);
  }
  std::fill(into.begin() + static_cast<std::ptrdiff_t>(done), into.end(), std::uint8_t{0});
}

JournalContent RecordFile::StateBefore(off_t from, off_t to, off_t oldSize) const {
  const auto length = static_cast<off_t>(length_);
  // Only what lies inside the old length is saved. A damaged part record at
  // the end is saved whole, so that the old length the journal gives is
  // where its saved bytes end.
  from = std::min(from, oldSize);
  to = std::min(to, oldSize);
  if (oldSize % length != 0) {
    from = std::min(from, oldSize / length * length);
    to = oldSize;
  }
  assert(from % length == 0 && from <= to && to <= oldSize);
  JournalContent content;
  content.recordLength = static_cast<std::uint32_t>(length_);
  content.oldLength = static_cast<std::uint64_t>(oldSize);
  content.offset = static_cast<std::uint64_t>(from);
  content.writeId = NextWriteId();
  content.saved.resize(static_cast<std::size_t>(to - from));
  if (const Errno error = ReadWhole(fd_, content.saved.data(), content.saved.size(), from)) {
    throw FileError(name_, FileOp::kWrite, error.value);
  }
  return content;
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
  bool restored = !WriteWhole(file_.fd_, group->tail.data(), group->tail.size(), group->start);
  restored = !Truncate(file_.fd_, group->oldSize) && restored;
  restored = !SyncData(file_.fd_) && restored;
  if (group->journaled && restored) (void)file_.journal_->Done();
}

bool RecordFile::WriteGroup::Journaled() const {
  const GroupState* group = file_.group_.get();
  return group && group->started && group->journaled;
}

void RecordFile::WriteGroup::Commit() {
  GroupState* group = file_.group_.get();
  if (group && group->started) {
    if (const Errno error = SyncData(file_.fd_)) {
      throw FileError(file_.name_, FileOp::kWrite, error.value);
    }
    if (!group->journaled) {
      NoteWithoutJournal(group->why);
    } else if (file_.journal_->Done()) {
      // The journal would undo the group at the next opening: undo it now
      // (in the destructor), so that what the user is told and what the
      // file holds agree.
      group->journaled = false;
      throw FileError(file_.name_, FileOp::kWrite,
                      "its journal \"" + file_.journal_->Path() + "\" cannot be removed");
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
  if (readOnly_) {
    if (!readOnlyWhy_.empty()) throw FileError(name_, FileOp::kWrite, readOnlyWhy_);
    throw FileError(name_, FileOp::kWrite, EACCES);
  }
  if (locking_ == Locking::kAlongside) throw FileError(name_, FileOp::kWrite, EBADF);
  const auto length = static_cast<off_t>(length_);
  const auto size = static_cast<off_t>(data.size());
  assert(size > 0 && size % length == 0);
  if (number - 1 > (kLargestOffset - size) / length) {
    throw FileError(name_, FileOp::kWrite, EFBIG);
  }
  const off_t oldSize = StatOf(fd_, name_, FileOp::kWrite).st_size;
  const off_t offset = static_cast<off_t>(number - 1) * length;
  // The records lie inside what a file offset can reach.
  assert(offset >= 0 && offset <= kLargestOffset - size);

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
      group.journaled = !journal_->Guard(StateBefore(offset, oldSize, oldSize), name_, group.why);
    } else if (offset < group.start) {
      // Only what lies after the first write was saved.
      throw FileError(name_, FileOp::kWrite, EINVAL);
    }
    std::size_t done = 0;
    // The group, ended without Commit, puts the file back.
    if (const Errno error = WriteFully(fd_, data.data(), data.size(), offset, done)) {
      throw FileError(name_, FileOp::kWrite, error.value);
    }
    return;
  }

  // What the records' place holds now, to put back if the write fails part
  // way through.
  const bool overwrites = offset < oldSize;
  RecordBytes old(overwrites ? static_cast<std::size_t>(std::min(size, oldSize - offset)) : 0);
  if (overwrites) ReadAt(fd_, name_, old.data(), old.size(), offset);

  // The journal knows the state this write leaves, so a power cut after the
  // data is on the disk keeps the write even while the journal still guards.
  JournalContent before = StateBefore(offset, offset + size, oldSize);
  const auto from = static_cast<off_t>(before.offset);
  const off_t checkEnd = std::max(from + static_cast<off_t>(before.saved.size()), offset + size);
  RecordBytes after(before.saved);
  after.resize(static_cast<std::size_t>(checkEnd - from), 0);
  std::copy(data.begin(), data.end(), after.begin() + (offset - from));
  before.newLength = static_cast<std::uint64_t>(std::max(oldSize, offset + size));
  before.checkSize = after.size();
  before.newCheck = JournalCheckOf(after.data(), after.size());
  std::string why;
  const bool journaled = !journal_->Guard(before, name_, why);

  std::size_t done = 0;
  Errno error = WriteFully(fd_, data.data(), data.size(), offset, done);
  if (!error) error = SyncData(fd_);
  if (!error) {
    // Told only once a write went ahead unguarded; one that failed was
    // taken back and put nothing at risk.
    if (!journaled) NoteWithoutJournal(why);
    if (!journaled) return;
    error = journal_->Done(false);
    if (!error) return;
    // The journal would undo this write at the next opening; undo it now,
    // so that what the user is told and what the file holds agree.
  }

  // Leave the file as it was: the old bytes back in place, the old length.
  bool restored = true;
  if (overwrites && done > 0) restored = !WriteWhole(fd_, old.data(), old.size(), offset);
  restored = !Truncate(fd_, oldSize) && restored;
  restored = !SyncData(fd_) && restored;
  // A file that could not be put back keeps its journal: the next opening
  // rolls it back.
  if (journaled && restored) (void)journal_->Done();
  throw FileError(name_, FileOp::kWrite, error.value);
}

}  // namespace odovant
