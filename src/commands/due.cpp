/*
 * Works out for each vehicle whether its next service is due by mileage or by date, and reports it
 * as a table, as JSON or as a calendar file. RunDue calls EvaluateDue, which opens the vehicles
 * one by one and has Evaluate fill a VehicleDue; the writers then only read those. Two fields
 * steer the writers: an empty mileageProblem means that the next mileage holds a value, and a
 * filled error means that little else of the vehicle can be relied on. A file that cannot be read
 * costs one vehicle or the reminders and the run goes on, while a DueRefusal ends it before any
 * output.
 */
#include "commands/due.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "base/cp437.h"
#include "base/file_error.h"
#include "base/format.h"
#include "commands/ics.h"
#include "commands/json.h"
#include "commands/numbers.h"
#include "commands/output.h"
#include "commands/vehicle.h"
#include "data/record_stream.h"
#include "data/reminders.h"

namespace odovant {
namespace {

// An estimate further off than this is no estimate.
constexpr long long kFarthestEstimateDays = 100LL * 366;

std::string Miles(float value) {
  return MileageFigure(value);
}

CalendarDate FromReading(const ReadingDate& date) {
  return {date.year, date.month, date.day};
}

// A stored text as UTF-8, without its padding or never-written bytes.
std::string PlainText(std::string stored) {
  // Zero bytes become blanks first, so that the two trims below remove them at the ends as well.
  std::replace(stored.begin(), stored.end(), '\0', ' ');
  // For a text of blanks alone the search gives npos, and npos + 1 is 0, so the whole text is
  // erased.
  stored.erase(stored.find_last_not_of(' ') + 1);
  stored.erase(0, stored.find_first_not_of(' '));
  return Cp437ToUtf8(stored);
}

const char* StateName(DueState state) {
  switch (state) {
    case DueState::kNotDue:
      return "not due";
    case DueState::kDue:
      return "due";
    case DueState::kOverdue:
      return "overdue";
  }
  return "";
}

// The JSON output says "ok" where the table says "not due"; the other two words are shared.
const char* StateWord(DueState state) {
  return state == DueState::kNotDue ? "ok" : StateName(state);
}

// One odometer figure on one day, the day counted as DayNumber does.
struct Point {
  long long day;
  float miles;
};

// Miles a day over the points: the least-squares slope, so one odd
// reading moves it little. Nothing without two points on different days or
// for a pace that is not positive.
std::optional<float> Pace(const std::vector<Point>& points) {
  if (points.size() < 2) return std::nullopt;
  // Days and miles are taken from the first point on, because a float has about seven digits and
  // the squares of full day numbers and mileages would lose the differences that matter.
  const long long firstDay = points.front().day;
  const float firstMiles = points.front().miles;
  float n = 0, sumX = 0, sumY = 0;
  for (const Point& p : points) {
    n += 1;
    sumX += static_cast<float>(p.day - firstDay);
    sumY += p.miles - firstMiles;
  }
  const float meanX = sumX / n, meanY = sumY / n;
  float sxx = 0, sxy = 0;
  for (const Point& p : points) {
    const float x = static_cast<float>(p.day - firstDay) - meanX;
    const float y = p.miles - firstMiles - meanY;
    sxx += x * x;
    sxy += x * y;
  }
  // Zero when all points lie on one day. Written as a negation, the test also turns away a NaN, as
  // does the one on the pace below.
  if (!(sxx > 0)) return std::nullopt;
  // Points of 0, 300 and 600 miles on days 0, 10 and 20 give sxx 200 and sxy 6000, a pace of 30
  // miles a day.
  const float pace = sxy / sxx;
  if (!(pace > 0) || !std::isfinite(pace)) return std::nullopt;
  return pace;
}

// The order matters: a figure that is past has also been reached, and must come out as overdue.
std::optional<DueState> StateOf(bool past, bool reached) {
  if (past) return DueState::kOverdue;
  if (reached) return DueState::kDue;
  return DueState::kNotDue;
}

// Fills v, whose slot must be set already. The steps build on one another: records and readings
// give the points and the present mileage, these give the two states, and the estimate and the
// choice of what comes first need both states.
void Evaluate(VehicleDue& v, const Vehicle& vehicle, const Reminders& reminders,
              const DueRequest& request, std::optional<float> givenMileage) {
  v.count = vehicle.Count();
  v.interval = vehicle.Sheet().ServiceInterval();
  v.months = reminders.Months(v.slot);
  const std::vector<OdometerReading> readings = reminders.Readings(v.slot);
  const long long today = DayNumber(request.today);

  std::vector<Point> points;
  long long skippedDates = 0;
  long long firstSkipped = 0;
  std::string firstSkippedText;
  if (v.count > 0) {
    // The last record, then (for the pace and the last date that reads)
    // the most recent records and no more.
    const MaintenanceRecord last(vehicle.Log().Read(v.count));
    v.lastMileage = last.Mileage();
    const auto& raw = last.Raw();
    // A record of zero bytes alone still takes part with mileage 0; the note tells the user why
    // the figures look odd.
    if (std::all_of(raw.begin(), raw.end(), [](std::uint8_t b) { return b == 0; })) {
      v.notes.push_back("record " + std::to_string(v.count) +
                        " was never written: its mileage counts as 0, as on the history screen");
    }
    RecordStream records(vehicle.Log(), v.count, RecordStream::Order::kNewestFirst,
                         std::min(v.count, kPaceRecords));
    // The loop goes on after the first date that reads, since the pace wants the older records
    // too.
    for (long long seen = 0; seen < kPaceRecords && records.Next(); ++seen) {
      const MaintenanceRecord& record = records.Record();
      const auto date =
          ReadServiceDate(record.View(MaintenanceRecord::kServiceDate), request.currentYear);
      if (date) {
        points.push_back({DayNumber(*date), record.Mileage()});
        // Records come newest first, so this keeps the date of the highest-numbered record that
        // has one, even if an older record holds a later date.
        if (!v.lastServiceDate) {
          v.lastServiceDate = date;
          v.lastServiceDateRecord = records.Number();
        }
      } else if (!v.lastServiceDate) {
        // Counts only unreadable dates in records newer than the one used, and keeps the number
        // and text of the newest for the note below.
        if (skippedDates++ == 0) {
          firstSkipped = records.Number();
          firstSkippedText = record.ServiceDate();
        }
      }
    }
  }
  for (const OdometerReading& reading : readings) {
    points.push_back({DayNumber(FromReading(reading.date)), reading.miles});
  }
  // Pace measures from the first point and the estimate starts at the last, so the order is
  // needed; on one day the higher figure comes last.
  std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) {
    return a.day != b.day ? a.day < b.day : a.miles < b.miles;
  });

