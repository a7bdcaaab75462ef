#pragma once

#include <string>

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
// or removed in it). False when the directory cannot be opened or synced;
// errno then tells why.
bool SyncDirectory();

}  // namespace odovant
