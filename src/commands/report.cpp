#include "commands/report.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <map>
#include <ostream>
#include <stop_token>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "base/format.h"
#include "base/local_date.h"
#include "commands/chart.h"
#include "commands/dates.h"
#include "commands/due.h"
#include "commands/export.h"
#include "commands/field_text.h"
#include "commands/filter.h"
#include "commands/html.h"
#include "commands/lubelogger.h"
#include "commands/output.h"
#include "commands/report_figures.h"
#include "commands/report_style.h"
#include "commands/sha256.h"
#include "commands/vehicle.h"
#include "data/cost_rows.h"
#include "data/next_service.h"
#include "data/record_stream.h"

namespace odovant {
namespace {

using R = MaintenanceRecord;
using S = VehicleSheet;

// Never-written records listed by number in the note; the rest are counted.
constexpr std::size_t kListedNeverWritten = 12;

bool IsBlank(std::string_view stored) {
  return TrimStored(stored).empty();
}

std::string Plain(long long value) {
  return MilesText(static_cast<float>(value));
}

// A record's number as Plain writes it ("1,000,000"), at `to`, without the
// pattern renderer: digits in threes. Beyond the whole numbers a float
// holds exactly (2^24), Plain's own rounding is kept.
char* PutRecordNumber(long long value, char* to) {
  if (value >= 0 && value < (1LL << 24)) {
    return WriteGroupedCount(static_cast<unsigned long long>(value), to);
  }
  const std::string text = Plain(value);
  return std::copy(text.begin(), text.end(), to);
}

// Markup at `to`.
template <std::size_t N>
char* Put(char* to, const char (&markup)[N]) {
  std::memcpy(to, markup, N - 1);
  return to + N - 1;
}

char* Put(char* to, std::string_view text) {
  std::memcpy(to, text.data(), text.size());
  return to + text.size();
}

// A record's bytes with room after them, so that each field can be looked
// at 64 bytes at a time (ScanField).
struct RecordCopy {
  explicit RecordCopy(const MaintenanceRecord& record) {
    std::memcpy(bytes, record.Raw().data(), MaintenanceRecord::kLength);
  }
  const char* At(TextField field) const { return bytes + field.offset; }
  alignas(16) char bytes[MaintenanceRecord::kLength + 128] = {};
};

// A stored text as HtmlWriter::Stored writes it, at `to` in the writer's
// room: copied as it is when, less its padding, it is printable ASCII with
// nothing to escape, the usual case; otherwise through the writer. Returns
// where the row goes on.
char* PutStored(HtmlWriter& out, char* to, const char* field, std::size_t width,
                const FieldScan& scan) {
  if (scan.text == 0) return to;
  const int first = scan.First();
  const int last = scan.Last();
  if ((scan.odd & FieldScan::Span(first, last)) == 0) {
    // 64 bytes are readable from the field and writable in the room: one
    // copy of a known length, of which the text's bytes count.
    std::memcpy(to, field + first, 64);
    return to + (last - first + 1);
  }
  out.Wrote(to);
  out.Stored(std::string_view(field, width));
  return out.Room();
}

char* PutStored(HtmlWriter& out, char* to, const RecordCopy& record, TextField field) {
  return PutStored(out, to, record.At(field), field.width,
                   ScanField<FieldUse::kHtml>(record.At(field), field.width));
}

// What every block of a table repeats: its columns and its head row.
struct TableHead {
  std::string_view columns;  // the <col> elements
  std::string_view row;      // the head row's cells
};

constexpr TableHead kHistoryHead = {
    "<col class=\"no\"><col class=\"date\"><col class=\"miles\"><col class=\"text\">"
    "<col class=\"dealer\"><col class=\"place\"><col class=\"cost\"><col class=\"docs\">",
    "<th scope=\"col\">No.</th><th scope=\"col\">Date</th><th scope=\"col\">Mileage</th>"
    "<th scope=\"col\">Description</th><th scope=\"col\">Dealer</th>"
    "<th scope=\"col\">Location</th><th scope=\"col\">Cost</th>"
    "<th scope=\"col\">Documents</th>"};

constexpr TableHead kAnalysisHead = {
    "<col class=\"no\"><col class=\"date\"><col class=\"miles\"><col class=\"new\">"
    "<col class=\"cost\"><col class=\"sum\"><col class=\"per-mile\">",
    "<th scope=\"col\">No.</th><th scope=\"col\">Date</th><th scope=\"col\">Mileage</th>"
    "<th scope=\"col\">New miles</th><th scope=\"col\">Cost</th>"
    "<th scope=\"col\">Cum. cost</th><th scope=\"col\">Cum. cost/mile</th>"};

// Writes a long table as blocks of at most kReportBlockRows rows, each a
// table of its own with the same fixed columns. A browser has to measure
// every row of a table before it can show any of it; blocks of fixed
// columns line up without that, and the blocks out of sight are neither
// laid out nor painted until they are scrolled to.
class TableBlocks {
 public:
  // `rows`: the rows to come, so each block can be labelled and sized
  // before its rows are written.
  // `style`: custom properties for every block (the columns' widths).
  TableBlocks(HtmlWriter& out, std::string_view kind, std::string_view label, TableHead head,
              long long rows, std::string_view style = {})
      : out_(out), kind_(kind), label_(label), head_(head), rows_(rows) {
    out_.Raw("<div class=\"blocks ").Raw(kind_);
    if (!style.empty()) out_.Raw("\" style=\"").Text(style);
    out_.Raw("\">\n");
  }