  // Where the vehicle stands.
  std::optional<float> standing = v.lastMileage;
  // The vehicle stands at the highest figure known. A reading below the last service mileage does
  // not pull it back.
  for (const OdometerReading& reading : readings) {
    if (!standing || reading.miles > *standing) standing = reading.miles;
  }
  // A given mileage can only raise the figure here; EvaluateDue turns down one that is too low
  // after this function returns.
  if (givenMileage) standing = standing ? std::max(*standing, *givenMileage) : *givenMileage;
  v.mileage = standing;

  // The next mileage: the history viewer's figure, from the last record.
  if (v.count == 0) {
    v.mileageProblem = "no records";
  } else {
    // lastMileage is set, since there is at least one record. An outcome other than kFound must
    // set mileageProblem, because the code below and both writers read next.mileage when it is
    // empty.
    v.next = FindNextService(*v.lastMileage, v.interval);
    switch (v.next.outcome) {
      case NextServiceOutcome::kFound:
        break;
      case NextServiceOutcome::kNoInterval:
        v.mileageProblem = "no interval set";
        break;
      case NextServiceOutcome::kNegativeInterval:
        v.mileageProblem = "cannot be computed";
        v.notes.push_back(
            "the next service mileage cannot be computed: the maintenance "
            "interval (" +
            Miles(v.interval) + ") is negative");
        break;
      case NextServiceOutcome::kNotANumber:
        v.mileageProblem = "cannot be computed";
        // This outcome has two causes, told apart by the interval: either it is NaN itself, or the
        // sum has grown too large.
        v.notes.push_back(std::isnan(v.interval)
                              ? "the next service mileage cannot be computed: the maintenance "
                                "interval is not a number"
                              : "the next service mileage cannot be computed: it is beyond the "
                                "largest number a record holds");
        break;
      case NextServiceOutcome::kIntervalTooSmall:
        v.mileageProblem = "cannot be computed";
        // Floats near 100,000 lie 1/128 apart, so adding an interval of 0.001 gives 100,000 again
        // and the next service would never move on.
        v.notes.push_back(
            "the next service mileage cannot be computed: the maintenance "
            "interval (" +
            PlainDecimal(v.interval) + ") is too small to change a mileage of " +
            Miles(*v.lastMileage) + " in single precision");
        break;
    }
  }
  const bool hasNext = v.mileageProblem.empty();
  if (hasNext) {
    const float due = *v.next.mileage;
    // With a service due at 53,000 and a margin of 500, the state is due from 52,500 up to and
    // including 53,000, and overdue above that.
    v.mileageState = StateOf(*standing > due, *standing >= due - request.within);
  }

