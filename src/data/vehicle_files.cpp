#include "data/vehicle_files.h"

#include "base/file_name.h"
#include "data/records.h"

namespace odovant {

VehicleInUseError::VehicleInUseError(int slot, const std::string& file)
    : FileError(file, FileOp::kOpen, "it is in use by another Odovant run"),
      slot_(slot),
      message_("Vehicle " + std::to_string(slot) + " is in use by another Odovant run.") {}

void OpenVehicle(int slot, const VehicleOpening& how, RecordFile& log, RecordFile& sheet) {
  log.Close();
  sheet.Close();
  const std::string logName = LogFileName(slot);
  const std::string sheetName = how.sheetName.empty() ? SheetFileName(slot) : how.sheetName;
  try {
    DirectoryLock directory(logName);
    if (how.createLog) {
      log.Open(logName, MaintenanceRecord::kLength, Locking::kWhileOpen);
    } else {
      log.OpenIfExists(logName, MaintenanceRecord::kLength, Locking::kWhileOpen);
    }
    if (how.createSheet) {
      sheet.Open(sheetName, VehicleSheet::kLength, Locking::kWhileOpen);
    } else {
      sheet.OpenIfExists(sheetName, VehicleSheet::kLength, Locking::kWhileOpen);
    }
  } catch (const FileInUseError& error) {
    log.Close();
    sheet.Close();
    throw VehicleInUseError(slot, error.File());
  } catch (...) {
    log.Close();
    sheet.Close();
    throw;
  }
}

}  // namespace odovant
