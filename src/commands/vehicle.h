#pragma once

#include <optional>
#include <string>

#include "data/record_file.h"
#include "data/records.h"

namespace odovant {

// How a command shares a vehicle with other Odovant runs.
enum class VehicleUse {
  // For this run alone until the Vehicle goes (import, which writes): a
  // vehicle another run has open raises VehicleInUseError, whose message is
  // "Vehicle 3 is in use by another Odovant run.".
  kAlone,
  // Read beside a run that has it open (list, export, report, history, due,
  // check, verify): nothing is refused, and what is read is the committed
  // state, as the journal of a write in progress says it was.
  kAlongside,
};

// A vehicle's files as the commands use them. Nothing is created by
// reading: a file that does not exist reads as empty, as the screens would
// read it once created. Only LogForAppending() creates the log.
class Vehicle {
 public:
  int Slot() const { return slot_; }
  // The stored name (33 code page 437 bytes; zero bytes when never named).
  const std::string& StoredName() const { return storedName_; }
  // The name as the commands show it: UTF-8, less its trailing blanks.
  std::string Name() const;
  // "vehicle 1 (Ford Escort)", or "vehicle 1" for a vehicle without a name.
  std::string Label() const;

  bool HasLog() const { return log_.IsOpen(); }
  // The log's record count, taken now (0 without a log).
  long long Count() const;
  // The log, for reading (HasLog() only).
  const RecordFile& Log() const { return log_; }
  // The log, created empty if it does not exist yet.
  RecordFile& LogForAppending();

  // Record 1 of the sheet (zeros when there is none).
  VehicleSheet Sheet() const;

 private:
  friend Vehicle OpenVehicle(int slot, VehicleUse use);
  int slot_ = 0;
  std::string storedName_;
  RecordFile log_;
  RecordFile sheet_;
};

// Opens vehicle `slot` (1 to 5) for a command. Every command opens a
// vehicle here and nowhere else. Failures raise FileError. A write that a
// crash cut off is rolled back and noted (TakeFileNotes).
Vehicle OpenVehicle(int slot, VehicleUse use = VehicleUse::kAlone);

// Whether a data file exists (its name matched without regard to case).
bool DataFileExists(const std::string& name);

// Refuses (raising FileError) an output path that is, or would become, one
// of the data files of the data directory (the current directory): writing
// a report or an export there would replace a log, a sheet, the names, the
// colours or the printer file.
void RefuseDataFileAsOutput(const std::string& path);

}  // namespace odovant
