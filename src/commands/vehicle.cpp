#include "commands/vehicle.h"

#include <sys/stat.h>

#include "base/file_name.h"
#include "commands/field_text.h"

namespace odovant {

bool DataFileExists(const std::string& name) {
  struct stat info {};
  return ::stat(ResolveFileName(name).c_str(), &info) == 0;
}

Vehicle OpenVehicle(int slot) {
  Vehicle vehicle;
  vehicle.slot_ = slot;
  vehicle.storedName_ = std::string(VehicleName::kLength, '\0');
  // A file that exists is opened; one that does not is left uncreated. (A
  // file removed between the look and the open is created empty, as the
  // screens would.)
  if (DataFileExists(kNamesFileName)) {
    RecordFile names;
    names.Open(kNamesFileName, VehicleName::kLength);
    vehicle.storedName_ = VehicleName::Decode(names.Read(slot));
  }
  if (DataFileExists(LogFileName(slot))) {
    vehicle.log_.Open(LogFileName(slot), MaintenanceRecord::kLength);
  }
  if (DataFileExists(SheetFileName(slot))) {
    vehicle.sheet_.Open(SheetFileName(slot), VehicleSheet::kLength);
  }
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
  if (!log_.IsOpen()) log_.Open(LogFileName(slot_), MaintenanceRecord::kLength);
  return log_;
}

VehicleSheet Vehicle::Sheet() const {
  if (!sheet_.IsOpen()) return VehicleSheet();
  return VehicleSheet(sheet_.Read(1));
}

}  // namespace odovant