  // The next date: the last service's date plus the months.
  if (v.months) {
    if (v.count == 0) {
      v.dateProblem = "no records";
    } else if (!v.lastServiceDate) {
      // Unlike a missing record, this is also explained in a note, since the user can correct the
      // dates.
      v.dateProblem = "no service date";
      v.notes.push_back(
          "no service date reads in " +
          (v.count == 1
               ? std::string("the one record")
               : "the last " + std::to_string(std::min(v.count, kPaceRecords)) + " records") +
          ", so the months cannot be counted");
    } else {
      // Nothing comes back when the months lead past the year 9999.
      v.nextDate = AddMonths(*v.lastServiceDate, *v.months);
      if (!v.nextDate) {
        v.dateProblem = "cannot be computed";
      } else {
        const long long next = DayNumber(*v.nextDate);
        // The day itself still counts as due; overdue starts the day after. With 14 days of
        // margin, due starts 14 days before.
        v.dateState = StateOf(today > next, today >= next - request.days);
      }
      if (skippedDates > 0) {
        std::string note = "record " + std::to_string(firstSkipped) + "'s service date '" +
                           PlainText(firstSkippedText) + "' does not read";
        // If records 12 and 11 do not read and 10 does, the note names record 12, "1 more after
        // record 10", and record 10 as the one counted from.
        if (skippedDates > 1) {
          note += " (nor those of " + std::to_string(skippedDates - 1) + " more after record " +
                  std::to_string(v.lastServiceDateRecord) + ")";
        }
        note += "; the months are counted from record " + std::to_string(v.lastServiceDateRecord) +
                " (" + IsoDate(*v.lastServiceDate) + ")";
        v.notes.push_back(note);
      }
    }
  }

  // When the next mileage is reached, at the vehicle's own pace.
  v.milesPerDay = Pace(points);
  if (hasNext && v.milesPerDay && v.mileageState == DueState::kNotDue) {
    // There is a last point, because Pace gives nothing for fewer than two.
    Point from = points.back();
    // A given mileage is the odometer of today, so the count starts today and not at the last
    // dated point.
    if (givenMileage) from = {today, *standing};
    // The last dated point can be lower than the present mileage, for instance when the newest
    // record has no readable date; the higher figure is used.
    const float remaining = *v.next.mileage - std::max(from.miles, *standing);
    // Rounded up to the day on which the mileage is reached: 900 miles at 40 a day is 22.5, so 23
    // days.
    const float days = std::ceil(remaining / *v.milesPerDay);
    // Checked while still a float, since converting a value too large for long long is undefined.
    if (days >= 0 && days <= static_cast<float>(kFarthestEstimateDays)) {
      const long long day = from.day + static_cast<long long>(days);
      // The bound is the first day after the year 9999, which keeps the year at four digits.
      if (day >= 0 && day < DayNumber({10000, 1, 1})) v.estimate = DateOfDay(day);
    }
  }

  // Which comes first.
  if (v.mileageState && v.dateState) {
    // The margin in miles counts as reached here, but the margin in days does not: a date that is
    // merely near is still compared with the estimate below.
    const bool mileageReached = *v.mileageState != DueState::kNotDue;
    const bool dateReached = today >= DayNumber(*v.nextDate);
    if (mileageReached && dateReached) {
      // With both reached, a date before today came first; a date that is today counts as a tie.
      v.first = DayNumber(*v.nextDate) < today ? "date" : "both";
    } else if (mileageReached) {
      v.first = "mileage";
    } else if (dateReached) {
      // Neither is reached from here on, so the estimate decides. Without one, first stays empty
      // and the table shows "-".
      v.first = "date";
    } else if (v.estimate) {
      const long long a = DayNumber(*v.estimate), b = DayNumber(*v.nextDate);
      v.first = a < b ? "mileage" : a > b ? "date" : "both";
    }
  } else if (v.mileageState) {
    v.first = "mileage";
  } else if (v.dateState) {
    v.first = "date";
  }
  // The larger state is the worse one, which relies on DueState being declared from not due to
  // overdue; RunDue relies on it too. A side without a state counts as not due.
  v.state =
      std::max(v.mileageState.value_or(DueState::kNotDue), v.dateState.value_or(DueState::kNotDue));
}