  // Before each row.
  void NextRow() {
    if (written_ % kReportBlockRows == 0) {
      if (written_ > 0) Close();
      Open();
    }
    ++written_;
  }

  // After the last row.
  void End() {
    if (written_ == 0) Open();  // the head alone
    Close();
    out_.Raw("</div>\n");
  }

 private:
  void Open() {
    const long long first = written_ + 1;
    const long long last = std::max(first - 1, std::min(rows_, written_ + kReportBlockRows));
    out_.Raw("<div class=\"block\" style=\"--rows:")
        .Text(std::to_string(last - first + 1))
        .Raw("\"><table class=\"")
        .Raw(kind_);
    if (rows_ > kReportBlockRows) {
      // A screen reader lists each block as a table: say which rows it holds.
      out_.Raw("\" aria-label=\"")
          .Text(label_)
          .Raw(", rows ")
          .Text(Plain(first))
          .Raw(" to ")
          .Text(Plain(last))
          .Raw(" of ")
          .Text(Plain(rows_));
    }
    out_.Raw("\">\n<colgroup>")
        .Raw(head_.columns)
        .Raw("</colgroup>\n<thead><tr>")
        .Raw(head_.row)
        .Raw("</tr></thead>\n<tbody>\n");
  }

  void Close() { out_.Raw("</tbody>\n</table></div>\n"); }

  HtmlWriter& out_;
  std::string_view kind_;
  std::string_view label_;
  TableHead head_;
  long long rows_;
  long long written_ = 0;
};

// What the first pass over the log finds.
struct Survey {
  explicit Survey(long long records)
      : chart{.perMile = MinMaxBuckets(records, kReportChartPoints),
              .costs = MinMaxBuckets(records, kReportChartPoints)} {}

