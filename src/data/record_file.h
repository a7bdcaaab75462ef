#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/file_error.h"
#include "base/file_name.h"

namespace odovant {

using RecordBytes = std::vector<std::uint8_t>;
struct JournalContent;
class JournalFile;

// Removes a file (matched without regard to case), and any journal beside
// it. Raises FileError when there is no such file or it cannot be removed.
void DeleteFile(const std::string& name);

// How a record file is shared with other Odovant runs in the same directory.
// The locks are open file description locks on the file itself, so no lock
// file is ever made.
enum class Locking {
  // Each read or write locks the file for its own moment, waiting a little
  // for another run's moment to end (the names and settings files).
  kForEachUse,
  // Locked from Open to Close; Open fails at once with FileInUseError when
  // another run has the file (a vehicle's files).
  kWhileOpen,
  // For reading alongside a run that may have the file open (a listing):
  // no lock is held and nothing is written, except that when no run has the
  // file at the opening, a write a crash cut off is rolled back then. Every
  // read sees the file as it was before a write still in progress (read
  // through its journal), never the records it is adding or changing.
  kAlongside,
};

// Another run holds the file's lock.
class FileInUseError : public FileError {
 public:
  explicit FileInUseError(const std::string& file);
};

// What a run must tell its user about its files, in the order it happened:
// a write cut off by a crash that was rolled back, a journal that is not the
// file's own and was not applied (the file is then only read in this run),
// or (once a run) that writes go ahead without a journal. A screen shows `headline` with
// `reason` (when there is one) on the line below it; a command prints
// OneLine() on its standard error.
struct FileNote {
  std::string headline;
  std::string reason;
  std::string OneLine() const { return reason.empty() ? headline : headline + " " + reason; }
};
// The notes not yet taken, oldest first.
std::vector<FileNote> TakeFileNotes();

// A file of fixed-length records numbered from 1. Opening creates a missing
// file empty. Reading past the end gives zero bytes; record 0 does not exist.
// A write stores one whole record or, on failure, leaves the file as it was,
// also across a crash or a power cut: the old bytes are kept in a journal
// until the new ones are on the disk, and the next run that opens the file
// rolls a cut-off write back. Every failure raises FileError.
class RecordFile {
 public:
  RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  ~RecordFile();

  // Only a regular file is opened; anything else is refused with what it is,
  // as is a symbolic link of another user's. A missing file is created with
  // O_EXCL and O_NOFOLLOW, never through a link.
  void Open(const std::string& name, std::size_t recordLength,
            Locking locking = Locking::kForEachUse);
  // As Open, but a missing file is left missing: false, and nothing is open.
  bool OpenIfExists(const std::string& name, std::size_t recordLength,
                    Locking locking = Locking::kForEachUse);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Only read in this run: the file is write-protected, or a journal beside
  // it is not its own.
  bool ReadOnly() const { return readOnly_; }
  const std::string& Name() const { return name_; }
  std::size_t RecordLength() const { return length_; }

  // File length divided by the record length, to the nearest whole number;
  // an exact half counts up, so a damaged half record is kept. A file too
  // long for the next record to be numbered and placed is refused.
  long long Count() const;
  RecordBytes Read(long long number) const;
  // Reads records first..first+count-1 in one go (zero bytes past the end).
  RecordBytes ReadRun(long long first, long long count) const;
  // As ReadRun, into a buffer kept from run to run (its bytes are replaced).
  void ReadRunInto(long long first, long long count, RecordBytes& into) const;
  void Write(long long number, const RecordBytes& bytes);
  // Stores several whole records from record `first` on in one write, as
  // Write stores one.
  void WriteRun(long long first, const RecordBytes& records);
  // Writes the record after the last one, counting the records again at the
  // moment of the write; returns its number.
  long long Append(const RecordBytes& bytes);

  // Writes made as one, across crashes too (an import's runs): while the
  // group lives, every write lands at or after the place of its first one,
  // whose journal covers them all, and none is synced alone. Commit() makes
  // them durable and removes the journal; a group that ends without it (a
  // failure) puts the file back as it was, as the next opening does after a
  // crash. For a file locked while open.
  class WriteGroup {
   public:
    explicit WriteGroup(RecordFile& file);
    ~WriteGroup();
    WriteGroup(const WriteGroup&) = delete;
    WriteGroup& operator=(const WriteGroup&) = delete;
    void Commit();
    // Whether the group's one journal guards its writes: known once the
    // first write is made (false before it, and where the directory takes no
    // journal, the writes then going ahead unguarded).
    bool Journaled() const;

   private:
    RecordFile& file_;
    bool committed_ = false;
  };

 private:
  class UseLock;
  struct GroupState;
  struct View;
  bool OpenFile(const std::string& name, std::size_t recordLength, Locking locking, bool create);
  void RequireOpen(int op) const;
  long long CountOf(off_t size) const;
  long long CountNow() const;
  void CheckJournal() const;
  View Committed(long long first, long long count) const;
  void WriteRecords(long long number, const RecordBytes& data);
  JournalContent StateBefore(off_t from, off_t to, off_t oldSize) const;

  int fd_ = -1;
  // Mutable: a journal found not to be the file's own makes it read-only for
  // the rest of the run, whatever operation found it.
  mutable bool readOnly_ = false;
  mutable std::string readOnlyWhy_;
  Locking locking_ = Locking::kForEachUse;
  std::string name_;
  // The file's name in the directory (the spelling found there).
  std::string path_;
  std::size_t length_ = 0;
  std::unique_ptr<GroupState> group_;
  std::unique_ptr<JournalFile> journal_;
};

}  // namespace odovant