// Characters in a UTF-8 text: every code page 437 glyph takes one column.
std::size_t Columns(const std::string& utf8) {
  std::size_t n = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted, so a two-byte letter adds
  // 1.
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Width must be at least 1, as width - 1 is unsigned. "Pickup" cut to 4 becomes "Pic" and the
// ellipsis; the loop stops only where a character starts, so none is split.
std::string Cut(const std::string& utf8, std::size_t width) {
  if (Columns(utf8) <= width) return utf8;
  std::string out;
  std::size_t used = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const bool starts = (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
    if (starts && ++used > width - 1) break;
    out += utf8[i];
  }
  return out + "\u2026";
}

// One line a vehicle: what tells whether a service is due first, the
// estimate last. In a narrow terminal the names give way first, then the
// columns from the right.
void WriteText(const std::vector<VehicleDue>& vehicles, std::size_t width, std::ostream& out) {
  using Row = std::vector<std::string>;
  std::vector<Row> rows = {
      {"#", "Name", "Status", "Mileage", "Next at", "By date", "First", "Estimate"}};
  for (const VehicleDue& v : vehicles) {
    if (!v.error.empty()) {
      // This row has three cells, not eight, so the loops below go by the size of the row.
      rows.push_back({std::to_string(v.slot), v.name, "cannot be read"});
      continue;
    }
    rows.push_back(
        {std::to_string(v.slot), v.name, StateName(v.state), v.mileage ? Miles(*v.mileage) : "-",
         v.mileageProblem.empty() ? Miles(*v.next.mileage) : v.mileageProblem,
         v.nextDate  ? IsoDate(*v.nextDate)
         : !v.months ? "-"
                     : v.dateProblem,
         v.first.empty() ? "-" : v.first, v.estimate ? "about " + IsoDate(*v.estimate) : "-"});
  }
  constexpr std::size_t kGap = 2;
  // The heading is a row like the others, so no column starts out narrower than its title.
  std::vector<std::size_t> widths(rows[0].size(), 0);
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Columns(row[i]));
  }
  const auto total = [&] {
    std::size_t sum = 0;
    for (const std::size_t w : widths) sum += w + kGap;
    return sum - kGap;
  };
  // A width of 0 means no limit.
  if (width > 0 && total() > width) {
    // Names down to 12 columns, then the columns from the right, then the
    // names as far as their head; a name takes what room is left.
    const std::size_t name = widths[1];
    const std::size_t least = Columns(rows[0][1]);
    // Say the columns need 1, 20, 7, 7, 7, 10, 7 and 16, which is 89 with the gaps, and there are
    // 80. Names at 12 give 81, so the estimate goes and 63 remain; the names then get their full
    // 20 back.
    widths[1] = std::min(name, std::max<std::size_t>(least, 12));
    while (widths.size() > 3 && total() > width) widths.pop_back();
    const std::size_t others = total() - widths[1];
    // The test keeps the unsigned difference from wrapping. The heading is part of the name
    // column, so least is not above name, as clamp requires.
    widths[1] = std::clamp(width > others ? width - others : 0, least, name);
  }
  for (Row& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i) {
      const std::string cell = Cut(row[i], widths[i]);
      // Padding counts columns and not bytes, or names with accented letters would shift the rest
      // of the line.
      const std::string pad(widths[i] - Columns(cell), ' ');
      if (i > 0) line += std::string(kGap, ' ');
      // The mileage to the right, the rest to the left.
      line += i == 3 ? pad + cell : cell + pad;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << '\n';
  }
}

void AppendDate(const std::optional<CalendarDate>& date, std::string& out) {
  if (!date) {
    out += "null";
    return;
  }
  out += '"';
  out += IsoDate(*date);
  out += '"';
}

void AppendNumber(const std::optional<float>& value, std::string& out) {
  // JSON has no way to write NaN or infinity, so both become null like a missing value.
  if (value && std::isfinite(*value)) {
    AppendPlainNumber(*value, out);
  } else {
    out += "null";
  }
}

