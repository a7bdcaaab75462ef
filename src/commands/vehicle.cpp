/*
 * Opens a vehicle's name, log and sheet for a command, and keeps output from landing on a data
 * file. OpenVehicle fills a Vehicle and leaves the log or sheet closed where there is none; Count
 * and Sheet test for that and answer with empty values. LogForAppending is the step that opens a
 * missing log later. RefuseDataFileAsOutput works from a path alone, so it has to be called before
 * the output is opened.
 */
#include "commands/vehicle.h"

#include <sys/stat.h>

#include <cctype>
#include <string_view>
#include <vector>

#include "base/file_error.h"
#include "base/file_name.h"
#include "commands/field_text.h"
#include "data/reminders.h"
#include "data/vehicle_files.h"

namespace odovant {

bool DataFileExists(const std::string& name) {
  struct stat info {};
  return ::stat(ResolveFileName(name).c_str(), &info) == 0;
}

namespace {

// Gives 14 names: four shared files, and a log and a sheet for each of the five slots.
std::vector<std::string> DataFileNames() {
  std::vector<std::string> names = {kSettingsFileName, kNamesFileName, kPrinterFileName,
                                    kRemindersFileName};
  for (int slot = 1; slot <= 5; ++slot) {
    names.push_back(LogFileName(slot));
    names.push_back(SheetFileName(slot));
  }
  return names;
}

// Device and inode together identify a file, so a link or another spelling of the path is still
// recognised.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The cast keeps bytes above 127 from reaching tolower as negative values, for which its
    // behaviour is undefined.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

void RefuseDataFileAsOutput(const std::string& path) {
  if (path == "-" || path == "/dev/stdout") return;
  const auto refuse = [&](const std::string& name) {
    throw FileError(path, FileOp::kOpen,
                    "it is the data file " + name + "; choose another name for the output");
  };
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0) {
    // A device or a pipe holds no data that writing could replace, so only regular files are
    // compared.
    if (!S_ISREG(target.st_mode)) return;
    for (const std::string& name : DataFileNames()) {
      struct stat data {};
      if (::stat(ResolveFileName(name).c_str(), &data) == 0 && SameFile(target, data)) {
        refuse(name);
      }
    }
    return;
  }
  // A new file in the data directory under a data file's name.
  const std::size_t slash = path.rfind('/');
  // "out/x.csv" splits into "out" and "x.csv"; a bare name belongs to ".", and "/x.csv" to the
  // root, where cutting at the slash would leave an empty directory.
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat there {};
  struct stat here {};
  if (::stat(directory.c_str(), &there) != 0 || ::stat(".", &here) != 0 || !SameFile(there, here)) {
    return;
  }
  // The target does not exist yet and has no inode to compare, so its name decides. Case is
  // ignored because data files are also found without regard to case.
  for (const std::string& name : DataFileNames()) {
    if (SameIgnoringCase(base, name)) refuse(name);
  }
}

Vehicle OpenVehicle(int slot, VehicleUse use) {
  Vehicle vehicle;
  vehicle.slot_ = slot;
  // Stands when there is no names file, so the stored name has its full length either way.
  vehicle.storedName_ = std::string(VehicleName::kLength, '\0');
  // A file that exists is opened; one that does not is left uncreated.
  if (DataFileExists(kNamesFileName)) {
    RecordFile names;
    names.Open(kNamesFileName, VehicleName::kLength);
    // The slot number is also the record number in the names file.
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
      // Takes the lock for as long as the file is open, whatever use the vehicle was opened with.
      // A refusal is rethrown with the slot, so that the message can name the vehicle.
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
