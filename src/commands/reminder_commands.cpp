/*
 * Carries out two commands on the reminders kept beside a vehicle's log: one sets, clears or shows
 * the months between services, the other notes an odometer reading. Both open the vehicle first,
 * and changes go through a callback given to UpdateReminders. Results go to out; refusals and the
 * reminders' own problems go to err. A refused reading returns 1 and a completed command 0.
 */
#include "commands/reminder_commands.h"

#include <ostream>
#include <string>

#include "base/format.h"
#include "commands/due.h"
#include "commands/numbers.h"
#include "commands/vehicle.h"
#include "data/reminders.h"

namespace odovant {
namespace {

std::string Miles(float value) {
  return MileageFigure(value);
}

void Show(const Vehicle& vehicle, const Reminders& reminders, std::ostream& out) {
  const int slot = vehicle.Slot();
  std::string label = vehicle.Label();
  // Capitalises the label to open the line; this needs a label that is not empty.
  label[0] = 'V';
  out << label << ":\n";
  const float interval = vehicle.Sheet().ServiceInterval();
  out << "  Maintenance interval: "
      << (interval == 0 ? std::string("none set (the sheet's item 10)")
                        : Miles(interval) + " miles (from the sheet)")
      << "\n";
  const std::optional<int> months = reminders.Months(slot);
  out << "  Months between services: "
      << (months ? std::to_string(*months) : std::string("none set")) << "\n";
  const std::vector<OdometerReading> readings = reminders.Readings(slot);
  if (readings.empty()) {
    out << "  Odometer readings: none\n";
  } else {
    out << "  Odometer readings:\n";
    for (const OdometerReading& reading : readings) {
      out << "    " << ReadingDateText(reading.date) << "  " << Miles(reading.miles) << "\n";
    }
  }
}

}  // namespace

int RunRemind(const RemindRequest& request, std::ostream& out, std::ostream& err) {
  const Vehicle vehicle = OpenVehicle(request.slot, VehicleUse::kAlongside);
  Reminders reminders;
  if (request.everyMonths || request.noMonths) {
    // With noMonths alone this is empty, and passing it on clears the setting. If both are given,
    // everyMonths wins, here and in the message below.
    const std::optional<int> months = request.everyMonths;
    reminders = UpdateReminders([&](Reminders& file) { file.SetMonths(request.slot, months); });
  } else {
    reminders = Reminders::Read();
  }
  for (const std::string& problem : reminders.Problems()) err << problem << "\n";
  // A request that changes nothing is shown as well, so the last branch is reached only after
  // clearing.
  if (request.show || (!request.everyMonths && !request.noMonths)) {
    Show(vehicle, reminders, out);
  } else if (request.everyMonths) {
    out << "A service of " << vehicle.Label() << " falls due every " << *request.everyMonths
        << (*request.everyMonths == 1 ? " month" : " months") << " after the last.\n";
  } else {
    out << vehicle.Label() << " has no months between services now.\n";
  }
  out.flush();
  return 0;
}

int RunOdometer(const OdometerRequest& request, std::ostream& out, std::ostream& err) {
  const Vehicle vehicle = OpenVehicle(request.slot, VehicleUse::kAlongside);
  const long long count = vehicle.Count();
  const std::string label = vehicle.Label();
  if (DayNumber(request.date) > DayNumber(request.today)) {
    err << "odovant odometer: the reading is dated " << IsoDate(request.date) << ", after today ("
        << IsoDate(request.today) << "): give the date it was read (--date YYYY-MM-DD)\n";
    return 1;
  }
  // The newest record's number equals the count, so an empty log has nothing to compare with. A
  // mileage equal to the last service's passes.
  if (count > 0) {
    const float last = MaintenanceRecord(vehicle.Log().Read(count)).Mileage();
    if (request.miles < last) {
      err << "odovant odometer: " << PlainDecimal(request.miles)
          << " is below the last service mileage, " << PlainDecimal(last) << " in record " << count
          << ", of " << label << "; nothing was noted. Check the odometer and type the reading "
          << "again.\n";
      return 1;
    }
  }
  const ReadingDate date{request.date.year, request.date.month, request.date.day};
  std::string refusal;
  std::vector<std::string> problems;
  // The checks run inside the update, on the same reminders the reading is added to. A return
  // leaves only the callback, skipping AddReading; the filled refusal then tells the code after it
  // to return 1.
  UpdateReminders([&](Reminders& file) {
    problems = file.Problems();
    // The reading must fit every stored one, and equal values pass. With 12000 miles stored for 1
    // March, 11990 is refused on mileage and 12100 dated 28 February on its date, while 12000 on 1
    // March is added.
    for (const OdometerReading& reading : file.Readings(request.slot)) {
      if (request.miles < reading.miles) {
        refusal = PlainDecimal(request.miles) + " is below the last odometer reading, " +
                  PlainDecimal(reading.miles) + " on " + ReadingDateText(reading.date) + ", of " +
                  label + "; nothing was noted. Check the odometer and type the reading again.";
        return;
      }
      if (date < reading.date) {
        refusal = "the reading is dated " + IsoDate(request.date) +
                  ", before the last odometer reading of " + label + ", on " +
                  ReadingDateText(reading.date) + "; nothing was noted.";
        return;
      }
    }
    file.AddReading(request.slot, {date, request.miles});
  });
  // Told even when the reading is refused, and ahead of the refusal.
  for (const std::string& problem : problems) err << problem << "\n";
  if (!refusal.empty()) {
    err << "odovant odometer: " << refusal << "\n";
    return 1;
  }
  out << "Noted: " << label << " at " << Miles(request.miles) << " miles on "
      << IsoDate(request.date) << ".\n";
  out.flush();
  return 0;
}

}  // namespace odovant
