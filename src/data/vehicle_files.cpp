#include "data/vehicle_files.h"

#include "base/file_name.h"
#include "data/records.h"

namespace odovant {

VehicleInUseError::VehicleInUseError(int slot, const std::string& file)
    : FileError(file, FileOp::kOpen, "it is in use by another Odovant run"),
      slot_(slot),
      message_("Vehicle " + std::to_string(slot) + " is in use by another Odovant run.") {}

void OpenVehicleFiles(int slot, const VehicleOpening& how, RecordFile& log, RecordFile& sheet) {
  log.Close();
  sheet.Close();
  const std::string logName = LogFileName(slot);
  const std::string sheetName = how.sheetName.empty() ? SheetFileName(slot) : how.sheetName;
  // A file this opening made is taken away again if the opening fails, so
  // that a refused vehicle is left as it was found.
  bool madeLog = false;
  try {
    DirectoryLock directory(logName);
    if (!log.OpenIfExists(logName, MaintenanceRecord::kLength, how.locking) && how.createLog) {
      madeLog = true;
      log.Open(logName, MaintenanceRecord::kLength, how.locking);
    }
    if (how.createSheet) {
      sheet.Open(sheetName, VehicleSheet::kLength, how.locking);
    } else {
      sheet.OpenIfExists(sheetName, VehicleSheet::kLength, how.locking);
    }
  } catch (const FileError& error) {
    log.Close();
    sheet.Close();
    if (madeLog) {
      try {
        DeleteFile(logName);
      } catch (const FileError&) {
        // It was made empty a moment ago; an empty log is what the chooser
        // makes anyway.
      }
    }
    if (dynamic_cast<const FileInUseError*>(&error) != nullptr) {
      throw VehicleInUseError(slot, error.File());
    }
    throw;
  }
}

}  // namespace odovant
