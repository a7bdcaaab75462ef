#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/filter.h"
#include "data/record_file.h"
#include "data/records.h"

namespace odovant {

// What the service-history report is made from: one vehicle's name, sheet
// and log, and the day it is made.
struct ReportVehicle {
  int number = 1;                           // 1 to 5
  std::string name = std::string(33, ' ');  // as stored (code page 437)
  VehicleSheet sheet;
  const RecordFile* log = nullptr;  // open, with at least one record
  long long recordCount = 0;
  std::string today;  // "03-15-2026", as the screens show the date
  // Only the records that pass these filters are shown (none: every
  // record); two-digit years as the filters read them.
  FilterOptions filter{};
  int currentYear = 2000;
  // The date the next service falls due, where the vehicle's reminders set
  // a months interval ("2027-05-01"); nothing shows no date. The reminders
  // of `odovant due` fill it in.
  std::optional<std::string> nextServiceDate{};
};

// A log too long for a browser to print: the report refuses it. Headless
// Chromium runs out of memory printing a report of 100,000 records (about
// 7,000 pages) and leaves no PDF; 10,000 records print in under a minute.
inline constexpr long long kPrintableRecords = 10000;

// What WriteServiceReport did: written, or refused (nothing written) for a
// log too long to print, with the filters that would make it printable.
struct ReportOutcome {
  bool refused = false;
  long long records = 0;                      // the records the report would show
  long long undatedLeftOut = 0;               // by a date range, their dates not reading
  std::vector<std::string> printableFilters;  // "--mileage 855000-", ...
};

// The chart is drawn from at most this many points per series.
inline constexpr long long kReportChartPoints = 2000;

// The history and the cost analysis are written as tables of at most this
// many rows each, one after another, with the same columns.
inline constexpr long long kReportBlockRows = 500;

// Writes the report, one self-contained HTML document, through `write` a
// piece at a time: the head (name, identification, purchase and sale), the
// figures (next service due, money spent, miles since purchase, cumulative
// cost per mile), the chart, the service history and the cost analysis.
// The log is read three times, a bounded run of records at a time, so the
// memory used does not grow with its length. A failing read raises
// FileError; whatever was written by then is incomplete.
// With printLimit above 0, a report of more records than that is refused
// before anything is written.
ReportOutcome WriteServiceReport(const ReportVehicle& vehicle,
                                 const std::function<void(std::string_view)>& write,
                                 long long printLimit = 0);

class Vehicle;

// What the report is made from, for an opened vehicle with a log.
ReportVehicle ReportVehicleOf(const Vehicle& vehicle, std::string today);

struct ReportRequest {
  int slot = 1;
  std::string output = "-";  // "-": standard output
  std::string today;         // the report's date; empty: today's
  FilterOptions filter{};
  int currentYear = 2000;
  bool noPrintLimit = false;  // write a report too long to print all the same
};

// `odovant report`: the report of one vehicle, written to the output file
// (a temporary file beside it, renamed once complete). A vehicle without
// records is told on err and gives status 1, with no output file made; a
// failing file operation raises FileError, and the output file is then
// not made either. No data file is created.
int RunReport(const ReportRequest& request, std::ostream& err);

}  // namespace odovant
