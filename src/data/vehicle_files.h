#pragma once

#include <string>

#include "base/file_error.h"
#include "data/record_file.h"

namespace odovant {

// Another Odovant run has the vehicle open. what() is the whole message,
// "Vehicle 3 is in use by another Odovant run.", for a notice or for
// standard error.
class VehicleInUseError : public FileError {
 public:
  VehicleInUseError(int slot, const std::string& file);
  const char* what() const noexcept override { return message_.c_str(); }
  int Slot() const { return slot_; }

 private:
  int slot_;
  std::string message_;
};

struct VehicleOpening {
  // Held for this run alone (kWhileOpen), or read alongside another run
  // (kAlongside: nothing is refused, nothing locked).
  Locking locking = Locking::kWhileOpen;
  // Create the file when it is missing; otherwise a missing file stays
  // missing and closed.
  bool createLog = true;
  bool createSheet = true;
  // The sheet's spelling: empty for the chooser's "Veh1Stat.001"; the sheet
  // screens use "Veh1stat.001" (the same file, names being matched without
  // regard to case).
  std::string sheetName;
};

// Opens vehicle `slot`'s files for this run alone until they are closed:
// the log, then the sheet, each one that exists or is to be created, locked
// for as long as it is open. The directory is locked meanwhile, so another
// run finds the vehicle either wholly taken or wholly free. Raises
// VehicleInUseError when another run has either file, and FileError when one
// cannot be opened; nothing is left open then. A write that a crash cut off
// is rolled back and noted (TakeFileNotes).
void OpenVehicleFiles(int slot, const VehicleOpening& how, RecordFile& log, RecordFile& sheet);

}  // namespace odovant