// An empty text stands for "none" in VehicleDue, and null says that in the JSON.
void AppendText(const std::string& text, std::string& out) {
  if (text.empty()) {
    out += "null";
  } else {
    AppendJsonString(text, out);
  }
}

void AppendState(const std::optional<DueState>& state, std::string& out) {
  if (!state) {
    out += "null";
  } else {
    AppendJsonString(StateWord(*state), out);
  }
}

void WriteJson(const std::vector<VehicleDue>& vehicles, const DueRequest& request, DueState overall,
               std::ostream& out) {
  std::string text = "{\"format\": \"odovant-due\", \"version\": 1, \"today\": ";
  AppendDate(request.today, text);
  text += ", \"within\": ";
  AppendPlainNumber(request.within, text);
  text += ", \"days\": " + std::to_string(request.days) + ", \"status\": ";
  AppendJsonString(StateWord(overall), text);
  text += ", \"vehicles\": [";
  bool firstVehicle = true;
  for (const VehicleDue& v : vehicles) {
    text += firstVehicle ? "\n  " : ",\n  ";
    firstVehicle = false;
    text += "{\"number\": " + std::to_string(v.slot) + ", \"name\": ";
    AppendJsonString(v.name, text);
    // An unreadable vehicle has just number, name and error; a reader of the JSON must look for
    // "error" before the other keys.
    if (!v.error.empty()) {
      text += ", \"error\": ";
      AppendJsonString(v.error, text);
      text += "}";
      continue;
    }
    text += ", \"status\": ";
    AppendJsonString(StateWord(v.state), text);
    text += ", \"records\": " + std::to_string(v.count) + ", \"lastMileage\": ";
    AppendNumber(v.lastMileage, text);
    text += ", \"mileage\": ";
    AppendNumber(v.mileage, text);
    text += ", \"interval\": ";
    AppendNumber(v.interval, text);
    text += ", \"nextMileage\": ";
    AppendNumber(v.mileageProblem.empty() ? v.next.mileage : std::nullopt, text);
    text += ", \"nextMileageText\": ";
    AppendText(v.mileageProblem.empty() ? Miles(*v.next.mileage) : "", text);
    text += ", \"mileageProblem\": ";
    AppendText(v.mileageProblem, text);
    text += ", \"mileageStatus\": ";
    AppendState(v.mileageState, text);
    text += ", \"months\": ";
    text += v.months ? std::to_string(*v.months) : "null";
    text += ", \"lastServiceDate\": ";
    AppendDate(v.lastServiceDate, text);
    text += ", \"nextDate\": ";
    AppendDate(v.nextDate, text);
    text += ", \"dateProblem\": ";
    AppendText(v.months ? v.dateProblem : "", text);
    text += ", \"dateStatus\": ";
    AppendState(v.dateState, text);
    text += ", \"milesPerDay\": ";
    AppendNumber(v.milesPerDay, text);
    text += ", \"estimate\": ";
    AppendDate(v.estimate, text);
    text += ", \"first\": ";
    AppendText(v.first, text);
    text += ", \"notes\": [";
    for (std::size_t i = 0; i < v.notes.size(); ++i) {
      if (i > 0) text += ", ";
      AppendJsonString(v.notes[i], text);
    }
    text += "]}";
  }
  text += vehicles.empty() ? "]}\n" : "\n]}\n";
  out << text;
}

}  // namespace

