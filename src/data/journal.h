#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace odovant {

// The rollback journal of a record file: before a write, the bytes it will
// overwrite and the file's length are saved beside the file, under the
// file's name with "-journal" appended, and made durable; once the write is
// durable the journal is removed. A journal found by the next run that holds
// the file's lock means the write was cut off (kill -9, a power cut): putting
// the saved bytes back and the old length makes the file what it was before.
//
// The journal (integers little-endian):
//   0   16 bytes  "Odovant journal\n"
//   16  4 bytes   format version, 1
//   20  4 bytes   the record length of the file
//   24  8 bytes   the file's length before the write
//   32  8 bytes   the offset of the saved bytes
//   40  8 bytes   n, the number of saved bytes
//   48  n bytes   the saved bytes (what lay at the offset before the write)
//   48+n 8 bytes  FNV-1a (64 bits) of everything before it
// A journal that is cut short or fails its check was being written when the
// run ended, before the file itself was touched, so it is simply removed.
std::string JournalName(const std::string& path);

// The bytes of a journal, for the given state before a write.
std::vector<std::uint8_t> EncodeJournal(std::uint32_t recordLength, std::uint64_t oldLength,
                                        std::uint64_t offset,
                                        const std::vector<std::uint8_t>& saved);

// A journal being kept for one write.
class Journal {
 public:
  // Saves what [offset, offset + size) of the file open as dataFd holds and
  // the file's length, durably, before that range is written. Returns
  // nothing when the directory takes no journal (read-only, full, a foreign
  // file in the way); `why` then says why and the write may go ahead
  // without one. Raises FileError (naming `name`) when the journal cannot
  // be made durable because the disk fails.
  static std::optional<Journal> Begin(int dataFd, const std::string& path, const std::string& name,
                                      std::uint32_t recordLength, off_t offset, std::size_t size,
                                      std::string& why);

  Journal(Journal&& other) noexcept;
  Journal& operator=(Journal&&) = delete;
  ~Journal();

  // The write is durable (or was undone durably): the journal goes, and its
  // removal is made durable before the write is reported done. False when
  // it could neither be removed nor emptied.
  bool Finish();

 private:
  Journal(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;
};

// What the check for a journal at the opening of a file found.
enum class JournalCheck {
  kNone,        // no journal: the last write finished
  kRolledBack,  // a cut-off write was undone
  kDiscarded,   // a journal cut short was removed; the file was not touched
};

// Looks for the journal of the file open as dataFd (whose lock the caller
// holds) and rolls the file back when one is found. Raises FileError (naming
// `name`) when a journal is found but the file cannot be rolled back or the
// journal cannot be removed: the file must not be used then.
JournalCheck RollBackJournal(int dataFd, bool writable, const std::string& path,
                             const std::string& name);

}  // namespace odovant
