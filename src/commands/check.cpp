/*
 * Streams each chosen vehicle's log, oldest record first, through plausibility rules that report
 * findings by callback. Each finding becomes one line on out and adds to a count. The counts and
 * any file error end in a single exit status, and a FileError in one vehicle does not stop the
 * next.
 */
#include "commands/check.h"

#include <ostream>
#include <string>

#include "base/file_error.h"
#include "commands/plausibility.h"
#include "commands/vehicle.h"
#include "data/record_stream.h"

namespace odovant {
namespace {

// The findings of one vehicle's log; how many.
long long CheckVehicle(const Vehicle& vehicle, std::optional<float> maxGap, std::ostream& out) {
  if (!vehicle.HasLog()) return 0;
  const RecordFile& log = vehicle.Log();
  const std::string& file = log.Name();
  long long found = 0;
  // The callbacks hold found, file and log by reference, so those are declared before the rules.
  PlausibilityRules rules(
      ContextOf(vehicle.Sheet(), maxGap),
      [&](long long number, std::string_view field, const std::string& what) {
        ++found;
        out << file << ":RECORD " << number << ": ";
        if (!field.empty()) out << field << ": ";
        out << what << '\n';
      },
      [](long long number) { return "record " + std::to_string(number); },
      [&](long long number) { return MaintenanceRecord(log.Read(number)); });
  RecordStream stream(log, vehicle.Count(), RecordStream::Order::kOldestFirst,
                      RecordStream::kLongRunLength);
  while (stream.Next()) rules.Add(stream.Record(), stream.Number(), stream.Number());
  rules.Finish();
  return found;
}

}  // namespace

int RunCheck(const std::vector<int>& slots, std::optional<float> maxGap, std::ostream& out,
             std::ostream& err, std::string_view prefix) {
  std::vector<int> which = slots;
  if (which.empty()) which = {1, 2, 3, 4, 5};
  long long found = 0;
  bool failed = false;
  for (const int slot : which) {
    try {
      // Read beside a run that has the vehicle open, as list reads.
      const Vehicle vehicle = OpenVehicle(slot, VehicleUse::kAlongside);
      // If a read throws midway, findings already printed go uncounted, but failed still makes the
      // status 1.
      found += CheckVehicle(vehicle, maxGap, out);
    } catch (const FileError& error) {
      // Findings written so far come out ahead of the error message.
      out.flush();
      err << prefix << error.what() << '\n';
      failed = true;
    }
  }
  out.flush();
  return found > 0 || failed ? 1 : 0;
}

}  // namespace odovant
