#pragma once

#include <iosfwd>
#include <optional>

#include "commands/dates.h"

namespace odovant {

// `odovant remind VEHICLE [--every-months N | --no-months] [--show]`.
struct RemindRequest {
  int slot = 0;
  std::optional<int> everyMonths;
  bool noMonths = false;
  bool show = false;
};
int RunRemind(const RemindRequest& request, std::ostream& out, std::ostream& err);

// `odovant odometer VEHICLE MILES [--date YYYY-MM-DD]`: a reading is refused
// (status 1, nothing written) when it is below the last service mileage or
// the last reading, dated before the last reading, or dated after today.
struct OdometerRequest {
  int slot = 0;
  float miles = 0;
  CalendarDate date;
  CalendarDate today;
};
int RunOdometer(const OdometerRequest& request, std::ostream& out, std::ostream& err);

}  // namespace odovant
