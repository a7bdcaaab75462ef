#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "base/file_error.h"

namespace odovant {

// The file in the current directory that a name denotes, matched without
// regard to case: an exact match wins, then the first entry that differs
// only by case. With no match the name is returned as given, so a file
// created from it carries the caller's spelling.
std::string ResolveFileName(const std::string& name);

// Holds the current directory locked against other Odovant runs for its own
// lifetime, so that looking up a name and creating or removing the file it
// denotes is one step: two runs creating "Veh1Stat.001" and "Veh1stat.001"
// at once end with one file. The lock is on the directory itself (no lock
// file), so a read-only directory works too. Nested locks in one run are
// free; a directory that cannot be opened for reading is not locked.
// Raises FileError (naming `forName`) when another run keeps the directory
// locked for more than a few seconds.
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::string& forName);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  bool outermost_ = false;
};

// Makes the current directory's entries durable (after a file was created
// or removed in it): 0, or why the directory could not be opened or synced.
Errno SyncDirectory();

// How OpenInDirectory opens a file.
struct FileOpening {
  int flags = 0;             // O_RDONLY, O_WRONLY or O_RDWR, and O_APPEND, O_NONBLOCK
  bool create = false;       // a missing file is created, always O_EXCL and O_NOFOLLOW
  mode_t mode = 0644;        // for a created file (less the umask)
  bool regularOnly = false;  // anything else is refused before it is opened
  // A file that cannot be opened for writing (EACCES, EROFS, EPERM) is opened
  // for reading instead.
  bool readOnlyFallback = false;
  FileOp op = FileOp::kOpen;  // what a refusal names
};

struct OpenedFile {
  int fd = -1;
  bool readOnly = false;  // opened for reading by the fallback
  bool created = false;
  struct stat info {};  // of the opened file
};

// Opens `path` (named `name` in errors) without letting another user's link
// decide where: a symbolic link is followed only when the running user owns
// it (their own link to a file elsewhere keeps working), else the opening is
// refused with that reason; a file is only ever created with O_EXCL and
// O_NOFOLLOW, so never through a link. Nothing when the file is missing and
// not to be created; raises FileError for every failure.
std::optional<OpenedFile> OpenInDirectory(const std::string& name, const std::string& path,
                                          const FileOpening& how);

// The reason a non-regular file is refused: "it is a FIFO, not a regular file".
std::string NotRegularReason(mode_t mode);

}  // namespace odovant
