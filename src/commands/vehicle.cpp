#include "commands/vehicle.h"

#include <sys/stat.h>

#include "base/file_name.h"
#include "commands/field_text.h"
#include "data/vehicle_files.h"

namespace odovant {

bool DataFileExists(const std::string& name) {
  struct stat info {};
  return ::stat(ResolveFileName(name).c_str(), &info) == 0;
}

Vehicle OpenVehicle(int slot, VehicleUse use) {
  Vehicle vehicle;
  vehicle.slot_ = slot;
  vehicle.storedName_ = std::string(VehicleName::kLength, '\0');
  // A file that exists is opened; one that does not is left uncreated.
  if (DataFileExists(kNamesFileName)) {
    RecordFile names;
    names.Open(kNamesFileName, VehicleName::kLength);
    vehicle.storedName_ = VehicleName::Decode(names.Read(slot));
  }
  VehicleOpening how;
  how.locking = use == VehicleUse::kAlone ? Locking::kWhileOpen : Locking::kAlongside;
  how.createLog = false;
  how.createSheet = false;
  OpenVehicleFiles(slot, how, vehicle.log_, vehicle.sheet_);
  return vehicle;
}

std::string Vehicle::Name() const {
  return DisplayName(storedName_);
}

std::string Vehicle::Label() const {
  const std::string name = Name();
  std::string label = "vehicle " + std::to_string(slot_);
  if (!name.empty()) label += " (" + name + ")";
  return label;
}

long long Vehicle::Count() const {
  return log_.IsOpen() ? log_.Count() : 0;
}

RecordFile& Vehicle::LogForAppending() {
  if (!log_.IsOpen()) {
    try {
      log_.Open(LogFileName(slot_), MaintenanceRecord::kLength, Locking::kWhileOpen);
    } catch (const FileInUseError& error) {
      throw VehicleInUseError(slot_, error.File());
    }
  }
  return log_;
}

VehicleSheet Vehicle::Sheet() const {
  if (!sheet_.IsOpen()) return VehicleSheet();
  return VehicleSheet(sheet_.Read(1));
}

}  // namespace odovant
