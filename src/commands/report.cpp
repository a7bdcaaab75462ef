#include "commands/report.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <vector>

#include "base/format.h"
#include "base/local_date.h"
#include "commands/chart.h"
#include "commands/html.h"
#include "commands/lubelogger.h"
#include "commands/output.h"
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

// The long tables come as blocks of rows (TableBlocks below), each a table
// of its own. Their columns are fixed, so that every block lines up with the
// others and is laid out without measuring its rows; a block out of sight
// is neither laid out nor painted, and stands in for its rows at an
// estimated height (`--rows` times `--row`) until it has been shown once. A
// block clips what overflows it, so it is made as wide as its table.
// Each figure of the analysis fits its column with a character to spare on
// either side. A figure too wide for its pattern ("%1,500,000") would wrap
// inside its cell, cut in two: its column is widened instead, for every
// block alike, to the widest figure the first pass met (`--col-...`).
// Where the window is wide enough for the tables nothing scrolls sideways,
// and the heads stay in sight above their rows; the head's rule is a shadow,
// as a collapsed border would stay behind when the head moves.
// On paper the blocks of a table are one table again, the heads and columns
// after the first left out: one head at the top of every page, none inside
// a page, and no page left part empty before a block.
constexpr std::string_view kStyle = R"css(
:root { color-scheme: light; }
* { box-sizing: border-box; }
body { margin: 0 auto; max-width: 68rem; padding: 1.25rem; font-family: sans-serif;
  line-height: 1.45; color: #1a1a1a; background: #fff; }
header { border-bottom: 3px solid #1d4f91; padding-bottom: .6rem; margin-bottom: 1rem; }
.kicker { margin: 0; color: #1d4f91; font-weight: bold; letter-spacing: .04em; text-transform: uppercase; font-size: .85em; }
h1 { font-size: 1.9em; margin: .1rem 0; }
h2 { font-size: 1.25em; margin: 1.8rem 0 .6rem; padding-bottom: .2rem; border-bottom: 1px solid #c8c8c8;
  break-after: avoid; page-break-after: avoid; }
h3 { font-size: 1em; margin: 0 0 .35rem; color: #333; }
.made { margin: 0; color: #555; }
.facts { display: grid; grid-template-columns: repeat(auto-fit, minmax(15rem, 1fr)); gap: 1rem 2rem; }
dl { display: grid; grid-template-columns: max-content minmax(0, 1fr); gap: .15rem .9rem; margin: 0; }
dt { color: #555; }
dd { margin: 0; overflow-wrap: anywhere; white-space: pre-wrap; }
.none { color: #888; }
.figures { display: grid; grid-template-columns: repeat(auto-fit, minmax(12rem, 1fr)); gap: .75rem; margin: 0; }
.figures div { border: 1px solid #d5d5d5; border-radius: .35rem; padding: .55rem .75rem; }
.figures dt { font-size: .85em; }
.figures dd { font-size: 1.35em; font-weight: bold; white-space: pre; }
.figures dd.remark { font-size: .95em; font-weight: normal; white-space: normal; }
.note, .stop { background: #fff7e0; border-left: 4px solid #d79b00; padding: .45rem .7rem; }
figure { margin: 0; }
svg { display: block; width: 100%; min-width: 34rem; height: auto; max-height: 30rem;
  font-family: sans-serif; font-size: 12px; }
svg text { fill: #1a1a1a; }
svg .grid line { stroke: #e1e1e1; }
svg .axis rect { fill: none; stroke: #555; }
svg .ticks line { stroke: #555; }
svg .per-mile { fill: none; stroke: #1d4f91; stroke-width: 2.2; stroke-linejoin: round; }
svg .per-mile-dots circle { fill: #1d4f91; }
svg .cost { fill: #9a9a9a; stroke: #9a9a9a; }
svg path.cost { fill: none; }
figcaption { color: #555; font-size: .9em; margin-top: .3rem; }
.wide { overflow-x: auto; }
.blocks { overflow-x: auto; font-size: .9em; --row: 2.2em; }
.blocks.history { --row: 3em; }
.block { content-visibility: auto; contain-intrinsic-size: auto none auto calc(var(--rows) * var(--row)); }
.blocks.history .block { min-width: 54em; }
.blocks.analysis .block { width: var(--analysis-width); font-family: monospace, monospace; }
table { border-collapse: collapse; width: 100%; table-layout: fixed; }
th, td { padding: .3rem .45rem; border-bottom: 1px solid #dedede; text-align: left; vertical-align: top; }
td { overflow-wrap: anywhere; }
thead th { background: #eef2f8; box-shadow: inset 0 -2px #8a9bb4; padding-bottom: calc(.3rem + 2px);
  border-bottom: 0; vertical-align: bottom; }
table.history col.no { width: 4.3em; }
table.history col.date { width: 5.4em; }
table.history col.miles { width: var(--col-miles, 5.8em); }
table.history col.dealer, table.history col.place { width: 15%; }
table.history col.cost { width: 6.6em; }
table.history col.docs { width: 9.8em; }
table.history td:nth-child(n+4) { white-space: pre-wrap; }
table.history td:nth-child(1), table.history td:nth-child(3), table.history td:nth-child(7),
table.history th:nth-child(1), table.history th:nth-child(3), table.history th:nth-child(7) {
  text-align: right; }
table.history td:nth-child(2) { white-space: pre; }
table.analysis col.no { width: 9ch; }
table.analysis col.date { width: 10ch; }
table.analysis col.miles { width: var(--col-miles, 14ch); }
table.analysis col.new { width: var(--col-new, 9ch); }
table.analysis col.cost { width: var(--col-cost, 11ch); }
table.analysis col.sum { width: var(--col-sum, 14ch); }
table.analysis col.per-mile { width: var(--col-per-mile, 13ch); }
.blocks.analysis { --analysis-width: calc(19ch + var(--col-miles, 14ch) + var(--col-new, 9ch) +
  var(--col-cost, 11ch) + var(--col-sum, 14ch) + var(--col-per-mile, 13ch)); }
table.analysis td { white-space: pre-wrap; text-align: right; }
table.analysis th { font-family: sans-serif; text-align: right; }
table.analysis td:nth-child(2), table.analysis th:nth-child(2) { text-align: left; }
table.analysis td.why { font-family: sans-serif; white-space: normal; text-align: left; }
@media screen and (min-width: 56rem) {
  .blocks { overflow-x: visible; }
  thead th { position: sticky; top: 0; }
}
footer { margin-top: 2rem; color: #666; font-size: .85em; }
@page { margin: 14mm 12mm; }
@media print {
  body { max-width: none; padding: 0; font-size: 9.5pt; color: #000; background: #fff; }
  header { border-bottom-color: #000; }
  .kicker, .made, dt, figcaption, footer, .none { color: #000; }
  .figures div { border-color: #000; }
  .note, .stop { background: none; border-left-color: #000; }
  .figures { grid-template-columns: repeat(4, minmax(0, 1fr)); gap: .5em; }
  .figures dd { font-size: 1.2em; }
  svg { max-height: 8.5cm; min-width: 0; }
  .wide { overflow: visible; }
  .blocks { display: table; width: 100%; table-layout: fixed; border-collapse: collapse;
    overflow: visible; font-size: 8.5pt; }
  .blocks.analysis { width: var(--analysis-width); font-family: monospace, monospace; }
  .block, .block > table { display: contents; content-visibility: visible; }
  .block + .block colgroup, .block + .block thead { display: none; }
  thead { display: table-header-group; }
  thead th { background: none; box-shadow: none; border-bottom: 2px solid #000;
    padding-bottom: .18rem; }
  th, td { border-bottom-color: #999; padding: .18rem .3rem; }
  tr, figure, .figures div { break-inside: avoid; page-break-inside: avoid; }
  svg text { fill: #000; }
  svg .per-mile { stroke: #000; }
  svg .per-mile-dots circle { fill: #000; }
  svg .axis rect, svg .ticks line { stroke: #000; }
  svg .grid line { stroke: #ccc; }
  svg .cost { fill: #888; stroke: #888; }
}
@media (max-width: 40rem) {
  body { padding: .75rem; }
  h1 { font-size: 1.5em; }
  .blocks { font-size: .82rem; }
  table.history col.dealer, table.history col.place { width: auto; }
}
)css";

bool IsBlank(std::string_view stored) {
  return TrimStored(stored).empty();
}

std::string Plain(long long value) {
  return MilesText(static_cast<float>(value));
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

  long long written = 0;
  long long neverWritten = 0;
  std::vector<long long> neverWrittenListed;
  float latestMileage = 0;  // the last record's, as the reminder takes it
  float moneySpent = 0;
  long long stopAt = 0;  // the record whose zero mileage stops the analysis
  bool stopNeverWritten = false;
  bool complete = false;  // the analysis reached the last record
  CostRow lastRow;
  CostChart chart;
  // The longest text of the history's mileages, and of each figure column
  // of the analysis (mileage, new miles, cost, cumulative cost, cost per
  // mile) over the rows it shows.
  std::size_t historyMiles = 0;
  std::array<std::size_t, 5> analysisFigures{};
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

Survey SurveyLog(const ReportVehicle& v) {
  const float purchaseMileage = v.sheet.PurchaseMileage();
  Survey survey(v.recordCount);
  CostRowCalculator calculator(purchaseMileage);
  RecordStream records(*v.log, v.recordCount, RecordStream::Order::kOldestFirst,
                       RecordStream::kLongRunLength);
  while (records.Next()) {
    const MaintenanceRecord& record = records.Record();
    const long long number = records.Number();
    const bool never = NeverWritten(record);
    if (never) {
      ++survey.neverWritten;
      if (survey.neverWrittenListed.size() < kListedNeverWritten) {
        survey.neverWrittenListed.push_back(number);
      }
    } else {
      ++survey.written;
      Widest(survey.historyMiles, HistoryMileageText(record).size());
    }
    // In record order, as the analysis adds them.
    survey.moneySpent += record.Cost();
    if (number == v.recordCount) survey.latestMileage = record.Mileage();
    if (survey.stopAt != 0) continue;
    const CostRow row = calculator.Add(record);
    std::array<std::size_t, 5>& widest = survey.analysisFigures;
    Widest(widest[0], RowMileageText(row).size());
    if (StopsTheAnalysis(row)) {
      survey.stopAt = number;
      survey.stopNeverWritten = never;
      continue;
    }
    Widest(widest[1], RowNewMilesText(row).size());
    Widest(widest[2], RowCostText(row).size());
    Widest(widest[3], RowCumulativeCostText(row).size());
    Widest(widest[4], RowCostPerMileText(row).size());
    ++survey.chart.records;
    survey.chart.costs.Add({row.mileage, row.cost});
    if (row.costPerMileDefined) survey.chart.perMile.Add({row.mileage, row.costPerMile});
    if (number == v.recordCount) {
      survey.complete = true;
      survey.lastRow = row;
    }
  }
  return survey;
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

void WriteHead(HtmlWriter& out, const ReportVehicle& v) {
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
      .Raw(kStyle)
      .Raw("</style>\n</head>\n<body>\n<header>\n")
      .Raw("<p class=\"kicker\">Service history \u00b7 ")
      .Text(vehicle)
      .Raw("</p>\n<h1>");
  if (name.empty()) {
    out.Text(vehicle);
  } else {
    out.Stored(name);
  }
  out.Raw("</h1>\n<p class=\"made\">Report of ").Text(v.today).Raw("</p>\n</header>\n");

  const S& s = v.sheet;
  out.Raw("<section class=\"facts\" aria-label=\"The vehicle\">\n");
  out.Raw("<div><h3>Identification</h3><dl>\n");
  Fact(out, "Make", s.View(S::kMake));
  Fact(out, "Model", s.View(S::kModel));
  Fact(out, "Year", s.View(S::kYear));
  Fact(out, "Body type", s.View(S::kBodyType));
  Fact(out, "VIN", s.View(S::kVin));
  Fact(out, "Licence number", s.View(S::kLicenseNumber));
  Fact(out, "State", s.View(S::kLicenseState));
  out.Raw("</dl></div>\n<div><h3>Purchase</h3><dl>\n");
  Fact(out, "Date", s.View(S::kPurchaseDate));
  Figure(out, "Mileage", MilesText(s.PurchaseMileage()) + " miles");
  Figure(out, "Cost", AmountText(s.Number(S::kPurchaseCost)));
  Fact(out, "Dealer", s.View(S::kDealer));
  if (!IsBlank(s.View(S::kDealerAddress))) Fact(out, "Address", s.View(S::kDealerAddress));
  out.Raw("</dl></div>\n");
  const float salePrice = s.Number(S::kSalePrice);
  if (!IsBlank(s.View(S::kSaleDate)) || salePrice != 0 || !IsBlank(s.View(S::kBuyer)) ||
      !IsBlank(s.View(S::kBuyerAddress))) {
    out.Raw("<div><h3>Sale</h3><dl>\n");
    Fact(out, "Date", s.View(S::kSaleDate));
    Figure(out, "Price", AmountText(salePrice));
    Fact(out, "Buyer", s.View(S::kBuyer));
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

void AppendDocument(std::string_view number, std::string_view type, bool& any, HtmlWriter& out) {
  number = TrimStored(number);
  type = TrimStored(type);
  if (number.empty() && type.empty()) return;
  if (any) out.Raw("\n");
  any = true;
  if (!number.empty()) out.Raw("#").Stored(number);
  if (!number.empty() && !type.empty()) out.Raw(" ");
  out.Stored(type);
}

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
  RecordStream records(*v.log, v.recordCount, RecordStream::Order::kOldestFirst,
                       RecordStream::kLongRunLength);
  while (records.Next()) {
    const MaintenanceRecord& r = records.Record();
    if (NeverWritten(r)) continue;
    table.NextRow();
    out.Raw("<tr><td>")
        .Text(Plain(records.Number()))
        .Raw("</td><td>")
        .Stored(r.View(R::kServiceDate))
        .Raw("</td><td>")
        .Text(HistoryMileageText(r))
        .Raw("</td><td>")
        .Stored(r.View(R::kDescription))
        .Raw("</td><td>")
        .Stored(r.View(R::kDealerName))
        .Raw("</td><td>")
        .Stored(r.View(R::kLocation))
        .Raw("</td><td>")
        .Text(AmountText(r.Cost()))
        .Raw("</td><td>");
    bool any = false;
    AppendDocument(r.View(R::kDoc1Number), r.View(R::kDoc1Type), any, out);
    AppendDocument(r.View(R::kDoc2Number), r.View(R::kDoc2Type), any, out);
    out.Raw("</td></tr>\n");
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
  // The screen's rows: every record up to the one that stops the analysis.
  const long long rows = survey.stopAt != 0 ? survey.stopAt : v.recordCount;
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
  TableBlocks table(out, "analysis", "Cost analysis", kAnalysisHead, rows, style);
  CostRowCalculator calculator(purchaseMileage);
  RecordStream records(*v.log, v.recordCount, RecordStream::Order::kOldestFirst,
                       RecordStream::kLongRunLength);
  while (records.Next()) {
    const CostRow row = calculator.Add(records.Record());
    table.NextRow();
    out.Raw("<tr><td>")
        .Text(Plain(records.Number()))
        .Raw("</td><td>")
        .Cp437(RowDateText(row))
        .Raw("</td><td>")
        .Text(RowMileageText(row));
    if (StopsTheAnalysis(row)) {
      // The screen's own words, where its row stops.
      out.Raw(
          "</td><td colspan=\"4\" class=\"why\">Cost analysis is inoperative due to '0' "
          "mileage entry.</td></tr>\n");
      break;
    }
    out.Raw("</td><td>")
        .Text(RowNewMilesText(row))
        .Raw("</td><td>")
        .Text(RowCostText(row))
        .Raw("</td><td>")
        .Text(RowCumulativeCostText(row))
        .Raw("</td><td>")
        .Text(RowCostPerMileText(row))
        .Raw("</td></tr>\n");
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

}  // namespace

void WriteServiceReport(const ReportVehicle& vehicle,
                        const std::function<void(std::string_view)>& write) {
  Survey survey = SurveyLog(vehicle);
  HtmlWriter out(write);
  WriteHead(out, vehicle);
  out.Raw("<main>\n");
  WriteFigures(out, vehicle, survey);
  WriteChartSection(out, survey);
  WriteHistory(out, vehicle, survey);
  WriteAnalysis(out, vehicle, survey);
  out.Raw("</main>\n<footer>Made by Odovant on ")
      .Text(vehicle.today)
      .Raw(".</footer>\n</body>\n</html>\n");
  out.Flush();
}

ReportVehicle ReportVehicleOf(const Vehicle& vehicle, std::string today) {
  return {.number = vehicle.Slot(),
          .name = vehicle.StoredName(),
          .sheet = vehicle.Sheet(),
          .log = &vehicle.Log(),
          .recordCount = vehicle.Count(),
          .today = std::move(today)};
}

int RunReport(const ReportRequest& request, std::ostream& err) {
  const Vehicle vehicle = OpenVehicle(request.slot);
  const long long count = vehicle.Count();
  if (count == 0) {
    // Nothing to report: no output file either.
    err << "odovant report: " << vehicle.Label() << " has no records: "
        << (vehicle.HasLog() ? LogFileName(request.slot) + " is empty"
                             : "there is no " + LogFileName(request.slot))
        << "\n";
    return 1;
  }
  const ReportVehicle report =
      ReportVehicleOf(vehicle, request.today.empty() ? LocalDate() : request.today);
  OutputFile out(request.output);
  WriteServiceReport(report, [&](std::string_view piece) { out.Write(piece); });
  out.Commit();
  return 0;
}

}  // namespace odovant
