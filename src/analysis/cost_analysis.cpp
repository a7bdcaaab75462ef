#include "analysis/cost_analysis.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/cost_row_writer.h"
#include "base/cp437.h"
#include "data/record_stream.h"
#include "ui/idioms.h"

namespace odovant {
namespace {

// Widths of the double-line runs between the junctions of the screen's
// table head (junctions in columns 11, 23, 37, 49 and 64).
constexpr int kHeadRuns[] = {10, 11, 13, 11, 14, 16};

// The titles of the columns, without their separators.
constexpr std::string_view kScreenTitles[] = {"   DATE   ",  "  MILEAGE  ",    "  NEW MILES  ",
                                              "   COST    ", "   CUM.COST   ", "  CUM/COST/MI"};

constexpr std::string_view kPaperHead =
    "   DATE  |   MILEAGE  |  NEW MILES  |   COST    |   CUM.COST   |  CUM/COST/MI";
static_assert(kPaperHead.size() == 77);

// The labels of the current-cost results, all 36 wide.
constexpr std::string_view kCurrentMileageLabel = "Current mileage:                    ";
constexpr std::string_view kSinceLastLabel = "Miles since last maintenance:       ";
constexpr std::string_view kCurrentCostLabel = "Current cumulative cost/mile:       ";
static_assert(kCurrentMileageLabel.size() == 36 && kSinceLastLabel.size() == 36 &&
              kCurrentCostLabel.size() == 36);

// Rows between two separator lines, and separators between two pauses.
constexpr int kRowsPerSeparator = 3;
constexpr int kScreenSeparatorsPerPause = 5;
constexpr int kPaperSeparatorsPerPause = 12;
// Records and screen rows between two pauses (a separator after each three
// records), and the rows of the window they scroll in: exactly a page and
// its prompt.
constexpr int kScreenPageRecords = kRowsPerSeparator * kScreenSeparatorsPerPause;
constexpr int kScreenPageRows = kScreenPageRecords + kScreenSeparatorsPerPause;
constexpr int kWindowTop = 5;
static_assert(kScreenRows - kWindowTop + 1 == kScreenPageRows + 1);

bool IsYes(const std::string& answer) {
  return answer == "y" || answer == "Y" || answer == "yes";
}

std::string HeadRule(std::uint8_t junction) {
  std::string rule;
  bool first = true;
  for (const int run : kHeadRuns) {
    if (!first) rule.push_back(static_cast<char>(junction));
    rule.append(static_cast<std::size_t>(run), static_cast<char>(kDoubleHorizontal));
    first = false;
  }
  return rule;
}

std::string HeadTitles() {
  std::string titles;
  bool first = true;
  for (const std::string_view title : kScreenTitles) {
    if (!first) titles.push_back(static_cast<char>(kDoubleVertical));
    titles.append(title);
    first = false;
  }
  return titles;
}

// Title on row 1 and the double-line table head on rows 2 to 4.
void DrawHead(Session& s) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  con.SetWindow(1, kScreenRows);
  con.SetColor(kLightGrey, c.backColor);
  con.Clear();
  SetPair(s, c.hiliteColor, kLightGrey, kBlack, kLightGrey);
  // 80 columns: the head starts on row 2 without a line end.
  con.Write(AnalysisTitle(s.vehicleName, con.Today()));
  // Black on the screen background; with the monochrome set (a black
  // background) that would hide the head, so it is light grey on black.
  if (c.IsMonochrome()) {
    con.SetColor(kLightGrey, kBlack);
  } else {
    con.SetColor(kBlack, c.backColor);
  }
  con.WriteLine(HeadRule(kDoubleTeeDown));
  con.WriteLine(HeadTitles());
  con.WriteLine(HeadRule(kDoubleTeeUp));
}

// The zero-mileage stop: the row's date and mileage are on screen.
Step StopAtZeroMileage(Session& s) {
  Console& con = s.con;
  con.SetColor(s.colors.hiliteColor, kBlack);
  con.EndLine();
  con.EndLine();
  con.WriteLine("Cost analysis is inoperative due to '0' mileage entry.");
  con.EndLine();
  con.WriteLine("Enter correct mileage in appropriate record and re-try.");
  con.SetColor(kLightGrey, s.colors.backColor);
  con.EndLine();
  con.LineInput("press ENTER to resume at menu...");
  return Step::kReturnPoint;
}

// A stored single is zero exactly where its exponent byte is (every other
// exponent gives a number, the smallest as subnormals).
bool HasMileage(const std::uint8_t* record) {
  return record[MaintenanceRecord::kMileage.offset + 3] != 0;
}

// Whether the page that starts with the current record will never be seen:
// its answer is typed already, and the next page (whose rows and prompt
// fill the window) comes whole, with no zero mileage in either page to stop
// the analysis.
bool CoveredByTheNextPage(Session& s, const RecordStream& records, const CostRow& first) {
  return !StopsTheAnalysis(first) && records.AheadInRun(2 * kScreenPageRecords - 1, HasMileage) &&
         s.con.AnswerTypedAhead();
}

}  // namespace

