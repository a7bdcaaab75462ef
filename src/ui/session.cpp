/*
 * Closes the run's record files and printer together, and refreshes the shared vehicle name from
 * its record.
 */
#include "ui/session.h"

namespace odovant {

void Session::CloseAll() {
  settingsFile.Close();
  namesFile.Close();
  logFile.Close();
  sheetFile.Close();
  con.Print().Close();
}

const std::string& Session::ReadVehicleName(int slot) {
  vehicleName = VehicleName::Decode(namesFile.Read(slot));
  return vehicleName;
}

}  // namespace odovant
