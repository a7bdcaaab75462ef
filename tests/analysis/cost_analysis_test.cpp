/*
 * Checks the steps of a maintenance cost analysis, that is the table on the screen, its printed
 * copy and the current cost question, by running them on a log file with scripted answers. Most
 * tests go through Visit, which writes the log and fills the session that the steps share. The
 * table step leaves its last row and the cumulative cost in that session, printing must not change
 * them, and the current cost step runs after the table because its results rest on them. Screens
 * are checked on the live display or on snapshots, one for each input asked.
 */
#include "analysis/cost_analysis.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/file_error.h"
#include "data/cost_rows.h"
#include "data/record_stream.h"
#include "support/test_support.h"
#include "support/vehicle_files.h"

namespace odovant {
namespace {

using testing::StepHarness;
using testing::TempDir;
using testing::TextAt;

struct Entry {
  float mileage;
  std::string date;
  float cost;
};

// Vehicle 1's log of oil changes.
void WriteLog(const std::vector<Entry>& entries) {
  std::vector<MaintenanceRecord> records;
  for (const Entry& e : entries) {
    MaintenanceRecord record;
    record.SetNumber(MaintenanceRecord::kMileage, e.mileage);
    record.SetText(MaintenanceRecord::kServiceDate, e.date, Justify::kLeft);
    record.SetText(MaintenanceRecord::kDescription, "Oil change", Justify::kLeft);
    record.SetNumber(MaintenanceRecord::kCost, e.cost);
    records.push_back(record);
  }
  testing::WriteLog(1, records);
}

// count records of mileage 1000 n and cost 10, dated 01/nn/90.
std::vector<Entry> EvenEntries(int count) {
  std::vector<Entry> entries;
  for (int n = 1; n <= count; ++n) {
    // Tens and units of n make the day, 16 giving "16". Days past 31 are not real dates and from
    // 100 on they repeat, so tests of long logs tell the records apart by mileage.
    const std::string day = {static_cast<char>('0' + n % 100 / 10),
                             static_cast<char>('0' + n % 10)};
    entries.push_back({1000.0f * static_cast<float>(n), "01/" + day + "/90", 10});
  }
  return entries;
}

// An 80-column line with each text starting at its column.
std::string Cols(std::initializer_list<std::pair<int, std::string>> pieces) {
  std::string line(80, ' ');
  for (const auto& [col, text] : pieces) {
    // Columns count from 1 and string positions from 0. A piece replaces as many characters as it
    // has, which keeps the line at 80 as long as it ends by column 80; a longer one would lengthen
    // the line, and a later piece overwrites an earlier one.
    line.replace(static_cast<std::size_t>(col - 1), text.size(), text);
  }
  return line;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A row of the table as it stands on the screen (80 columns).
std::string Row(const std::string& date, const std::string& mileage, const std::string& newMiles,
                const std::string& cost, const std::string& cumulative,
                const std::string& perMile) {
  // The fields begin at fixed columns whatever the length of the one before. A wide figure such as
  // %1,234,567 in the new miles takes columns 26 to 35 and still ends before the cost at 39.
  return Cols(
      {{1, date}, {9, mileage}, {26, newMiles}, {39, cost}, {52, cumulative}, {68, perMile}});
}

// Padded to 33 characters because the title puts 33 before it and 14 after it, which makes exactly
// 80 columns.
const std::string kName = "Blue wagon                       ";  // 33
const std::string kTitle = "   Maintenance Cost Analysis for " + kName + "  03-15-1991  ";
const std::string kSeparator(80, '\xC4');

// The three records most tests use, bought at 10,000 miles.
const std::vector<Entry> kThree = {
    {12000, "01/05/90", 100}, {15000, "03/10/90", 250.5f}, {20000, "06/20/90", 249.5f}};
// Cost per mile is the cumulative cost over the miles since purchase, not over the new miles: 100
// / 2,000 = 0.05, then 350.50 / 5,000 = 0.0701 and 600 / 10,000 = 0.06. New miles count from the
// record before, or from the purchase for the first row.
const std::string kRow1 =
    Row("01/05/90", "      12,000", "  2,000", "$  100.00", "$  100.00", "$0.050000");
const std::string kRow2 =
    Row("03/10/90", "      15,000", "  3,000", "$  250.50", "$  350.50", "$0.070100");
const std::string kRow3 =
    Row("06/20/90", "      20,000", "  5,000", "$  249.50", "$  600.00", "$0.060000");

// A vehicle visit as the history viewer leaves it on a yes to the cost
// analysis: log open and counted, purchase mileage and name read, the no-data
// recovery in force, window rows 3 to 25 in 7 on the background.
struct Visit {
  Visit(const std::vector<Entry>& entries, float purchaseMileage, std::vector<std::string> lines,
        ColorSet colors = ColorSet::Color())
      : h(std::move(lines)) {
    // The log has to exist before it is opened and counted below. Its directory is already
    // current, as the members are built before this body runs.
    WriteLog(entries);
    Session& s = h.session;
    s.colors = colors;
    s.menuChoice = 2;
    s.vehicleSlot = 1;
    s.logFile.Open(LogFileName(1), MaintenanceRecord::kLength);
    s.sheetFile.Open(SheetFileName(1), VehicleSheet::kLength);
    s.recordCount = s.logFile.Count();
    s.purchaseMileage = purchaseMileage;
    s.vehicleName = kName;
    s.recovery = Recovery::kNoData;
    h.con.SetWindow(3, 25);
    h.con.SetColor(7, colors.backColor);
  }
  Session& S() { return h.session; }
  const Screen& Display() const { return h.con; }
  const std::vector<odovant::Screen>& Shots() const { return h.backend.Snapshots(); }
  // The cast is unchecked, so it holds only as long as the harness gives its console a
  // CapturePrinterSink.
  const std::vector<std::string>& Printed() {
    return static_cast<CapturePrinterSink&>(h.con.Print().Sink()).Lines();
  }

  TempDir dir;  // made current before the log is written
  // Declared after dir, so it is destroyed first: the session with its open files goes before the
  // directory that holds them.
  StepHarness h;
};

TEST(CostAnalysisScreen, OneRecordHasNoSeparatorAndAsksOnTheNextLine) {
  Visit v({{45678, "03/15/91", 45}}, 0, {""});
  EXPECT_EQ(RunCostAnalysis(v.S()), Step::kCurrentCost);
  const auto& shot = v.Shots().at(0);
  EXPECT_EQ(shot.RowText(1), kTitle);
  EXPECT_EQ(shot.RowText(5),
            Row("03/15/91", "      45,678", " 45,678", "$   45.00", "$   45.00", "$0.000985"));
  EXPECT_EQ(shot.RowText(6), Cols({{1, "Print hardcopy (y/N)? "}}));
  // The window now starts below the four head lines, so later scrolling moves the rows and prompts
  // but not the head.
  EXPECT_EQ(v.Display().WindowTop(), 5);
  EXPECT_EQ(v.Display().WindowBottom(), 25);

  const CostRow& last = v.S().lastCostRow;
  EXPECT_EQ(last.serviceDate, "03/15/91");
  EXPECT_EQ(last.mileage, 45678.0f);
  EXPECT_EQ(last.newMiles, 45678.0f);
  EXPECT_EQ(last.cost, 45.0f);
  EXPECT_EQ(last.cumulativeCost, 45.0f);
  // Exact equality is possible because the test makes the same single-precision division as the
  // row; 45 / 45,678 is about 0.000985.
  EXPECT_EQ(last.costPerMile, 45.0f / 45678.0f);
  EXPECT_TRUE(last.costPerMileDefined);
  EXPECT_EQ(v.S().cumulativeCost, 45.0f);
}

TEST(CostAnalysisScreen, HeadGlyphsColumnsAndColours) {
  struct Case {
    ColorSet colors;
    int titleFg, titleBg, headFg, headBg;
  };
  for (const Case& c :
       {Case{ColorSet::Color(), 4, 7, 0, 1}, Case{ColorSet::Monochrome(), 0, 7, 7, 0}}) {
    Visit v(kThree, 10000, {""}, c.colors);
    RunCostAnalysis(v.S());
    const odovant::Screen& screen = v.Display();
    SCOPED_TRACE(c.colors.hiliteColor);
    EXPECT_EQ(screen.RowText(1), kTitle);
    std::string rule2(80, '\xCD'), rule4(80, '\xCD');
    // The joints of both rules stand at the head's vertical bars: the ten characters of the DATE
    // field put the first bar at column 11, the eleven of MILEAGE the next at 23.
    for (const int col : {11, 23, 37, 49, 64}) {
      rule2[static_cast<std::size_t>(col - 1)] = '\xCB';
      rule4[static_cast<std::size_t>(col - 1)] = '\xCA';
    }
    EXPECT_EQ(screen.RowText(2), rule2);
    EXPECT_EQ(screen.RowText(3),
              "   DATE   \xBA  MILEAGE  \xBA  NEW MILES  \xBA   COST    \xBA   CUM.COST   "
              "\xBA  CUM/COST/MI   ");
    EXPECT_EQ(screen.RowText(4), rule4);
    for (const int col : {1, 80}) {
      EXPECT_EQ(screen.At(1, col).fg, c.titleFg);
      EXPECT_EQ(screen.At(1, col).bg, c.titleBg);
    }
    for (const auto& [row, col] : {std::pair{2, 1}, {2, 80}, {3, 77}, {4, 64}}) {
      EXPECT_EQ(screen.At(row, col).fg, c.headFg) << row << "," << col;
      EXPECT_EQ(screen.At(row, col).bg, c.headBg) << row << "," << col;
    }
    // The rows and the rest of the screen in 7 on the background.
    EXPECT_EQ(screen.At(5, 1).fg, 7);
    EXPECT_EQ(screen.At(5, 1).bg, c.colors.backColor);
    EXPECT_EQ(screen.At(20, 40).bg, c.colors.backColor);
  }
}

TEST(CostAnalysisScreen, ThreeRecordsThenASeparator) {
  Visit v(kThree, 10000, {"n"});
  EXPECT_EQ(RunCostAnalysis(v.S()), Step::kCurrentCost);
  const auto& shot = v.Shots().at(0);
  EXPECT_EQ(shot.RowText(5), kRow1);
  EXPECT_EQ(shot.RowText(6), kRow2);
  EXPECT_EQ(shot.RowText(7), kRow3);
  EXPECT_EQ(shot.RowText(8), kSeparator);
  EXPECT_EQ(shot.RowText(9), Cols({{1, "Print hardcopy (y/N)? "}}));
  EXPECT_EQ(v.S().lastCostRow.serviceDate, "06/20/90");
  EXPECT_EQ(v.S().lastCostRow.cumulativeCost, 600.0f);
  EXPECT_EQ(v.S().cumulativeCost, 600.0f);
}

TEST(CostAnalysisScreen, PrintQuestionAnswers) {
  // The answer is matched as a whole and without trimming: y, Y and yes mean yes, while YES in
  // capitals or a y after a blank counts as no.
  for (const auto& [answer, next] : {std::pair<std::string, Step>{"y", Step::kCostPrint},
                                     {"Y", Step::kCostPrint},
                                     {"yes", Step::kCostPrint},
                                     {"YES", Step::kCurrentCost},
                                     {"", Step::kCurrentCost},
                                     {" y", Step::kCurrentCost},
                                     {"n", Step::kCurrentCost}}) {
    Visit v(kThree, 10000, {answer});
    EXPECT_EQ(RunCostAnalysis(v.S()), next) << '"' << answer << '"';
  }
}

TEST(CostAnalysisScreen, FifteenRowsFillThePageBeforeThePause) {
  Visit v(EvenEntries(15), 0, {"", ""});
  EXPECT_EQ(RunCostAnalysis(v.S()), Step::kCurrentCost);
  ASSERT_EQ(v.Shots().size(), 2u);
  const auto& pause = v.Shots()[0];
  int record = 0;
  for (int row = 5; row <= 24; ++row) {
    // A group is three records and a separator, four rows in all, so rows 8, 12, 16, 20 and 24 are
    // separators and the 20 rows hold 15 records.
    if ((row - 5) % 4 == 3) {
      EXPECT_EQ(pause.RowText(row), kSeparator) << row;
    } else {
      ++record;
      // The first 20 columns are the date and the 12-wide mileage. A one-digit record number needs
      // one more blank to keep the figure right-aligned: 7 blanks before 1,000 and 6 before 10,000
      // both make 12.
      EXPECT_EQ(TextAt(pause, row, 1, 20),
                "01/" + std::string(record < 10 ? "0" : "") + std::to_string(record) + "/90" +
                    std::string(record < 10 ? 7 : 6, ' ') + std::to_string(record) + ",000")
          << row;
    }
  }
  EXPECT_EQ(record, 15);
  EXPECT_EQ(pause.RowText(25), Cols({{1, "ENTER for more..."}}));
  EXPECT_EQ(pause.At(25, 1).fg, 4);
  EXPECT_EQ(pause.At(25, 1).bg, 7);
  // The pause comes even after the last row; the question follows it.
  const auto& question = v.Shots()[1];
  // ENTER on the bottom line scrolls the window up by one, which moves the pause prompt to row 24
  // and frees row 25 for the question.
  EXPECT_EQ(question.RowText(24), Cols({{1, "ENTER for more..."}}));
  EXPECT_EQ(question.RowText(25), Cols({{1, "Print hardcopy (y/N)? "}}));
  EXPECT_EQ(question.At(25, 1).fg, 7);
  EXPECT_EQ(question.At(25, 1).bg, 1);
  EXPECT_EQ(question.RowText(3).substr(0, 10), "   DATE   ");
}

TEST(CostAnalysisScreen, SixteenthRowOnTheNextPage) {
  Visit v(EvenEntries(16), 0, {"", ""});
  RunCostAnalysis(v.S());
  ASSERT_EQ(v.Shots().size(), 2u);
  const auto& question = v.Shots()[1];
  // Two scrolls, one for ENTER and one for the sixteenth row, have moved the pause prompt from row
  // 25 to 23. Record 16 opens a new group of three, so no separator follows it.
  EXPECT_EQ(question.RowText(23), Cols({{1, "ENTER for more..."}}));
  EXPECT_EQ(question.RowText(24),
            Row("01/16/90", "      16,000", "  1,000", "$   10.00", "$  160.00", "$0.010000"));
  EXPECT_EQ(question.RowText(25), Cols({{1, "Print hardcopy (y/N)? "}}));
  EXPECT_EQ(v.S().lastCostRow.serviceDate, "01/16/90");
}

// Rows whose figures go through the patterns' edge cases, each checked as a
// whole screen row.
TEST(CostAnalysisScreen, FiguresThroughThePatterns) {
  struct Case {
    const char* what;
    float purchaseMileage;
    std::vector<Entry> entries;
    std::vector<std::string> rows;
  };
  // A figure too wide for its field starts with a percent sign. Cost per mile has one place before
  // the point, so 12.5 and -0.02 overflow; cost has five, so 65565.55 fits and 123456 does not. In
  // the single-precision case neighbouring floats are 1 apart: 16,776,000 - 1.5 becomes
  // 16,775,998, and 16,776,002 less that, less 1.5, is 2.5, shown as 3.
  const std::vector<Case> cases = {
      {"out of mileage order: negative new miles after the higher mileage",
       0,
       {{10000, "01/01/90", 100}, {30000, "02/01/90", 100}, {20000, "03/01/90", 100}},
       {Row("01/01/90", "      10,000", " 10,000", "$  100.00", "$  100.00", "$0.010000"),
        Row("02/01/90", "      30,000", " 20,000", "$  100.00", "$  200.00", "$0.006667"),
        Row("03/01/90", "      20,000", "-10,000", "$  100.00", "$  300.00", "$0.015000")}},
      {"purchase mileage 0: miles since purchase are the odometer reading",
       0,
       {{1234, "05/05/90", 12.34f}},
       {Row("05/05/90", "       1,234", "  1,234", "$   12.34", "$   12.34", "$0.010000")}},
      {"purchase mileage above the record's: negative miles and cost per mile",
       50000,
       {{45000, "05/05/90", 100}},
       {Row("05/05/90", "      45,000", " -5,000", "$  100.00", "$  100.00", "$%-0.020000")}},
      {"cost per mile of 10 or more",
       0,
       {{80, "05/05/90", 1000}},
       {Row("05/05/90", "          80", "     80", "$ 1000.00", "$ 1000.00", "$%12.500000")}},
      {"mileage of 0.5 is not zero",
       0,
       {{0.5f, "05/05/90", 10}},
       {Row("05/05/90", "           1", "      1", "$   10.00", "$   10.00", "$%20.000000")}},
      {"mileage equal to the purchase mileage: no cost per mile, the rows go on",
       12000,
       {{12000, "05/05/90", 50}, {13000, "06/06/90", 50}},
       {Row("05/05/90", "      12,000", "      0", "$   50.00", "$   50.00", "$     n/a"),
        Row("06/06/90", "      13,000", "  1,000", "$   50.00", "$  100.00", "$0.100000")}},
      {"wide figures overflow their fields without moving the next column",
       0,
       {{1234567, "05/05/90", 123456}},
       {Row("05/05/90", "    %1,234,567", "%1,234,567", "$%123456.00", "$%123456.00",
            "$0.099999")}},
      // Single precision, in the order written: running figures held in
      // double, or subtracted in another order, show 2 new miles in row 2.
      // The cumulative cost is the single-precision sum (65,565.55, where the
      // decimal sum is 65,565.56).
      {"single-precision arithmetic in its order",
       1.5f,
       {{16776000, "05/05/90", 65565.55f}, {16776002, "06/06/90", 0.01f}},
       {Row("05/05/90", "    %16,776,000", "%16,775,998", "$65565.55", "$65565.55", "$0.003908"),
        Row("06/06/90", "    %16,776,002", "      3", "$    0.01", "$65565.55", "$0.003908")}},
      {"cost per mile rounded from the single-precision quotient",
       0,
       {{3, "05/05/90", 8.35f}},
       {Row("05/05/90", "           3", "      3", "$    8.35", "$    8.35", "$2.783334")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Visit v(c.entries, c.purchaseMileage, {""});
    EXPECT_EQ(RunCostAnalysis(v.S()), Step::kCurrentCost);
    const auto& shot = v.Shots().at(0);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(shot.RowText(5 + static_cast<int>(i)), c.rows[i]) << "row " << i + 1;
    }
  }
}

TEST(CostAnalysisScreen, ZeroMileageInTheThirdRecordStops) {
  for (const ColorSet colors : {ColorSet::Color(), ColorSet::Monochrome()}) {
    SCOPED_TRACE(colors.hiliteColor);
    std::vector<Entry> entries = kThree;
    // A mileage of exactly 0 ends the analysis, while the 0.5 in the cases above goes through.
    entries[2].mileage = 0;
    entries.push_back({25000, "07/01/90", 10});
    Visit v(entries, 10000, {""}, colors);
    // A marker that no date in the log can match. A stopped analysis must leave the stored row
    // alone, even though two complete rows were shown before the stop.
    v.S().lastCostRow.serviceDate = "untouched";
    EXPECT_EQ(RunCostAnalysis(v.S()), Step::kReturnPoint);
    ASSERT_EQ(v.Shots().size(), 1u);  // no question asked
    const auto& shot = v.Shots()[0];
    EXPECT_EQ(shot.RowText(5), kRow1);
    EXPECT_EQ(shot.RowText(6), kRow2);
    EXPECT_EQ(shot.RowText(7), Cols({{1, "06/20/90           0"}}));
    EXPECT_EQ(shot.RowText(8), std::string(80, ' '));
    EXPECT_EQ(shot.RowText(9),
              Cols({{1, "Cost analysis is inoperative due to '0' mileage entry."}}));
    EXPECT_EQ(shot.RowText(10), std::string(80, ' '));
    EXPECT_EQ(shot.RowText(11),
              Cols({{1, "Enter correct mileage in appropriate record and re-try."}}));
    EXPECT_EQ(shot.RowText(12), std::string(80, ' '));
    EXPECT_EQ(shot.RowText(13), Cols({{1, "press ENTER to resume at menu..."}}));
    EXPECT_EQ(shot.At(9, 1).fg, colors.hiliteColor);
    EXPECT_EQ(shot.At(9, 1).bg, 0);
    EXPECT_EQ(shot.At(11, 1).fg, colors.hiliteColor);
    EXPECT_EQ(shot.At(13, 1).fg, 7);
    EXPECT_EQ(shot.At(13, 1).bg, colors.backColor);
    EXPECT_EQ(v.S().lastCostRow.serviceDate, "untouched");
  }
}

TEST(CostAnalysisScreen, FailingLogReadReachesTheRecovery) {
  Visit v(kThree, 10000, {""});
  // Closing the log after it was counted makes reading it fail, and the step has to let the
  // FileError through to its caller.
  v.S().logFile.Close();
  EXPECT_THROW(RunCostAnalysis(v.S()), FileError);
}

TEST(PrintedCostAnalysis, TwoAndThreeRecords) {
  const std::string head =
      "   DATE  |   MILEAGE  |  NEW MILES  |   COST    |   CUM.COST   |  CUM/COST/MI";
  const std::string equals(80, '=');
  const std::string closing = std::string(59, ' ') + "ODOVANT 2.1 hardcopy";
  const std::string underscores = std::string(19, ' ') + std::string(40, '_');
  struct Case {
    std::size_t records;
    std::vector<std::string> lines;
  };
  // Paper gets = and | where the screen has line glyphs, and underscores for the separator. Rows
  // lose their trailing blanks but the title keeps its two. Two records end without a separator,
  // three with one.
  for (const Case& c :
       {Case{2, {kTitle, equals, head, equals, TrimRight(kRow1), TrimRight(kRow2), "", closing}},
        Case{3,
             {kTitle, equals, head, equals, TrimRight(kRow1), TrimRight(kRow2), TrimRight(kRow3),
              underscores, "", closing}}}) {
    SCOPED_TRACE(c.records);
    Visit v(std::vector<Entry>(kThree.begin(), kThree.begin() + static_cast<long>(c.records)),
            10000, {"y", ""});
    ASSERT_EQ(RunCostAnalysis(v.S()), Step::kCostPrint);
    // Copied before printing, because the print step goes through the costs again in the same
    // session. The current cost needs the totals afterwards, so they must come out the same:
    // 600.00 for three records, not 1,200.00.
    const CostRow shown = v.S().lastCostRow;
    EXPECT_EQ(PrintCostAnalysis(v.S()), Step::kCurrentCost);
    EXPECT_EQ(v.Printed(), c.lines);
    EXPECT_EQ(v.S().lastCostRow.serviceDate, shown.serviceDate);
    EXPECT_EQ(v.S().cumulativeCost, shown.cumulativeCost);

    // On the screen: the ready prompt at the cursor's line, then the notice.
    const auto& ready = v.Shots().at(1);
    // Rows start at 5, so the print question is at 5 + records, plus 1 with a separator, and the
    // ready prompt is one below it: row 8 for two records, row 10 for three.
    const int row = static_cast<int>(c.records) + (c.records == 3 ? 1 : 0) + 6;
    EXPECT_EQ(ready.RowText(row), Cols({{1, "Press ENTER when printer is ready..."}}));
    EXPECT_EQ(v.Display().RowText(row + 1), Cols({{1, "Printing Cost Analysis..."}}));
    EXPECT_EQ(v.Display().CursorRow(), row + 2);
    EXPECT_EQ(v.Display().CursorCol(), 1);
  }
}

// A printer that notes how many inputs had been asked when each line came.
class OrderedSink : public PrinterSink {
 public:
  explicit OrderedSink(const ScriptedBackend& backend) : backend_(backend) {}
  void Line(std::string_view text) override {
    // The text is copied because the view need not outlast the call. The snapshot count is the
    // number of inputs asked so far: 1 after the ready prompt, 2 after the page prompt.
    lines_.emplace_back(std::string(text), backend_.Snapshots().size());
  }
  void Flush() override {}
  void Close() override {}
  std::vector<std::pair<std::string, std::size_t>> lines_;

 private:
  const ScriptedBackend& backend_;
};

TEST(PrintedCostAnalysis, ThirtySixRecordsPauseOnceAfterTheTwelfthSeparator) {
  TempDir dir;
  WriteLog(EvenEntries(36));
  ScriptedBackend backend({"", ""});
  auto sink = std::make_unique<OrderedSink>(backend);
  // Taken before the move: the console then owns the sink and the pointer is empty, but the object
  // stays where it is and can be read as long as the console lives.
  OrderedSink& printed = *sink;
  Console con(backend, std::move(sink));
  Session s(con);
  s.colors = ColorSet::Color();
  s.logFile.Open(LogFileName(1), MaintenanceRecord::kLength);
  s.recordCount = s.logFile.Count();
  s.vehicleName = kName;
  con.SetWindow(5, 25);
  con.SetColor(7, 1);

  EXPECT_EQ(PrintCostAnalysis(s), Step::kCurrentCost);
  ASSERT_EQ(backend.Snapshots().size(), 2u);
  EXPECT_NE(backend.Snapshots()[1]
                .RowText(backend.Snapshots()[1].CursorRow())
                .find("Ready printer for next page..."),
            std::string::npos);
  // 4 head lines, 36 rows with 12 separators, the empty and the closing line.
  ASSERT_EQ(printed.lines_.size(), 4u + 48u + 2u);
  const std::string underscores = std::string(19, ' ') + std::string(40, '_');
  for (std::size_t i = 0; i < 48; ++i) {
    const auto& [text, asked] = printed.lines_[4 + i];
    if (i % 4 == 3) {
      EXPECT_EQ(text, underscores) << i;
    } else {
      EXPECT_EQ(text.substr(0, 3), "01/") << i;
    }
    // All 48 lines carry 1, so the page prompt comes after the last of them, and the two closing
    // lines carry 2. The pause is made although no record is left to print.
    EXPECT_EQ(asked, 1u) << "line " << i << " printed before the page prompt";
  }
  EXPECT_EQ(printed.lines_[52], std::make_pair(std::string(), std::size_t{2}));
  EXPECT_EQ(printed.lines_[53],
            std::make_pair(std::string(59, ' ') + "ODOVANT 2.1 hardcopy", std::size_t{2}));
  EXPECT_EQ(s.cumulativeCost, 360.0f);
}

class FailingSink : public PrinterSink {
 public:
  void Line(std::string_view) override {
    throw FileError(kPrinterFileName, FileOp::kPrint, "printer not ready");
  }
  void Flush() override {}
  void Close() override {}
};

TEST(PrintedCostAnalysis, PrinterFailureReachesTheRecovery) {
  TempDir dir;
  WriteLog(kThree);
  ScriptedBackend backend({""});
  Console con(backend, std::make_unique<FailingSink>());
  Session s(con);
  s.logFile.Open(LogFileName(1), MaintenanceRecord::kLength);
  s.recordCount = s.logFile.Count();
  try {
    PrintCostAnalysis(s);
    // Without this, a step that returned normally would pass the test.
    ADD_FAILURE() << "no failure raised";
  } catch (const FileError& error) {
    EXPECT_EQ(error.Op(), FileOp::kPrint);
  }
}

// Takes lines, then fails when they are to be delivered (a printer that
// accepts output but cannot put it on paper).
class FailingDeliverySink : public PrinterSink {
 public:
  void Line(std::string_view) override { ++pending_; }
  // Lines are counted and not cleared, so once one is pending each flush fails, while a flush with
  // nothing pending passes. The fault shows only if the print step or the console flushes.
  void Flush() override {
    if (pending_ > 0) throw FileError(kPrinterFileName, FileOp::kPrint, "printer not ready");
  }
  void Close() override {}

 private:
  int pending_ = 0;
};

TEST(PrintedCostAnalysis, FailedDeliveryIsRaisedBeforeTheNextPrompt) {
  // Three records end without a page prompt and test the final delivery; 36 reach the page prompt,
  // where delivery has to come before the question.
  for (const int records : {3, 36}) {
    SCOPED_TRACE(records);
    TempDir dir;
    WriteLog(EvenEntries(records));
    ScriptedBackend backend({"", "", ""});
    Console con(backend, std::make_unique<FailingDeliverySink>());
    Session s(con);
    s.colors = ColorSet::Color();
    s.logFile.Open(LogFileName(1), MaintenanceRecord::kLength);
    s.recordCount = s.logFile.Count();
    con.SetWindow(5, 25);
    EXPECT_THROW(PrintCostAnalysis(s), FileError);
    // Only the ready prompt was asked; no page prompt stands on the screen.
    EXPECT_EQ(backend.Snapshots().size(), 1u);
    for (int row = 5; row <= 25; ++row) {
      EXPECT_EQ(con.RowText(row).find("Ready printer"), std::string::npos) << row;
    }
  }
}

// Runs the analysis of kThree (costs 600.00 in all, bought at 10,000 miles,
// last mileage 20,000) and then the current cost with the given answers.
struct CurrentCostVisit : Visit {
  explicit CurrentCostVisit(std::vector<std::string> answers)
      : Visit(kThree, 10000, {""}, ColorSet::Color()) {
    // The base has already queued the empty answer that declines the hardcopy, so these come after
    // it and are left for the current cost step.
    for (std::string& answer : answers) h.backend.Add(std::move(answer));
    EXPECT_EQ(RunCostAnalysis(S()), Step::kCurrentCost);
  }
};

TEST(CurrentCost, ResultsForTypedMileages) {
  struct Case {
    const char* what;
    std::vector<std::string> typed;
    std::string mileage, sinceLast, perMile;
  };
  // Miles since last are the typed mileage less 20,000, and cost per mile is 600.00 over the typed
  // mileage less 10,000: 15,000 gives -5,000 and 600 / 5,000 = 0.12. The empty answer gives 600 /
  // -10,000 = -0.06, and 10,000 itself leaves nothing to divide by.
  const std::vector<Case> cases = {
      {"worked example", {"40000"}, " 40,000", " 20,000", "$0.020000"},
      {"below the last mileage", {"15000"}, " 15,000", " -5,000", "$0.120000"},
      {"equal to the last mileage", {"20000"}, " 20,000", "      0", "$0.060000"},
      {"empty answer counts as 0", {""}, "      0", "-20,000", "$%-0.060000"},
      {"equal to the purchase mileage", {"10000"}, " 10,000", "-10,000", "$     n/a"},
      {"a comma is refused and asked again",
       {"40,000", "40000"},
       " 40,000",
       " 20,000",
       "$0.020000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> answers = {"y"};
    answers.insert(answers.end(), c.typed.begin(), c.typed.end());
    answers.push_back("");
    CurrentCostVisit v(answers);
    EXPECT_EQ(RunCurrentCost(v.S()), Step::kReturnPoint);
    EXPECT_EQ(v.h.backend.LinesLeft(), 0u);
    const auto& shots = v.Shots();
    // Question, one mileage prompt per typed answer, the menu prompt.
    ASSERT_EQ(shots.size(), 2 + c.typed.size() + 1);
    // Shots 0 and 1 are the hardcopy question and the current cost question, so the first mileage
    // prompt is shot 2.
    const auto& prompt = shots[2];
    EXPECT_EQ(prompt.RowText(9), Cols({{5, "ENTER current mileage for this vehicle: "}}));
    EXPECT_EQ(prompt.RowText(10), Cols({{5, "Do not enter a comma"}}));
    EXPECT_EQ(prompt.At(10, 5).fg, 4);
    EXPECT_EQ(prompt.At(10, 5).bg, 0);

    const auto& done = shots.back();
    // The result takes over the prompt's row. Comparing all 80 columns shows that nothing of the
    // prompt or of a typed answer is left beside it.
    EXPECT_EQ(
        done.RowText(9),
        Cols({{5, "Current mileage:                    " + c.mileage + std::string(11, ' ')}}));
    EXPECT_EQ(done.RowText(10), Cols({{5, "Miles since last maintenance:       " + c.sinceLast}}));
    EXPECT_EQ(done.RowText(11), Cols({{5, "Current cumulative cost/mile:       " + c.perMile}}));
    EXPECT_EQ(done.RowText(20), Cols({{10, "ENTER for menu..."}}));
    EXPECT_EQ(done.At(20, 10).fg, 4);
    EXPECT_EQ(done.At(20, 10).bg, 7);
    EXPECT_EQ(done.At(10, 5).fg, 7);
    EXPECT_EQ(done.At(10, 5).bg, 1);
  }
}

TEST(CurrentCost, ScreenRepeatsTheLastRowUnderTheHead) {
  CurrentCostVisit v({"y", "40000", ""});
  RunCurrentCost(v.S());
  const auto& done = v.Shots().back();
  EXPECT_EQ(done.RowText(1), kTitle);
  EXPECT_EQ(done.RowText(3).substr(0, 11), "   DATE   \xBA");
  EXPECT_EQ(done.RowText(5), Cols({{5, "Most recent maintenance cost/mile:"}}));
  EXPECT_EQ(done.RowText(6), kRow3);
  // Rows 7 and 8 held the third record and the separator of the table, so they show that the old
  // table was cleared.
  for (const int row : {7, 8, 12, 19, 21, 25}) {
    EXPECT_EQ(done.RowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(done.At(row, 40).bg, 1) << row;
  }
}

TEST(CurrentCost, ZeroMilesOnTheLastRowShowNoCostPerMile) {
  // The only record is at the purchase mileage, so its row has no cost per mile, yet its 25.00
  // still counts: at 12,000 the result is 25 / 2,000 = 0.0125.
  Visit v({{10000, "01/01/90", 25}}, 10000, {"", "y", "12000", ""});
  RunCostAnalysis(v.S());
  EXPECT_EQ(v.Shots()[0].RowText(5),
            Row("01/01/90", "      10,000", "      0", "$   25.00", "$   25.00", "$     n/a"));
  RunCurrentCost(v.S());
  const auto& done = v.Shots().back();
  EXPECT_EQ(done.RowText(6), v.Shots()[0].RowText(5));
  EXPECT_EQ(done.RowText(11), Cols({{5, "Current cumulative cost/mile:       $0.012500"}}));
}

TEST(CurrentCost, AnythingButYesGoesToTheMenuAtOnce) {
  for (const std::string answer : {"", "n", "YES", "Yes", "y "}) {
    SCOPED_TRACE(answer);
    // The 40000 waits for a mileage prompt that must not come. One line left over proves that, and
    // the table's first row still stands because the screen was not redrawn.
    CurrentCostVisit v({answer, "40000"});
    EXPECT_EQ(RunCurrentCost(v.S()), Step::kReturnPoint);
    EXPECT_EQ(v.Shots().size(), 2u);
    EXPECT_EQ(v.h.backend.LinesLeft(), 1u);
    EXPECT_EQ(v.Display().RowText(5), kRow1);
  }
  for (const std::string answer : {"y", "Y", "yes"}) {
    CurrentCostVisit v({answer, "40000", ""});
    RunCurrentCost(v.S());
    EXPECT_EQ(v.Shots().size(), 4u) << answer;
  }
}

// The analysis walks the log oldest first in bounded runs: every record
// comes once, in order, across the runs' boundaries.
TEST(CostAnalysisRecords, OldestFirstAcrossRunBoundaries) {
  TempDir dir;
  const long long run = RecordStream::kRunLength;
  WriteLog(EvenEntries(static_cast<int>(2 * run + 2)));
  RecordFile log;
  log.Open(LogFileName(1), MaintenanceRecord::kLength);
  // Counts below, at and above one run, and one that goes into a third. All but the last are
  // smaller than the log, so the stream has to stop at count and not at the end of the file.
  for (const long long count : {1LL, run - 1, run, run + 1, 2 * run + 2}) {
    RecordStream records(log, count, RecordStream::Order::kOldestFirst);
    long long seen = 0;
    while (records.Next()) {
      ++seen;
      EXPECT_EQ(records.Number(), seen);
      EXPECT_EQ(records.Record().Mileage(), 1000.0f * static_cast<float>(seen)) << count;
    }
    EXPECT_EQ(seen, count);
  }
}

}  // namespace
}  // namespace odovant