std::string MileageFigure(float value) {
  // The history viewer's "###,###", as wide as the figure needs (the
  // screen marks a figure of a million or more with "%").
  std::string text = FormatNumber("###,###,###,###,###", value);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// Adds to problems and can set failed but does not clear it, so the caller starts it at false. A
// DueRefusal leaves the loop at once, and the vehicles evaluated so far are dropped.
std::vector<VehicleDue> EvaluateDue(const DueRequest& request, std::vector<std::string>& problems,
                                    bool& failed) {
  Reminders reminders;
  try {
    // When this throws, reminders stays as constructed, and the loop goes on with that.
    reminders = Reminders::Read();
  } catch (const FileError& error) {
    // The legacy files still give the mileages.
    problems.emplace_back(std::string("odovant due: ") + error.what());
    failed = true;
  }
  for (const std::string& problem : reminders.Problems()) problems.push_back(problem);

  std::vector<int> slots = request.slots;
  const bool all = slots.empty();
  if (all) slots = {1, 2, 3, 4, 5};
  std::vector<VehicleDue> vehicles;
  for (const int slot : slots) {
    VehicleDue v;
    v.slot = slot;
    std::optional<float> given;
    for (const auto& [which, miles] : request.mileage) {
      // There is no break: if a vehicle is given twice, the last mileage counts.
      if (which == slot) given = miles;
    }
    try {
      const Vehicle vehicle = OpenVehicle(slot, VehicleUse::kAlongside);
      v.name = vehicle.Name();
      v.label = vehicle.Label();
      // When no vehicle was asked for by number, one without records, sheet file, months, readings
      // or a given mileage is left out. One asked for is listed even when empty.
      if (all && vehicle.Count() == 0 && !DataFileExists(SheetFileName(slot)) &&
          !reminders.Months(slot) && reminders.Readings(slot).empty() && !given) {
        continue;
      }
      Evaluate(v, vehicle, reminders, request, given);
      // This has to follow Evaluate, which sets lastMileage. A mileage equal to the last one
      // passes, since the car may not have moved.
      if (given) {
        const float last = v.lastMileage.value_or(0);
        float lastReading = 0;
        for (const OdometerReading& r : reminders.Readings(slot)) {
          lastReading = std::max(lastReading, r.miles);
        }
        if (*given < last) {
          throw DueRefusal{"--mileage " + std::to_string(slot) + "=" + PlainDecimal(*given) +
                           " is below the last service mileage, " + PlainDecimal(last) + ", of " +
                           v.label + ": give the odometer as it reads now"};
        }
        if (*given < lastReading) {
          throw DueRefusal{"--mileage " + std::to_string(slot) + "=" + PlainDecimal(*given) +
                           " is below the last odometer reading, " + PlainDecimal(lastReading) +
                           ", of " + v.label + ": give the odometer as it reads now"};
        }
      }
    } catch (const FileError& error) {
      // The vehicle stays in the list with its error, and its name is empty if opening it was what
      // failed.
      v.error = error.what();
      problems.emplace_back(std::string("odovant due: ") + error.what());
      failed = true;
    }
    vehicles.push_back(std::move(v));
  }
  return vehicles;
}

// Returns 0 when nothing is due, 3 when something is due or overdue, and 1 after a refusal or a
// file that could not be read.
int RunDue(const DueRequest& request, std::ostream& out, std::ostream& err) {
  std::vector<std::string> problems;
  bool failed = false;
  std::vector<VehicleDue> vehicles;
  try {
    vehicles = EvaluateDue(request, problems, failed);
  } catch (const DueRefusal& refusal) {
    err << "odovant due: " << refusal.message << "\n";
    return 1;
  }
  DueState overall = DueState::kNotDue;
  for (const VehicleDue& v : vehicles) overall = std::max(overall, v.state);

  if (!request.ics.empty()) {
    // A calendar made now could lack a vehicle or its reminders. The message starts like the other
    // errors, so it is printed even under --quiet.
    if (failed) {
      problems.push_back("odovant due: the calendar " + request.ics +
                         " was not written, since a file could not be read");
    } else {
      OutputFile calendar(request.ics);
      calendar.Write(CalendarText(vehicles));
      calendar.Commit();
    }
  }
  // A calendar on standard output is the whole output.
  const bool calendarOut = request.ics == "-" || request.ics == "/dev/stdout";
  if (!request.quiet && !calendarOut) {
    if (request.json) {
      WriteJson(vehicles, request, overall, out);
    } else {
      WriteText(vehicles, request.width, out);
    }
    // Flushed before the notes go to the other stream, so that on a terminal they appear below the
    // table.
    out.flush();
    for (const VehicleDue& v : vehicles) {
      for (const std::string& note : v.notes)
        err << "odovant due: " << v.label << ": " << note << "\n";
    }
  }
  // The prefix "odovant due: " is what marks an error here, so a new error must start with it to
  // get past --quiet.
  for (const std::string& problem : problems) {
    // Errors always; the lines of the reminders file that do not read are
    // warnings, which --quiet keeps to itself.
    if (!request.quiet || problem.rfind("odovant due: ", 0) == 0) err << problem << "\n";
  }
  // A failure outranks a due service, since the state of some vehicle may be unknown.
  if (failed) return 1;
  return overall == DueState::kNotDue ? 0 : 3;
}

}  // namespace odovant