  // The records the filters pass (all without filters).
  long long shown = 0;  // passed, written ones and never-written ones alike
  long long firstShown = 0;
  long long lastShown = 0;
  std::optional<CalendarDate> earliest;  // of the dates that read
  std::optional<CalendarDate> latest;
  long long undatedShown = 0;  // shown, with a date that does not read
  long long written = 0;
  long long neverWritten = 0;
  std::vector<long long> neverWrittenListed;
  long long lastService = 0;  // the last written record shown
  MaintenanceRecord lastServiceRecord;
  long long analysisRows = 0;    // the analysis rows shown
  long long undatedLeftOut = 0;  // by a date range
  float latestMileage = 0;       // the last record's, as the reminder takes it
  float moneySpent = 0;          // on the records shown
  long long stopAt = 0;          // the record whose zero mileage stops the analysis
  bool stopNeverWritten = false;
  bool complete = false;  // the analysis reached the last record
  CostRow lastRow;
  CostChart chart;
  // The longest text of the history's mileages, and of each figure column
  // of the analysis (mileage, new miles, cost, cumulative cost, cost per
  // mile) over the rows it shows.
  std::size_t historyMiles = 0;
  std::array<std::size_t, 5> analysisFigures{};
  // For a log too long to print: the written records shown by year of
  // their dates, and by thousands of miles.
  bool counting = false;
  std::map<int, long long> byYear;
  std::map<long long, long long> byThousandMiles;
};

// The history's mileage: the screen's pattern, less the blanks before it.
std::string HistoryMileageText(const MaintenanceRecord& record) {
  std::string figure = FormatNumber("####,###", record.Mileage());
  figure.erase(0, figure.find_first_not_of(' '));
  return figure;
}

void Widest(std::size_t& widest, std::size_t length) {
  widest = std::max(widest, length);
}

// Whether a figure certainly fits its pattern, whose text then has the
// pattern's own length: within `bound`, chosen with a digit's room to spare
// below the pattern's largest figure (a minus sign takes a digit's place).
// Only a figure that may not fit is rendered to measure its column.
bool SurelyFits(float value, float bound) {
  return value > -bound && value < bound;
}

bool Earlier(const CalendarDate& a, const CalendarDate& b) {
  return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
}

Survey SurveyLog(const ReportVehicle& v, long long printLimit) {
  const float purchaseMileage = v.sheet.PurchaseMileage();
  Survey survey(v.recordCount);
  survey.counting = printLimit > 0 && v.recordCount > printLimit;
  RecordFilter filter(v.filter, v.currentYear);
  CostRowCalculator calculator(purchaseMileage);
  RecordStream records(*v.log, v.recordCount, RecordStream::Order::kOldestFirst,
                       RecordStream::kLongRunLength);
  while (records.Next()) {
    const MaintenanceRecord& record = records.Record();
    const long long number = records.Number();
    if (number == v.recordCount) survey.latestMileage = record.Mileage();
    const bool shown = filter.Passes(record);
    const bool never = NeverWritten(record);
    if (shown) {
      ++survey.shown;
      if (survey.firstShown == 0) survey.firstShown = number;
      survey.lastShown = number;
      if (never) {
        ++survey.neverWritten;
        if (survey.neverWrittenListed.size() < kListedNeverWritten) {
          survey.neverWrittenListed.push_back(number);
        }
      } else {
        ++survey.written;
        survey.lastService = number;
        survey.lastServiceRecord = record;
        // "####,###": seven digits.
        if (!SurelyFits(record.Mileage(), 900000)) {
          Widest(survey.historyMiles, FigureLength(kHistoryMileageShape, record.Mileage(), true));
        }
        const auto date = ReadServiceDate(record.View(R::kServiceDate), v.currentYear);
        if (date) {
          if (!survey.earliest || Earlier(*date, *survey.earliest)) survey.earliest = date;
          if (!survey.latest || Earlier(*survey.latest, *date)) survey.latest = date;
        } else {
          ++survey.undatedShown;
        }
        if (survey.counting) {
          if (date) ++survey.byYear[date->year];
          const float mileage = record.Mileage();
          if (mileage >= 0) ++survey.byThousandMiles[static_cast<long long>(mileage / 1000)];
        }
      }
      // In record order, as the analysis adds them.
      survey.moneySpent += record.Cost();
    }
    if (survey.stopAt != 0) continue;
    // The analysis runs over every record; it shows the rows of those shown.
    const CostRow row = calculator.Add(record);
    std::array<std::size_t, 5>& widest = survey.analysisFigures;
    if (shown) {
      ++survey.analysisRows;
      if (!SurelyFits(row.mileage, 900000)) {
        Widest(widest[0], FigureLength(kRowMileageShape, row.mileage));
      }
    }
    if (StopsTheAnalysis(row)) {
      survey.stopAt = number;
      survey.stopNeverWritten = never;
      continue;
    }
    if (number == v.recordCount) {
      survey.complete = true;
      survey.lastRow = row;
    }
    if (!shown) continue;
    // "###,###", "$#####.##" twice and "$#.######" (or its n/a, as long).
    if (!SurelyFits(row.newMiles, 90000)) {
      Widest(widest[1], FigureLength(kRowMilesShape, row.newMiles));
    }
    if (!SurelyFits(row.cost, 9000)) Widest(widest[2], FigureLength(kRowCostShape, row.cost));
    if (!SurelyFits(row.cumulativeCost, 9000)) {
      Widest(widest[3], FigureLength(kRowCostShape, row.cumulativeCost));
    }
    if (row.costPerMileDefined && !(row.costPerMile >= 0 && row.costPerMile < 9)) {
      Widest(widest[4], FigureLength(kRowCostPerMileShape, row.costPerMile));
    }
    ++survey.chart.records;
    survey.chart.costs.Add({row.mileage, row.cost});
    if (row.costPerMileDefined) survey.chart.perMile.Add({row.mileage, row.costPerMile});
  }
  survey.undatedLeftOut = filter.UndatedLeftOut();
  return survey;
}

// Filters that leave at most `limit` of the records shown: the latest
// years, or the highest thousands of miles, that fit.
std::vector<std::string> PrintableFilters(const ReportVehicle& v, const Survey& survey,
                                          long long limit) {
  std::vector<std::string> filters;
  const auto base = [&] {
    std::string arguments = RecordFilter(v.filter, v.currentYear).AsArguments();
    return arguments.empty() ? arguments : arguments + " ";
  };
  long long sum = 0;
  std::optional<int> year;
  for (auto it = survey.byYear.rbegin(); it != survey.byYear.rend(); ++it) {
    if (sum + it->second > limit) break;
    sum += it->second;
    year = it->first;
  }
  if (year && sum > 0) {
    filters.push_back(base() + "--since " + IsoDate({*year, 1, 1}) + " (" + Plain(sum) +
                      (sum == 1 ? " record)" : " records)"));
  }
  sum = 0;
  std::optional<long long> thousands;
  for (auto it = survey.byThousandMiles.rbegin(); it != survey.byThousandMiles.rend(); ++it) {
    if (sum + it->second > limit) break;
    sum += it->second;
    thousands = it->first;
  }
  if (thousands && sum > 0) {
    filters.push_back(base() + "--mileage " + std::to_string(*thousands * 1000) + "- (" +
                      Plain(sum) + (sum == 1 ? " record)" : " records)"));
  }
  return filters;
}

void Fact(HtmlWriter& out, std::string_view label, std::string_view stored) {
  out.Raw("<dt>").Text(label).Raw("</dt><dd>");
  if (IsBlank(stored)) {
    out.Raw("<span class=\"none\">\u2014</span>");
  } else {
    out.Stored(stored);
  }
  out.Raw("</dd>\n");
}

void Figure(HtmlWriter& out, std::string_view label, std::string_view figure) {
  out.Raw("<dt>").Text(label).Raw("</dt><dd>").Text(figure).Raw("</dd>\n");
}

// What the report covers: "Covers records 1 to 312, 1991-03-15 to
// 2026-11-02", or the filters and what they leave.
std::string CoverageText(const ReportVehicle& v, const Survey& survey) {
  const std::string filters = RecordFilter(v.filter, v.currentYear).Describe();
  std::string text = "Covers ";
  if (!filters.empty()) {
    text += "the records " + filters + ": ";
    if (survey.shown == 0) return text + "none of the " + Plain(v.recordCount) + " records.";
    text += Plain(survey.shown) + (survey.shown == 1 ? " record" : " records") + " of " +
            Plain(v.recordCount) + ", ";
    text += survey.firstShown == survey.lastShown
                ? "number " + Plain(survey.firstShown)
                : "numbers " + Plain(survey.firstShown) + " to " + Plain(survey.lastShown);
  } else {
    text += survey.firstShown == survey.lastShown
                ? "record " + Plain(survey.firstShown)
                : "records " + Plain(survey.firstShown) + " to " + Plain(survey.lastShown);
  }
  if (survey.earliest) {
    text += ", " + IsoDate(*survey.earliest);
    if (!(*survey.earliest == *survey.latest)) text += " to " + IsoDate(*survey.latest);
  }
  if (survey.undatedShown > 0) {
    text += " (" + Plain(survey.undatedShown) +
            (survey.undatedShown == 1 ? " date does not read)" : " dates do not read)");
  }
  if (survey.undatedLeftOut > 0) {
    text += "; " + Plain(survey.undatedLeftOut) +
            (survey.undatedLeftOut == 1 ? " record whose date does not read is left out"
                                        : " records whose dates do not read are left out");
  }
  return text + ".";
}

void WriteHead(HtmlWriter& out, const ReportVehicle& v, const Survey& survey) {
  const std::string vehicle = "Vehicle " + std::to_string(v.number);
  const std::string_view name = TrimStored(v.name);
  out.Raw("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n")
      .Raw("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n")
      .Raw("<meta name=\"color-scheme\" content=\"light\">\n<title>Service history: ");
  if (name.empty()) {
    out.Text(vehicle);
  } else {
    out.Stored(name);
  }
  out.Raw("</title>\n<style>")
      .Raw(kReportStyle)
      .Raw("</style>\n</head>\n<body>\n<header>\n")
      .Raw("<p class=\"kicker\">Service history \u00b7 ")
      .Text(vehicle)
      .Raw("</p>\n<h1>");
  if (name.empty()) {
    out.Text(vehicle);
  } else {
    out.Stored(name);
  }
  out.Raw("</h1>\n<p class=\"made\">Report of ").Text(v.today).Raw("</p>\n");
  out.Raw("<p class=\"covers\">").Text(CoverageText(v, survey)).Raw("</p>\n</header>\n");

  const S& s = v.sheet;
  out.Raw("<section class=\"facts\" aria-label=\"The vehicle\">\n");
  out.Raw("<div><h3>Identification</h3><dl>\n");
  Fact(out, "Make", s.View(S::kMake));
  Fact(out, "Model", s.View(S::kModel));
  Fact(out, "Year", s.View(S::kYear));
  Fact(out, "Type", s.View(S::kBodyType));
  Fact(out, "V.I.N", s.View(S::kVin));
  Fact(out, "License #", s.View(S::kLicenseNumber));
  Fact(out, "State", s.View(S::kLicenseState));
  out.Raw("</dl></div>\n<div><h3>Purchase</h3><dl>\n");
  Fact(out, "Date purchased", s.View(S::kPurchaseDate));
  Figure(out, "Mileage at purchase", MilesText(s.PurchaseMileage()) + " miles");
  Figure(out, "Cost", AmountText(s.Number(S::kPurchaseCost)));
  Fact(out, "Dealer", s.View(S::kDealer));
  if (!IsBlank(s.View(S::kDealerAddress))) Fact(out, "Address", s.View(S::kDealerAddress));
  out.Raw("</dl></div>\n");
  const float salePrice = s.Number(S::kSalePrice);
  if (!IsBlank(s.View(S::kSaleDate)) || salePrice != 0 || !IsBlank(s.View(S::kBuyer)) ||
      !IsBlank(s.View(S::kBuyerAddress))) {
    out.Raw("<div><h3>Sale</h3><dl>\n");
    Fact(out, "Sold on", s.View(S::kSaleDate));
    Figure(out, "Sold for", AmountText(salePrice));
    Fact(out, "Sold to", s.View(S::kBuyer));
    Fact(out, "Address", s.View(S::kBuyerAddress));
    out.Raw("</dl></div>\n");
  }
  out.Raw("</section>\n");
}

void WriteFigures(HtmlWriter& out, const ReportVehicle& v, const Survey& survey) {
  out.Raw("<h2>In figures</h2>\n<dl class=\"figures\">\n");
  out.Raw("<div><dt>Next service due</dt>");
  const std::optional<float> due = NextServiceDue(survey.latestMileage, v.sheet.ServiceInterval());
  if (due) {
    // The reminder's figure, in the reminder's pattern.
    std::string figure = FormatNumber("###,###", *due);
    figure.erase(0, figure.find_first_not_of(' '));
    out.Raw("<dd>").Text(figure).Raw(" miles</dd>");
  } else {
    out.Raw("<dd class=\"remark\">No maintenance interval on the vehicle sheet</dd>");
  }
  out.Raw("</div>\n<div><dt>Money spent</dt><dd>")
      .Text(AmountText(survey.moneySpent))
      .Raw("</dd></div>\n<div><dt>Miles since purchase</dt><dd>")
      .Text(MilesText(survey.latestMileage - v.sheet.PurchaseMileage()))
      .Raw("</dd></div>\n<div><dt>Cumulative cost per mile</dt>");
  if (survey.complete && survey.lastRow.costPerMileDefined) {
    out.Raw("<dd>").Text(RowCostPerMileText(survey.lastRow)).Raw("</dd>");
  } else if (survey.complete) {
    out.Raw("<dd>")
        .Text(RowCostPerMileText(survey.lastRow))
        .Raw("</dd><dd class=\"remark\">No miles since purchase at the last record</dd>");
  } else {
    out.Raw("<dd class=\"remark\">Not worked out: the cost analysis stops at record ")
        .Text(Plain(survey.stopAt))
        .Raw("</dd>");
  }
  out.Raw("</div>\n</dl>\n");
}

void WriteChartSection(HtmlWriter& out, Survey& survey) {
  out.Raw("<section>\n<h2>Cost per mile by mileage</h2>\n");
  if (survey.chart.records == 0) {
    out.Raw(
        "<p class=\"note\">Nothing to draw: the cost analysis stops at the first record.</p>\n");
  } else {
    WriteCostChart(out, survey.chart);
  }
  out.Raw("</section>\n");
}

// A document's number and type ("#1234 Invoice"), each less its padding,
// after a line break where another came before it.
char* PutDocument(HtmlWriter& out, char* to, const RecordCopy& record, TextField numberField,
                  TextField typeField, bool& any) {
  const FieldScan number = ScanField<FieldUse::kHtml>(record.At(numberField), numberField.width);
  const FieldScan type = ScanField<FieldUse::kHtml>(record.At(typeField), typeField.width);
  if (number.text == 0 && type.text == 0) return to;
  if (any) *to++ = '\n';
  any = true;
  if (number.text != 0) {
    *to++ = '#';
    to = PutStored(out, to, record.At(numberField), numberField.width, number);
    if (type.text != 0) *to++ = ' ';
  }
  return PutStored(out, to, record.At(typeField), typeField.width, type);
}

// What the export of the records shown is: its record count and SHA-256.
struct ExportDigest {
  long long records = 0;
  std::string sha256;
};

// The rows of `odovant export --format csv` with the same filters, hashed
// as they would be written. Ends early, with no digest, once `stop` is
// asked for.
ExportDigest DigestOf(const ReportVehicle& v, const std::stop_token& stop) {
  RecordFilter filter(v.filter, v.currentYear);
  ExportDigest digest;
  Sha256 hash;
  std::string csv(kCsvHeader);
  csv += '\n';
  RecordStream records(*v.log, v.recordCount, RecordStream::Order::kOldestFirst,
                       RecordStream::kLongRunLength);
  while (records.Next()) {
    const MaintenanceRecord& r = records.Record();
    if (!filter.Passes(r)) continue;
    ++digest.records;
    AppendCsvRow(records.Number(), r, csv);
    if (csv.size() >= 64 * 1024) {
      if (stop.stop_requested()) return {};
      hash.Add(csv);
      csv.clear();
    }
  }
  hash.Add(csv);
  digest.sha256 = hash.FinishHex();
  return digest;
}

// The digest of the foot, worked out on a thread of its own while the
// tables are written: it reads the log once more for itself, and the hash
// and the csv rows it hashes are about a quarter of the report's work. For
// a short log, or where no thread can be started, it is worked out when
// asked for. A thread still running when this ends (the report failed or
// was refused) is stopped and waited for.
class DigestWorker {
 public:
  static constexpr long long kThreadedDigestRecords = 20000;

