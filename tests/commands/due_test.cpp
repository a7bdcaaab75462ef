/*
 * Turns each table row into a log, a sheet and a reminders file, runs the due command on them and
 * splits its one vehicle line into cells to compare with the row. The exit status and the error
 * stream are checked in the same pass. Rows that expect something of the history screen then run
 * the whole program with scripted input over those files, and the mileage shown there must match
 * the command's. The files therefore have to be written before either run, and the temporary
 * directory has to last through both.
 */
#include "commands/due.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data/reminders.h"
#include "log/log_test_support.h"

namespace odovant {
namespace {

using namespace testing;

// Fixed, because statuses and two-digit years hang on it: a date due of 2026-12-20 is overdue, 26
// is read as 2026 and 27 as 1927.
constexpr CalendarDate kToday{2026, 12, 26};

struct Sheet {
  // Single precision matters to the row with interval 0.001. Near 45,500 neighbouring floats are
  // 1/256 apart, about 0.0039, so adding 0.001 rounds back to 45,500 and the mileage never moves.
  float interval = 0;
  float purchaseMileage = 0;
};

// Members after the name have defaults, so a row states only what it is about. Designated
// initializers must follow the order of declaration, so moving a member here breaks rows that name
// it.
struct DueCase {
  std::string name;
  std::vector<MaintenanceRecord> records = {};  // none: no log
  // Kept apart from a saved sheet with interval 0, although the command and the screen answer both
  // in the same words.
  std::optional<Sheet> sheet = {};              // none: never saved
  std::string reminders = {};                   // Odovant.due
  // Pairs of vehicle number and odometer reading, handed to the request as they stand. A reading
  // can also come from an odometer line in the reminders text.
  std::vector<std::pair<int, float>> mileage = {};
  // How many days ahead a date already counts as due. With 10, January 5, 2027 is exactly ten days
  // after kToday and so is due; with 0 it would not be.
  int days = 0;
  // What `odovant due` shows; "" where the case does not look.
  std::string next = {}, dateDue = {}, estimate = {}, first = {}, status = {};
  // A part of the expected message. Unlike the cells above, an empty note is a check too: nothing
  // at all may be written to the error stream.
  std::string note = {};
  // The history screen's reminder line; "" for the no-data notice.
  std::string screen = {};
};

MaintenanceRecord Service(float mileage, const std::string& date) {
  return MakeRecord({.mileage = mileage, .date = date, .description = "Service"});
}

// Its mileage reads as 0. As the last record it sets the next service to 3,000 with a 3,000-mile
// interval, although the record before it stands at 45,500.
MaintenanceRecord NeverWritten() {
  return MaintenanceRecord();
}

// The cells of the line of vehicle 1 (cells are apart by two blanks or
// more; none is empty).
std::vector<std::string> Cells(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // the head
  std::getline(lines, line);
  std::vector<std::string> cells;
  std::size_t at = 0;
  while (at < line.size()) {
    // A single blank stays inside a cell, which keeps "no interval set" and "about 2027-02-09"
    // whole.
    std::size_t end = line.find("  ", at);
    if (end == std::string::npos) end = line.size();
    cells.push_back(line.substr(at, end - at));
    // Skips padding of any width. Blanks at the end of the line give npos here, so they add no
    // empty cell.
    at = line.find_first_not_of(' ', end);
    if (at == std::string::npos) break;
  }
  return cells;
}

// The reminder line of the history screen, or "" when it shows the
// no-data notice instead.
std::string ScreenReminder() {
  const auto run = RunProgram(Script({"2", "1", "n", "n"}));
  const Screen* at = run.FindSnapshot("Print hard copy (y/N)?");
  if (!at) {
    // A missing prompt is accepted only together with the notice; a run that stopped somewhere
    // else fails here instead of passing for a vehicle without records.
    EXPECT_NE(run.FindSnapshot("No data entered for"), nullptr);
    return "";
  }
  for (int row = 3; row <= kScreenRows; ++row) {
    std::string text = RowText(*at, row);
    // This beginning is shared by the line with a figure and the one without, so either is
    // returned for the caller to compare.
    if (text.rfind("Next scheduled", 0) == 0) {
      text.erase(text.find_last_not_of(' ') + 1);
      return text;
    }
  }
  // Records the failure without ending the run; the empty text alone would look like the no-data
  // notice.
  ADD_FAILURE() << "no reminder line";
  return "";
}

// The figure after it is padded on the left to seven characters, hence one blank before 51,000 and
// two before 3,000 in the rows.
const std::string kDue = "Next scheduled maintenance due at: ";
// Compared letter by letter with the screen. It does not begin with kDue, which keeps the figure
// comparison at the end of the loop away from these rows.
const std::string kNoInterval = "Next scheduled maintenace due at:  (no data from VehStats file)";

// Every case through `odovant due` and, for the mileage, through the history
// screen on the same files: the figure is the screen's, and where the screen
// can show none, `due` says why.
TEST(DueCases, TheCommandAndTheHistoryScreenAgree) {
  // The next mileage is the first multiple of the interval strictly above the last record's: with
  // 3,000, a service at 47,999 gives 48,000, but one at 48,000 gives 51,000. Multiples count from
  // zero, not from the purchase mileage, so 41,000 gives 42,000 even with a purchase at 40,000. An
  // odometer equal to the next mileage is due, and one mile more is overdue.
  const std::vector<DueCase> cases = {
      {.name = "exactly at a multiple",
       .records = {Service(45000, "1/5/26"), Service(48000, "6/1/26")},
       .sheet = Sheet{3000},
       .next = "51,000",
       .status = "not due",
       .screen = kDue + " 51,000 miles."},
      {.name = "one mile short of a multiple",
       .records = {Service(47999, "6/1/26")},
       .sheet = Sheet{3000},
       .next = "48,000",
       .screen = kDue + " 48,000 miles."},
      {.name = "one mile past a multiple",
       .records = {Service(48001, "6/1/26")},
       .sheet = Sheet{3000},
       .next = "51,000",
       .screen = kDue + " 51,000 miles."},
      {.name = "the odometer at the next mileage: due",
       .records = {Service(45500, "6/1/26")},
       .sheet = Sheet{3000},
       .mileage = {{1, 48000}},
       .next = "48,000",
       .first = "mileage",
       .status = "due",
       .screen = kDue + " 48,000 miles."},
      {.name = "the odometer a mile short: not due",
       .records = {Service(45500, "6/1/26")},
       .sheet = Sheet{3000},
       .mileage = {{1, 47999}},
       .next = "48,000",
       .status = "not due"},
      {.name = "the odometer a mile past: overdue",
       .records = {Service(45500, "6/1/26")},
       .sheet = Sheet{3000},
       .reminders = "odometer 1 2026-12-01 48001\n",
       .next = "48,000",
       .status = "overdue"},
      {.name = "interval 0",
       .records = {Service(45500, "6/1/26")},
       .sheet = Sheet{0},
       .next = "no interval set",
       .first = "-",
       .status = "not due",
       .screen = kNoInterval},
      {.name = "a sheet never saved",
       .records = {Service(45500, "6/1/26")},
       .next = "no interval set",
       .screen = kNoInterval},
      {.name = "a negative interval",
       .records = {Service(45500, "6/1/26")},
       .sheet = Sheet{-3000},
       .next = "cannot be computed",
       .status = "not due",
       .note = "the maintenance interval (-3,000) is negative",
       .screen = kNoInterval},
      {.name = "an interval too small to change the mileage",
       .records = {Service(45500, "6/1/26")},
       .sheet = Sheet{0.001f},
       .next = "cannot be computed",
       .note = "is too small to change a mileage of 45,500 in single precision",
       // The screen's figure, worked out directly (the addition would never
       // end): the first single above the mileage.
       .screen = kDue + " 45,500 miles."},
      {.name = "no records",
       .sheet = Sheet{3000},
       .next = "no records",
       .status = "not due",
       .screen = ""},
      {.name = "a never-written record at the end",
       .records = {Service(45500, "6/1/26"), NeverWritten()},
       .sheet = Sheet{3000},
       .next = "3,000",
       .note = "record 2 was never written",
       .screen = kDue + "  3,000 miles."},
      {.name = "purchase mileage only",
       .records = {Service(45500, "6/1/26")},
       .sheet = Sheet{0, 40000},
       .next = "no interval set",
       .screen = kNoInterval},
      {.name = "the purchase mileage plays no part",
       .records = {Service(41000, "6/1/26")},
       .sheet = Sheet{3000, 40000},
       .next = "42,000",
       .screen = kDue + " 42,000 miles."},
      {.name = "months only",
       .records = {Service(45500, "6/1/26")},
       .sheet = Sheet{0},
       .reminders = "months 1 12\n",
       .next = "no interval set",
       .dateDue = "2027-06-01",
       .first = "date",
       .status = "not due",
       .screen = kNoInterval},
      {.name = "both, the mileage first",
       .records = {Service(40000, "1/1/26"), Service(47000, "12/20/26")},
       .sheet = Sheet{3000},
       .reminders = "months 1 12\n",
       .next = "48,000",
       .dateDue = "2027-12-20",
       // 7,000 miles in 353 days; 1,000 to go: 51 days.
       .estimate = "about 2027-02-09",
       .first = "mileage",
       .status = "not due",
       .screen = kDue + " 48,000 miles."},
      {.name = "both, the date first",
       .records = {Service(40000, "1/1/26"), Service(47000, "12/20/26")},
       .sheet = Sheet{3000},
       .reminders = "months 1 1\n",
       .next = "48,000",
       .dateDue = "2027-01-20",
       .estimate = "about 2027-02-09",
       .first = "date",
       .status = "not due"},
      {.name = "both, the date past",
       .records = {Service(40000, "1/1/26"), Service(47000, "6/20/26")},
       .sheet = Sheet{3000},
       .reminders = "months 1 6\n",
       .dateDue = "2026-12-20",
       .first = "date",
       .status = "overdue"},
      {.name = "a service date that does not read",
       .records = {Service(45000, "1/5/26"), Service(45500, "13/45/26")},
       .sheet = Sheet{3000},
       .reminders = "months 1 6\n",
       .next = "48,000",
       .dateDue = "2026-07-05",
       .status = "overdue",
       .note = "record 2's service date '13/45/26' does not read; the months are counted from "
               "record 1 (2026-01-05)",
       .screen = kDue + " 48,000 miles."},
      {.name = "no service date reads",
       .records = {Service(45500, "")},
       .sheet = Sheet{3000},
       .reminders = "months 1 6\n",
       .dateDue = "no service date",
       .note = "no service date reads in the one record"},
      {.name = "an odometer reading earlier than the last service",
       .records = {Service(45500, "6/1/26")},
       .sheet = Sheet{3000},
       .reminders = "odometer 1 2026-03-01 40000\n",
       .next = "48,000",
       .status = "not due",
       .screen = kDue + " 48,000 miles."},
      {.name = "January 31 plus a month: the last day of February",
       .records = {Service(45500, "1/31/26")},
       .reminders = "months 1 1\n",
       .dateDue = "2026-02-28",
       .status = "overdue"},
      {.name = "in a leap year, February 29",
       .records = {Service(45500, "1/31/24")},
       .reminders = "months 1 1\n",
       .dateDue = "2024-02-29",
       .status = "overdue"},
      {.name = "August 31 plus 6 months",
       .records = {Service(45500, "8/31/26")},
       .reminders = "months 1 6\n",
       .dateDue = "2027-02-28"},
      {.name = "a two-digit year up to this year's is 20YY",
       .records = {Service(45500, "1/5/26")},
       .reminders = "months 1 12\n",
       .days = 10,
       .dateDue = "2027-01-05",
       .status = "due"},
      {.name = "a two-digit year above this year's is 19YY",
       .records = {Service(45500, "1/5/27")},
       .reminders = "months 1 12\n",
       .days = 10,
       .dateDue = "1928-01-05",
       .status = "overdue"},
  };
  for (const DueCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteColorSettings();
    WriteNames({"Escort"});
    // An empty list leaves the log file out altogether, which is what the "no records" row needs.
    if (!c.records.empty()) WriteLog(1, c.records);
    if (c.sheet) WriteSheet(1, c.sheet->interval, c.sheet->purchaseMileage);
    if (!c.reminders.empty()) {
      WriteFileBytes(kRemindersFileName,
                     std::vector<std::uint8_t>(c.reminders.begin(), c.reminders.end()));
    }

    DueRequest request;
    request.slots = {1};
    request.mileage = c.mileage;
    request.days = c.days;
    request.today = kToday;
    // Must agree with today, since the two-digit years in the log are resolved against it.
    request.currentYear = kToday.year;
    std::ostringstream out, err;
    const int status = RunDue(request, out, err);
    const std::vector<std::string> cells = Cells(out.str());
    // The cells are indexed up to 7 below, so a shorter line has to end the test here.
    ASSERT_EQ(cells.size(), 8u) << out.str();
    EXPECT_EQ(cells[0], "1");
    EXPECT_EQ(cells[1], "Escort");
    const auto expect = [&](const std::string& wanted, std::size_t cell) {
      if (!wanted.empty()) {
        EXPECT_EQ(cells[cell], wanted) << out.str();
      }
    };
    expect(c.status, 2);
    expect(c.next, 4);
    expect(c.dateDue, 5);
    // With both limits set, the estimate is what the date due is weighed against: 2027-02-09 comes
    // before 2027-12-20, so the mileage is first, but after 2027-01-20, so the date is.
    expect(c.first, 6);
    // The days to go are rounded up and counted from the last service, not from today: 1,000 miles
    // at 7,000 in 353 days is 50.4, so 51 days after December 20, which is February 9.
    expect(c.estimate, 7);
    // Taken from the cell shown, not from the row, because many rows leave the status empty. Due
    // and overdue both exit with 3.
    EXPECT_EQ(status, cells[2] == "not due" ? 0 : 3) << out.str();
    if (!c.note.empty()) {
      EXPECT_NE(err.str().find("odovant due: vehicle 1 (Escort): "), std::string::npos);
      EXPECT_NE(err.str().find(c.note), std::string::npos) << err.str();
    } else {
      EXPECT_EQ(err.str(), "");
    }

    // An empty screen text means the row skips the screen, except for "no records", where it
    // stands for the no-data notice and has to be checked.
    if (c.screen.empty() && c.next != "no records") continue;
    const std::string screen = ScreenReminder();
    EXPECT_EQ(screen, c.screen);
    // A figure on the screen is the figure `due` shows, unless `due` says it
    // cannot be computed.
    if (screen.rfind(kDue, 0) == 0 && c.next != "cannot be computed") {
      std::string figure = screen.substr(kDue.size());
      // Strips the padding, then cuts at the next blank: "  3,000 miles." becomes "3,000", the
      // form the command's cell has.
      figure = figure.substr(figure.find_first_not_of(' '));
      figure = figure.substr(0, figure.find(' '));
      EXPECT_EQ(figure, cells[4]);
    }
  }
}

}  // namespace
}  // namespace odovant
