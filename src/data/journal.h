#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/file_error.h"

namespace odovant {

// The rollback journal of a record file: before a write, the bytes it will
// overwrite and the file's length are saved beside the file, under the
// file's name with "-journal" appended, and made durable; once the write is
// durable the journal stops guarding it (its version becomes 0, or the
// journal is removed). A guarding journal found by the next run that holds
// the file's lock means the write was cut off (kill -9, a power cut): putting
// the saved bytes back and the old length makes the file what it was before.
// The invariants of the whole protocol are stated in record_file.cpp.
std::string JournalName(const std::string& path);

// The journal's layout, every offset named once (integers little-endian).
namespace journal_format {
inline constexpr char kMagic[] = "Odovant journal\n";
inline constexpr std::size_t kMagicSize = sizeof(kMagic) - 1;  // 16
inline constexpr std::size_t kVersionOffset = kMagicSize;      // 16, 4 bytes
inline constexpr std::size_t kRecordLengthOffset = 20;         // 4 bytes
inline constexpr std::size_t kOldLengthOffset = 24;            // 8 bytes
inline constexpr std::size_t kSavedOffsetOffset = 32;          // 8 bytes
inline constexpr std::size_t kSavedSizeOffset = 40;            // 8 bytes, n
// Version 2 only:
inline constexpr std::size_t kWriteIdOffset = 48;                          // 8 bytes
inline constexpr std::size_t kNewLengthOffset = 56;                        // 8 bytes, 0: not known
inline constexpr std::size_t kCheckSizeOffset = 64;                        // 8 bytes
inline constexpr std::size_t kNewCheckOffset = 72;                         // 8 bytes
inline constexpr std::size_t kHeaderSizeV1 = 16 + 4 + 4 + 8 + 8 + 8;       // 48
inline constexpr std::size_t kHeaderSize = kHeaderSizeV1 + 8 + 8 + 8 + 8;  // 80; saved bytes follow
inline constexpr std::size_t kCheckSize = 8;  // FNV-1a 64 of all before it, after the saved bytes
// Version 2 guards a write; version 1 is the same without the write id and
// the new state (left by an older program, rolled back all the same);
// version 0 guards nothing: the write it guarded is done.
inline constexpr std::uint32_t kVersionIdle = 0;
inline constexpr std::uint32_t kVersionV1 = 1;
inline constexpr std::uint32_t kVersion = 2;
// Journals are at most one run of records, or an import's tail; a longer
// file at the journal's name is not ours.
inline constexpr off_t kLongestJournal = 256 * 1024 * 1024;
static_assert(kRecordLengthOffset == kVersionOffset + 4);
static_assert(kOldLengthOffset == kRecordLengthOffset + 4);
static_assert(kSavedOffsetOffset == kOldLengthOffset + 8);
static_assert(kSavedSizeOffset == kSavedOffsetOffset + 8);
static_assert(kWriteIdOffset == kSavedSizeOffset + 8 && kHeaderSizeV1 == kWriteIdOffset);
static_assert(kNewLengthOffset == kWriteIdOffset + 8 && kCheckSizeOffset == kNewLengthOffset + 8);
static_assert(kNewCheckOffset == kCheckSizeOffset + 8 && kHeaderSize == kNewCheckOffset + 8);
}  // namespace journal_format

// What a journal says: the file's state before the write it guards.
struct JournalContent {
  std::uint32_t version = journal_format::kVersion;
  std::uint32_t recordLength = 0;
  std::uint64_t oldLength = 0;
  std::uint64_t offset = 0;  // where the saved bytes lay
  std::uint64_t writeId = 0;
  // The state the write leaves, when known before it (a single write; not
  // an import's group): the file's new length and FNV-1a of its new bytes
  // from `offset` over `checkSize` bytes. A journal whose write is found
  // complete is not rolled back: the write stands, so its journal needs no
  // sync of its own to stop guarding it.
  std::uint64_t newLength = 0;
  std::uint64_t checkSize = 0;
  std::uint64_t newCheck = 0;
  std::vector<std::uint8_t> saved;
};

std::uint64_t JournalCheckOf(const std::uint8_t* data, std::size_t size);

// Whether the file open as dataFd (of `size` bytes) holds the state the
// journal's write leaves: then the write finished and must stand.
bool WriteIsComplete(int dataFd, off_t size, const JournalContent& content);

std::vector<std::uint8_t> EncodeJournal(const JournalContent& content);

// How the bytes of a journal read.
enum class JournalBytes {
  kGuarding,  // a whole journal of a write that may have been cut off
  kIdle,      // a whole journal whose write is done
  kCutShort,  // ours, but cut short or failing its check: it was being
              // written when the run ended, before the file was touched
  kNotOurs,   // does not start with the magic (nor a piece of it)
};
// Trailing bytes after the check (a longer journal written before) are not
// part of it.
JournalBytes DecodeJournal(const std::vector<std::uint8_t>& bytes, JournalContent& out);

// What is at a file's journal name, and whether it is this file's.
struct JournalFound {
  enum class Kind {
    kNone,      // nothing: the last write finished
    kIdle,      // our journal, guarding nothing
    kCutShort,  // ours, cut short: nothing to undo
    kGuarding,  // ours and this file's: undo it (or read through it)
    kForeign,   // anything else: never applied
  };
  Kind kind = Kind::kNone;
  JournalContent content;           // kGuarding
  std::string why;                  // kForeign: why it is not this file's
  std::vector<std::uint8_t> bytes;  // what was read, to see whether it changed
  bool operator==(const JournalFound& other) const {
    return kind == other.kind && bytes == other.bytes && why == other.why;
  }
};

// Looks at `journalPath` without following a link or changing anything. A
// journal is trusted (kGuarding) only when it is a regular file with one
// name, owned by the running user and by the owner of the data file (`data`,
// its fstat), and describes the file: its record length is
// `recordLength`, its old length is whole records (or ends where its saved
// bytes end, a damaged part record saved whole) and not beyond the file's
// length, and its saved bytes start at a record and lie inside the old
// length.
JournalFound InspectJournal(const std::string& journalPath, const struct stat& data,
                            std::uint32_t recordLength);

// Puts the file open as dataFd back as a guarding journal says it was, and
// syncs it. Doing it twice gives the same file.
Errno ApplyJournal(int dataFd, const JournalContent& content);

// Removes a journal durably, or failing that empties it so that it can never
// roll anything back.
Errno RemoveJournal(const std::string& journalPath);

// The journal of one open record file, as its writer keeps it. Kept (`keep`)
// the file stays from the first write to Close and each write only
// rewrites it and makes it idle; otherwise it is made for each write and
// removed after it (files shared for each use, and files of another owner,
// whose journals only their owner's runs may trust).
class JournalFile {
 public:
  JournalFile(std::string journalPath, bool keep, mode_t mode);
  ~JournalFile();
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;

  const std::string& Path() const { return path_; }
  bool Guarding() const { return guarding_; }

  // Makes the journal guard a write, durably, before the data file is
  // touched. Returns 0, or the errno why no journal could be made where the
  // directory takes no journal (read-only, full); `why` then says so and the
  // write may go ahead without one. Raises FileError (naming `name`) when the
  // journal cannot be made durable (the disk fails), or when something not
  // ours is in its place.
  Errno Guard(const JournalContent& content, const std::string& name, std::string& why);
  // The write is durable (or undone durably): the journal stops guarding it
  // before the write is reported done; durably when `sync` (a journal that
  // does not know the state its write leaves), else only on the disk's own
  // time, since a write found complete is never rolled back.
  Errno Done(bool sync = true);
  // At the close of the data file: an idle kept journal is made idle on the
  // disk and removed (no directory sync needed: an idle journal that comes
  // back after a power cut undoes nothing). A guarding one stays for the
  // next opening.
  void Release();

 private:
  std::string path_;
  bool keep_;
  mode_t mode_;
  int fd_ = -1;
  bool guarding_ = false;
  bool idleSynced_ = true;
};

// A fresh write id for a journal.
std::uint64_t NextWriteId();

}  // namespace odovant