Step RunCostAnalysis(Session& s) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  DrawHead(s);
  con.SetWindow(kWindowTop, kScreenRows);
  con.SetColor(kLightGrey, c.backColor);

  CostRowCalculator calculator(s.purchaseMileage);
  // The first page after reading one short run, the rest in long runs.
  RecordStream records(s.logFile, s.recordCount, RecordStream::Order::kOldestFirst,
                       RecordStream::kRunLength, RecordStream::kLongRunLength);
  int rows = 0;
  int separators = 0;
  while (records.Next()) {
    const CostRow row = calculator.Add(records.Record());
    s.cumulativeCost = calculator.CumulativeCost();
    if (rows == 0 && separators == 0 && CoveredByTheNextPage(s, records, row)) {
      // Its figures are worked out for the rows after it; its rows (all in
      // the colours the prompt leaves) go by as blank lines.
      for (int more = 1; more < kScreenPageRecords; ++more) {
        records.Next();
        calculator.Pass(records.Record());
      }
      s.cumulativeCost = calculator.CumulativeCost();
      con.EndLines(kScreenPageRows);
      separators = kScreenSeparatorsPerPause;
    } else {
      {
        // The row laid out before it goes to the screen; the date and
        // mileage are shown before a zero mileage stops the analysis.
        ComposedRow line(con);
        WriteRowStart(line, row);
        if (StopsTheAnalysis(row)) {
          line.Flush();
          return StopAtZeroMileage(s);
        }
        WriteRowFigures(line, row);
      }
      if (++rows == kRowsPerSeparator) {
        static const std::string kSeparator(kScreenCols, static_cast<char>(kSingleHorizontal));
        con.WriteLine(kSeparator);
        rows = 0;
        ++separators;
      }
    }
    if (separators == kScreenSeparatorsPerPause) {
      SetPair(s, c.hiliteColor, kLightGrey, kBlack, kLightGrey);
      con.LineInput("ENTER for more...");
      con.SetColor(kLightGrey, c.backColor);
      separators = 0;
    }
    // (A page passed over is never the last: its last record is not either.)
    if (records.Number() == s.recordCount) s.lastCostRow = row;
  }

  const std::string answer = con.LineInput("Print hardcopy (y/N)? ");
  return IsYes(answer) ? Step::kCostPrint : Step::kCurrentCost;
}

Step PrintCostAnalysis(Session& s) {
  Console& con = s.con;
  Printer& printer = con.Print();
  con.LineInput("Press ENTER when printer is ready...");
  con.WriteLine("Printing Cost Analysis...");

  // 80 columns: the next line starts on the next printer line.
  printer.Write(AnalysisTitle(s.vehicleName, con.Today()));
  printer.WriteLine(std::string(kScreenCols, '='));
  printer.WriteLine(kPaperHead);
  printer.WriteLine(std::string(kScreenCols, '='));

  // The screen has already met every record without a zero mileage.
  CostRowCalculator calculator(s.purchaseMileage);
  RecordStream records(s.logFile, s.recordCount, RecordStream::Order::kOldestFirst,
                       RecordStream::kLongRunLength);
  int rows = 0;
  int separators = 0;
  while (records.Next()) {
    const CostRow row = calculator.Add(records.Record());
    s.cumulativeCost = calculator.CumulativeCost();
    WriteCostRow(printer, row);
    if (++rows == kRowsPerSeparator) {
      printer.Tab(20);
      printer.WriteLine(std::string(40, '_'));
      rows = 0;
      ++separators;
    }
    if (separators == kPaperSeparatorsPerPause) {
      // A printer that fails shows it before the page prompt is written.
      printer.Flush();
      con.LineInput("Ready printer for next page...");
      separators = 0;
    }
  }

  printer.EndLine();
  printer.Tab(60);
  printer.WriteLine("ODOVANT 2.1 hardcopy");
  // A printer that fails shows it here, before the next question is
  // written. The hard copy goes as one job.
  printer.Flush();
  printer.EndJob();
  return Step::kCurrentCost;
}

Step RunCurrentCost(Session& s) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  const std::string answer = con.LineInput("Figure current cost/mile (y/N)?");
  if (!IsYes(answer)) return Step::kReturnPoint;

  // Rows 1 to 4 keep the title and the table head above the repeated row.
  con.SetWindow(kWindowTop, kScreenRows);
  con.SetColor(kLightGrey, c.backColor);
  con.Clear();
  con.Locate(5, 5);
  con.WriteLine("Most recent maintenance cost/mile:  ");
  WriteCostRow(con, s.lastCostRow);

  con.SetColor(c.hiliteColor, kBlack);
  con.Locate(10, 5);
  con.WriteLine("Do not enter a comma");
  con.SetColor(kLightGrey, c.backColor);
  con.Locate(9, 5);
  const float typed = con.InputNumber("ENTER current mileage for this vehicle: ");

  // Three labels of 36 characters: the results start in column 41. The
  // first line also covers the prompt and the answer up to column 58.
  con.Locate(9, 5);
  con.Write(kCurrentMileageLabel);
  con.Write(FormatNumber(kMilesPattern, typed));
  con.Blanks(11);
  con.EndLine();

  const float sinceLast = typed - s.lastCostRow.mileage;
  con.Locate(10, 5);
  con.Write(kSinceLastLabel);
  con.WriteLine(FormatNumber(kMilesPattern, sinceLast));

  const float sincePurchase = typed - s.purchaseMileage;
  con.Locate(11, 5);
  con.Write(kCurrentCostLabel);
  con.WriteLine(FormatCostPerMile(DivideCost(s.cumulativeCost, sincePurchase)));

  SetPair(s, c.hiliteColor, kLightGrey, kBlack, kLightGrey);
  con.Locate(20, 10);
  con.LineInput("ENTER for menu...");
  return Step::kReturnPoint;
}

}  // namespace odovant
