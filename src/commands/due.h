#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/dates.h"
#include "data/next_service.h"

namespace odovant {

// What `odovant due` is asked.
struct DueRequest {
  std::vector<int> slots;  // those named; none: every vehicle with records, a sheet or reminders
  std::vector<std::pair<int, float>> mileage;  // --mileage VEHICLE=MILES
  float within = 0;                            // miles
  int days = 0;
  std::string ics;  // the calendar file; empty: none
  bool quiet = false;
  bool json = false;
  CalendarDate today;
  int currentYear = 0;
  std::size_t width = 0;  // the terminal's columns; 0: no limit
};

enum class DueState { kNotDue, kDue, kOverdue };

// One vehicle's reminders, worked out.
struct VehicleDue {
  int slot = 0;
  std::string name;  // UTF-8
  std::string label;
  long long count = 0;
  // The last record (the one with the highest number), when there is one.
  std::optional<float> lastMileage;
  float interval = 0;
  NextService next;
  std::string mileageProblem;    // why there is no next mileage ("" when there is)
  std::optional<float> mileage;  // where the vehicle stands
  std::optional<DueState> mileageState;
  std::optional<int> months;
  std::optional<CalendarDate> lastServiceDate;
  long long lastServiceDateRecord = 0;
  std::optional<CalendarDate> nextDate;
  std::string dateProblem;
  std::optional<DueState> dateState;
  std::optional<float> milesPerDay;
  std::optional<CalendarDate> estimate;  // when the next mileage is reached at the vehicle's pace
  std::string first;                     // "mileage", "date", "both" or "" (cannot be told)
  DueState state = DueState::kNotDue;
  std::vector<std::string> notes;  // what the figures leave out, one line each
  std::string error;               // the vehicle's files could not be read
};

// The most recent records read for the pace estimate (and for a service
// date that reads, when the last ones do not): the rest of a log is never
// read.
inline constexpr long long kPaceRecords = 512;

// Works out the reminders of the vehicles asked for; a reading refused
// (--mileage below the last service or reading) raises UsageError-like
// DueRefusal.
struct DueRefusal {
  std::string message;
};
std::vector<VehicleDue> EvaluateDue(const DueRequest& request, std::vector<std::string>& problems,
                                    bool& failed);

// A mileage in whole miles with thousands commas, rounded as the screens
// round it ("48,000").
std::string MileageFigure(float value);

// Runs `odovant due`: status 0 nothing due, 3 something due or overdue, 1 a
// file could not be read (or a reading was refused).
int RunDue(const DueRequest& request, std::ostream& out, std::ostream& err);

}  // namespace odovant