  explicit DigestWorker(const ReportVehicle& v) : vehicle_(v) {
    // For a short log the thread costs about what it spares.
    if (v.recordCount < kThreadedDigestRecords) return;
    try {
      thread_ = std::jthread([this](std::stop_token stop) {
        try {
          digest_ = DigestOf(vehicle_, stop);
        } catch (...) {
          error_ = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      // No thread: Take works it out.
    }
  }

  // The digest; a read that failed on the thread raises its error here.
  ExportDigest Take() {
    if (!thread_.joinable()) return DigestOf(vehicle_, std::stop_token());
    thread_.join();
    if (error_) std::rethrow_exception(error_);
    return std::move(digest_);
  }

 private:
  const ReportVehicle& vehicle_;
  ExportDigest digest_;
  std::exception_ptr error_;
  std::jthread thread_;  // last: stopped and joined before the rest goes
};

void WriteHistory(HtmlWriter& out, const ReportVehicle& v, const Survey& survey) {
  out.Raw("<section id=\"history\">\n<h2>Service history</h2>\n<p>")
      .Text(Plain(survey.written))
      .Text(survey.written == 1 ? " record" : " records")
      .Raw(", oldest first.</p>\n");
  if (survey.neverWritten > 0) {
    out.Raw("<p class=\"note\">");
    std::string note = Plain(survey.neverWritten);
    note += survey.neverWritten == 1 ? " record was never written and is left out: number "
                                     : " records were never written and are left out: numbers ";
    for (std::size_t i = 0; i < survey.neverWrittenListed.size(); ++i) {
      if (i > 0)
        note += i + 1 == survey.neverWrittenListed.size() &&
                        survey.neverWritten == static_cast<long long>(i + 1)
                    ? " and "
                    : ", ";
      note += Plain(survey.neverWrittenListed[i]);
    }
    const long long more =
        survey.neverWritten - static_cast<long long>(survey.neverWrittenListed.size());
    if (more > 0) note += " and " + Plain(more) + " more";
    note +=
        ". A correction stored a record further on, and the log holds the numbers in "
        "between as empty records.";
    out.Text(note).Raw("</p>\n");
  }
  // The mileage column holds 8 characters; a longer figure widens it, with
  // a character's room on either side.
  std::string style;
  if (survey.historyMiles > 8)
    style = "--col-miles:" + std::to_string(survey.historyMiles + 2) + "ch";
  TableBlocks table(out, "history", "Service history", kHistoryHead, survey.written, style);
  RecordFilter filter(v.filter, v.currentYear);
  RecordStream records(*v.log, v.recordCount, RecordStream::Order::kOldestFirst,
                       RecordStream::kLongRunLength);
  while (records.Next()) {
    const MaintenanceRecord& r = records.Record();
    if (!filter.Passes(r) || NeverWritten(r)) continue;
    table.NextRow();
    // The row is written in place. The figures are digits, commas, signs
    // and blanks: nothing to escape.
    const RecordCopy bytes(r);
    char* to = out.Room();
    to = Put(to, "<tr><td>");
    to = PutRecordNumber(records.Number(), to);
    to = Put(to, "</td><td>");
    to = PutStored(out, to, bytes, R::kServiceDate);
    to = Put(to, "</td><td>");
    to = WriteFigure(kHistoryMileageShape, r.Mileage(), to, true);
    to = Put(to, "</td><td>");
    to = PutStored(out, to, bytes, R::kDescription);
    to = Put(to, "</td><td>");
    to = PutStored(out, to, bytes, R::kDealerName);
    to = Put(to, "</td><td>");
    to = PutStored(out, to, bytes, R::kLocation);
    to = Put(to, "</td><td>");
    to = WriteAmount(r.Cost(), to);
    to = Put(to, "</td><td>");
    bool any = false;
    to = PutDocument(out, to, bytes, R::kDoc1Number, R::kDoc1Type, any);
    to = PutDocument(out, to, bytes, R::kDoc2Number, R::kDoc2Type, any);
    to = Put(to, "</td></tr>\n");
    out.Wrote(to);
  }
  table.End();
  out.Raw("</section>\n");
}

void WriteAnalysis(HtmlWriter& out, const ReportVehicle& v, const Survey& survey) {
  const float purchaseMileage = v.sheet.PurchaseMileage();
  out.Raw(
         "<section id=\"analysis\">\n<h2>Cost analysis</h2>\n<p>Every record in record order "
         "with the running figures since purchase at ")
      .Text(MilesText(purchaseMileage))
      .Raw(" miles, as the cost analysis screen shows them.</p>\n");
  // Each column's usual width, in characters, holds its pattern and a
  // character to spare on either side; a figure out of its pattern widens it.
  struct Column {
    std::string_view property;
    std::size_t width;
  };
  constexpr std::array<Column, 5> kColumns = {{{"--col-miles", 14},
                                               {"--col-new", 9},
                                               {"--col-cost", 11},
                                               {"--col-sum", 14},
                                               {"--col-per-mile", 13}}};
  std::string style;
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    const std::size_t needed = survey.analysisFigures[i] + 2;
    if (needed <= kColumns[i].width) continue;
    if (!style.empty()) style += ';';
    style += std::string(kColumns[i].property) + ':' + std::to_string(needed) + "ch";
  }
  TableBlocks table(out, "analysis", "Cost analysis", kAnalysisHead, survey.analysisRows, style);
  RecordFilter filter(v.filter, v.currentYear);
  CostRowCalculator calculator(purchaseMileage);
  RecordStream records(*v.log, v.recordCount, RecordStream::Order::kOldestFirst,
                       RecordStream::kLongRunLength);
  while (records.Next()) {
    const CostRow row = calculator.Add(records.Record());
    if (!filter.Passes(records.Record())) {
      if (StopsTheAnalysis(row)) break;
      continue;
    }
    table.NextRow();
    // The row is written in place. The figures are digits, commas, signs,
    // blanks and "n/a": nothing to escape.
    char* to = out.Room();
    to = Put(to, "<tr><td>");
    to = PutRecordNumber(records.Number(), to);
    to = Put(to, "</td><td>");
    // The date at its full width, blanks and all (RowDateText).
    const RecordCopy bytes(records.Record());
    const FieldScan date =
        ScanField<FieldUse::kHtml>(bytes.At(R::kServiceDate), R::kServiceDate.width);
    if (date.odd == 0) {
      std::memcpy(to, bytes.At(R::kServiceDate), R::kServiceDate.width);
      to += R::kServiceDate.width;
    } else {
      out.Wrote(to).Cp437(RowDateText(row));
      to = out.Room();
    }
    to = Put(to, "</td><td>");
    to = WriteFigure(kRowMileageShape, row.mileage, to);
    if (StopsTheAnalysis(row)) {
      // The screen's own words, where its row stops.
      to = Put(to,
               "</td><td colspan=\"4\" class=\"why\">Cost analysis is inoperative due to '0' "
               "mileage entry.</td></tr>\n");
      out.Wrote(to);
      break;
    }
    to = Put(to, "</td><td>");
    to = WriteFigure(kRowMilesShape, row.newMiles, to);
    to = Put(to, "</td><td>");
    to = WriteFigure(kRowCostShape, row.cost, to);
    to = Put(to, "</td><td>");
    to = WriteFigure(kRowCostShape, row.cumulativeCost, to);
    to = Put(to, "</td><td>");
    if (row.costPerMileDefined) {
      to = WriteFigure(kRowCostPerMileShape, row.costPerMile, to);
    } else {
      to = Put(to, kNoCostPerMile);
    }
    to = Put(to, "</td></tr>\n");
    out.Wrote(to);
  }
  table.End();
  if (survey.stopAt != 0) {
    out.Raw("<p class=\"stop\">The cost analysis stops at record ")
        .Text(Plain(survey.stopAt))
        .Text(survey.stopNeverWritten ? ", which was never written, so its mileage is 0."
                                      : ", whose mileage is 0.")
        .Raw(
            " The figures after it cannot be worked out, as on the cost analysis screen: "
            "enter the correct mileage in that record and make the report again.</p>\n");
  }
  out.Raw("</section>\n");
}

// The next service due, in the reminder's pattern ("21,000 miles"), and the
// date where the reminders set one.
std::optional<std::string> NextServiceText(const ReportVehicle& v, const Survey& survey) {
  const std::optional<float> due = NextServiceDue(survey.latestMileage, v.sheet.ServiceInterval());
  if (!due) return std::nullopt;
  std::string figure = FormatNumber("###,###", *due);
  figure.erase(0, figure.find_first_not_of(' '));
  return figure + " miles";
}

// What a buyer reads first: the services, the money, the last service and
// the next one due.
void WriteSummary(HtmlWriter& out, const ReportVehicle& v, const Survey& survey) {
  out.Raw("<section id=\"summary\" class=\"summary\">\n<h2>Summary</h2>\n<dl>\n");
  out.Raw("<dt>Services in total</dt><dd>").Text(Plain(survey.written)).Raw("</dd>\n");
  out.Raw("<dt>Money spent</dt><dd>").Text(AmountText(survey.moneySpent)).Raw("</dd>\n");
  out.Raw("<dt>Last service</dt><dd>");
  if (survey.lastService == 0) {
    out.Raw("<span class=\"none\">\u2014</span>");
  } else {
    const MaintenanceRecord& r = survey.lastServiceRecord;
    out.Raw("Record ").Text(Plain(survey.lastService));
    if (!IsBlank(r.View(R::kServiceDate))) out.Raw(", ").Stored(r.View(R::kServiceDate));
    out.Raw(", ").Text(HistoryMileageText(r)).Raw(" miles");
    if (!IsBlank(r.View(R::kDescription))) out.Raw(": ").Stored(r.View(R::kDescription));
    out.Raw(" (").Text(AmountText(r.Cost())).Raw(")");
  }
  out.Raw("</dd>\n<dt>Next service due</dt><dd>");
  const std::optional<std::string> due = NextServiceText(v, survey);
  if (due) {
    out.Text(*due);
    if (v.nextServiceDate)
      out.Raw(" or on ").Text(*v.nextServiceDate).Raw(", whichever comes first");
  } else if (v.nextServiceDate) {
    out.Raw("On ").Text(*v.nextServiceDate);
  } else {
    out.Raw("No maintenance interval on the vehicle sheet");
  }
  out.Raw("</dd>\n</dl>\n</section>\n");
}

// The foot: the date, and what `odovant verify` checks the report against,
// the record count and the SHA-256 of the csv export with the same filters
// (in words, and as attributes of the foot for the program).
void WriteFoot(HtmlWriter& out, const ReportVehicle& v, const ExportDigest& digest) {
  const RecordFilter filter(v.filter, v.currentYear);
  std::string command = "odovant export " + std::to_string(v.number) + " --format csv";
  if (!filter.Empty()) command += " " + filter.AsArguments();
  out.Raw("<footer id=\"verification\" data-vehicle=\"")
      .Text(std::to_string(v.number))
      .Raw("\" data-records=\"")
      .Text(std::to_string(digest.records))
      .Raw("\" data-sha256=\"")
      .Raw(digest.sha256);
  const FilterOptions& f = v.filter;
  const auto attribute = [&](std::string_view name, const std::string& value) {
    if (value.empty()) return;
    out.Raw("\" data-").Raw(name).Raw("=\"").Text(value);
  };
  attribute("since", f.since);
  attribute("until", f.until);
  attribute("mileage", f.mileage);
  for (std::size_t i = 0; i < f.match.size(); ++i) {
    attribute("match-" + std::to_string(i + 1), f.match[i]);
  }
  if (f.regex) attribute("regex", "yes");
  attribute("cost-over", f.costOver);
  out.Raw("\">\n<p>Made by Odovant on ")
      .Text(v.today)
      .Raw(".</p>\n<p>")
      .Text(Plain(digest.records))
      .Text(digest.records == 1 ? " record" : " records")
      .Raw(" in <code>")
      .Text(command)
      .Raw("</code>, whose SHA-256 is <code class=\"digest\">")
      .Raw(digest.sha256)
      .Raw("</code>. <code>odovant verify REPORT.html ")
      .Text(std::to_string(v.number))
      .Raw("</code> checks this report against the vehicle's records.</p>\n</footer>\n");
}

}  // namespace

ReportOutcome WriteServiceReport(const ReportVehicle& vehicle,
                                 const std::function<void(std::string_view)>& write,
                                 long long printLimit) {
  // Under way from the start; a report refused stops it unused.
  DigestWorker digest(vehicle);
  Survey survey = SurveyLog(vehicle, printLimit);
  ReportOutcome outcome;
  outcome.records = survey.written;
  outcome.undatedLeftOut = survey.undatedLeftOut;
  if (printLimit > 0 && survey.written > printLimit) {
    outcome.refused = true;
    outcome.printableFilters = PrintableFilters(vehicle, survey, printLimit);
    return outcome;
  }
  HtmlWriter out(write);
  WriteHead(out, vehicle, survey);
  out.Raw("<main>\n");
  WriteFigures(out, vehicle, survey);
  WriteChartSection(out, survey);
  WriteHistory(out, vehicle, survey);
  WriteAnalysis(out, vehicle, survey);
  WriteSummary(out, vehicle, survey);
  out.Raw("</main>\n");
  WriteFoot(out, vehicle, digest.Take());
  out.Raw("</body>\n</html>\n");
  out.Flush();
  return outcome;
}

ReportVehicle ReportVehicleOf(const Vehicle& vehicle, std::string today) {
  ReportVehicle report;
  report.number = vehicle.Slot();
  report.name = vehicle.StoredName();
  report.sheet = vehicle.Sheet();
  report.log = &vehicle.Log();
  report.recordCount = vehicle.Count();
  report.today = std::move(today);
  return report;
}

namespace {

// The next service date when the vehicle has a months interval: the date
// `odovant due` gives, from the reminders file and the log's last service
// date that reads. Worked out before the report opens the vehicle for
// itself; a vehicle whose reminders cannot be worked out has none.
std::optional<std::string> NextServiceDateOf(int slot, int currentYear) {
  DueRequest due;
  due.slots = {slot};
  due.today = Today();
  due.currentYear = currentYear;
  std::vector<std::string> problems;
  bool failed = false;
  const std::vector<VehicleDue> vehicles = EvaluateDue(due, problems, failed);
  if (failed || vehicles.empty() || !vehicles.front().nextDate) return std::nullopt;
  return IsoDate(*vehicles.front().nextDate);
}

}  // namespace

int RunReport(const ReportRequest& request, std::ostream& err) {
  const std::optional<std::string> nextServiceDate =
      NextServiceDateOf(request.slot, request.currentYear);
  const Vehicle vehicle = OpenVehicle(request.slot, VehicleUse::kAlongside);
  const long long count = vehicle.Count();
  if (count == 0) {
    // Nothing to report: no output file either.
    err << "odovant report: " << vehicle.Label() << " has no records: "
        << (vehicle.HasLog() ? LogFileName(request.slot) + " is empty"
                             : "there is no " + LogFileName(request.slot))
        << "\n";
    return 1;
  }
  ReportVehicle report =
      ReportVehicleOf(vehicle, request.today.empty() ? LocalDate() : request.today);
  report.filter = request.filter;
  report.currentYear = request.currentYear;
  report.nextServiceDate = nextServiceDate;
  OutputFile out(request.output);
  const ReportOutcome outcome = WriteServiceReport(
      report, [&](std::string_view piece) { out.Write(piece); },
      request.noPrintLimit ? 0 : kPrintableRecords);
  if (outcome.refused) {
    // Nothing written: the temporary file goes with `out`.
    err << "odovant report: " << Plain(outcome.records)
        << " records are more than a browser can print in one report (at most "
        << Plain(kPrintableRecords) << "); choose fewer with --since DATE, --until DATE, "
        << "--mileage FROM-TO, --match TEXT or --cost-over AMOUNT";
    if (!outcome.printableFilters.empty()) {
      err << ", for example:";
      for (const std::string& filters : outcome.printableFilters) {
        err << "\n  odovant report " << request.slot << " " << filters;
      }
    }
    err << "\n(--no-print-limit writes it all the same, for the screen)\n";
    return 1;
  }
  out.Commit();
  if (outcome.undatedLeftOut > 0) {
    err << "odovant report: --since/--until left out " << outcome.undatedLeftOut
        << (outcome.undatedLeftOut == 1 ? " record whose service date does not read\n"
                                        : " records whose service dates do not read\n");
  }
  return 0;
}

}  // namespace odovant
