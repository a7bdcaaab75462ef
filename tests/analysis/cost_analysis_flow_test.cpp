// The cost analysis screens reached the way the user reaches them: menu "2",
// a vehicle, the history viewer's answers, and on to the menu again.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "data/record_file.h"
#include "data/records.h"
#include "support/test_support.h"
#include "support/vehicle_files.h"

namespace odovant {
namespace {

using testing::ReadFileBytes;
using testing::ReadLines;
using testing::RunProgram;
using testing::TempDir;
using testing::TextAt;

// The parts of a maintenance record that matter to the analysis; PrepareVehicle gives each one the
// same description.
struct Entry {
  float mileage;
  std::string date;
  float cost;
};

// Padded to the full width of a stored name, so expected headers can be built by plain joining. It
// must stay above kTitle, which is initialized from it.
const std::string kName = "Red pickup                       ";  // 33

// Names, log and sheet of one vehicle, and the colour settings.
void PrepareVehicle(int slot, const std::vector<Entry>& entries, float purchaseMileage,
                    float serviceInterval) {
  testing::WriteColorSettings();
  testing::WriteName(slot, kName);
  std::vector<MaintenanceRecord> records;
  for (const Entry& e : entries) {
    MaintenanceRecord record;
    record.SetNumber(MaintenanceRecord::kMileage, e.mileage);
    record.SetText(MaintenanceRecord::kServiceDate, e.date, Justify::kLeft);
    record.SetText(MaintenanceRecord::kDescription, "Service", Justify::kLeft);
    record.SetNumber(MaintenanceRecord::kCost, e.cost);
    records.push_back(record);
  }
  testing::WriteLog(slot, records);
  // WriteSheet takes the interval before the purchase mileage, the reverse of this function's
  // parameters. Both are floats, so a swap would compile unnoticed.
  testing::WriteSheet(slot, serviceInterval, purchaseMileage);
}

// Builds a blank 80-column row and lays each piece over it at its 1-based column. Where pieces
// overlap the later one wins. A piece running past column 80 lengthens the line, which then no
// longer equals a screen row.
std::string Cols(std::initializer_list<std::pair<int, std::string>> pieces) {
  std::string line(80, ' ');
  for (const auto& [col, text] : pieces) {
    line.replace(static_cast<std::size_t>(col - 1), text.size(), text);
  }
  return line;
}

// One table row at the analysis's fixed columns. The figures must arrive already formatted,
// leading blanks included, because each is placed by its first column and not aligned here.
std::string Row(const std::string& date, const std::string& mileage, const std::string& newMiles,
                const std::string& cost, const std::string& cumulative,
                const std::string& perMile) {
  return Cols(
      {{1, date}, {9, mileage}, {26, newMiles}, {39, cost}, {52, cumulative}, {68, perMile}});
}

// Row pads to 80 columns, but a printed table row ends at its last figure, so expected printer
// lines are cut with this.
std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The lead-in and the name take 33 columns each and the date with its blanks 14, so this is
// exactly 80 and can be compared with a whole screen row.
const std::string kTitle = "   Maintenance Cost Analysis for " + kName + "  03-15-1991  ";

// Twelve services 2,500 miles apart from 12,500, 50.00 each, bought at 10,000.
std::vector<Entry> TwelveServices() {
  std::vector<Entry> entries;
  for (int n = 1; n <= 12; ++n) {
    // Two digits built by hand: 3 gives "03" and 12 gives "12".
    const std::string month = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
    entries.push_back({10000.0f + 2500.0f * static_cast<float>(n), month + "/01/90", 50});
  }
  return entries;
}

// Finds the first snapshot whose cursor row holds the prompt, or null. Looking only at the cursor
// row picks the moment the program waits at that question, not a later screen where the text is
// still visible higher up.
const Screen* SnapshotWithPrompt(const testing::ProgramRun& run, const std::string& prompt) {
  for (const Screen& screen : run.Snapshots()) {
    const std::string row = screen.RowText(screen.CursorRow());
    if (row.find(prompt) != std::string::npos) return &screen;
  }
  return nullptr;
}

// Walks the whole path once and checks every screen on it. The last service brings the cost to 12
// x 50.00 = 600.00 over 40,000 - 10,000 = 30,000 miles, hence $0.020000 a mile.
TEST(CostAnalysisVisit, TypicalVisitFromTheMenuToTheMenu) {
  TempDir dir;
  PrepareVehicle(3, TwelveServices(), 10000, 3000);
  const auto logBefore = ReadFileBytes("Car3File.001");
  const auto run = RunProgram({"", "2", "3",  // title, menu, chooser
                               "", "",        // the viewer's two page pauses
                               "n", "y",      // no hard copy, yes to the analysis
                               "n",           // no printed analysis
                               "y", "40000", "", "7"});

  const Screen* table = SnapshotWithPrompt(run, "Print hardcopy (y/N)? ");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->RowText(1), kTitle);
  EXPECT_EQ(TextAt(*table, 3, 1, 13), "   DATE   \xBA  ");
  // Rows 1 to 12, oldest first, a separator after every third row.
  int row = 5;
  // The row advances once more for each separator: services stand on rows 5-7, 9-11, 13-15 and
  // 17-19, with lines on 8, 12, 16 and 20. The loop therefore ends with row at 21, where the
  // prompt is expected, and the twelfth service is on row 19.
  for (int n = 1; n <= 12; ++n, ++row) {
    const std::string month = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
    EXPECT_EQ(TextAt(*table, row, 1, 8), month + "/01/90") << n;
    EXPECT_EQ(TextAt(*table, row, 26, 7), "  2,500") << n;
    if (n % 3 == 0) {
      EXPECT_EQ(table->RowText(++row), std::string(80, '\xC4')) << n;
    }
  }
  EXPECT_EQ(table->RowText(row), Cols({{1, "Print hardcopy (y/N)? "}}));
  EXPECT_EQ(table->RowText(19),
            Row("12/01/90", "      40,000", "  2,500", "$   50.00", "$  600.00", "$0.020000"));

  const Screen* question = SnapshotWithPrompt(run, "Figure current cost/mile (y/N)?");
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->CursorRow(), row + 1);

  const Screen* result = SnapshotWithPrompt(run, "ENTER for menu...");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->RowText(1), kTitle);
  // The result screen repeats the table's last row, so it is compared with the earlier snapshot.
  EXPECT_EQ(result->RowText(6), table->RowText(19));
  EXPECT_EQ(result->RowText(9), Cols({{5, "Current mileage:                     40,000"}}));
  // The mileage typed in equals the last service's, so no miles are added and the cost per mile
  // stays that of the last row.
  EXPECT_EQ(result->RowText(10), Cols({{5, "Miles since last maintenance:             0"}}));
  EXPECT_EQ(result->RowText(11), Cols({{5, "Current cumulative cost/mile:       $0.020000"}}));

  // Back at the menu, which is answered "7".
  const Screen& menu = run.Snapshots().back();
  EXPECT_NE(menu.RowText(5).find("FUNCTION CHOICE"), std::string::npos);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFileBytes("Car3File.001"), logBefore) << "the log is only read";
}

// Compares the printer file line by line. The cost per mile divides the running cost by the miles
// since purchase at 10,000: 100.00 / 2,000, then 350.50 / 5,000, then 600.00 / 10,000. Three
// entries bring no page pause in the viewer, so its hard copy question is answered right after the
// vehicle.
TEST(CostAnalysisVisit, PrintedAnalysisReachesTheFileAndTheQuestionFollows) {
  TempDir dir;
  PrepareVehicle(
      1, {{12000, "01/05/90", 100}, {15000, "03/10/90", 250.5f}, {20000, "06/20/90", 249.5f}},
      10000, 0);
  const auto run = RunProgram({"", "2", "1", "n", "y",  // to the analysis
                               "yes", "",               // print it, printer ready
                               "n"});                   // no current cost
  const std::vector<std::string> expected = {
      kTitle,
      std::string(80, '='),
      "   DATE  |   MILEAGE  |  NEW MILES  |   COST    |   CUM.COST   |  CUM/COST/MI",
      std::string(80, '='),
      TrimRight(Row("01/05/90", "      12,000", "  2,000", "$  100.00", "$  100.00", "$0.050000")),
      TrimRight(Row("03/10/90", "      15,000", "  3,000", "$  250.50", "$  350.50", "$0.070100")),
      TrimRight(Row("06/20/90", "      20,000", "  5,000", "$  249.50", "$  600.00", "$0.060000")),
      std::string(19, ' ') + std::string(40, '_'),
      "",
      std::string(59, ' ') + "ODOVANT 2.1 hardcopy",
  };
  EXPECT_EQ(ReadLines(kPrinterFileName), expected);

  const Screen* question = SnapshotWithPrompt(run, "Figure current cost/mile (y/N)?");
  ASSERT_NE(question, nullptr);
  const int row = question->CursorRow();
  // The two printing messages must stand directly above the question, so rows are counted back
  // from its cursor row.
  EXPECT_EQ(question->RowText(row - 2), Cols({{1, "Press ENTER when printer is ready..."}}));
  EXPECT_EQ(question->RowText(row - 1), Cols({{1, "Printing Cost Analysis..."}}));
  // "n" leads straight to the menu.
  EXPECT_NE(run.Snapshots().back().RowText(5).find("FUNCTION CHOICE"), std::string::npos);
}

// With purchase mileage 0, the second entry's mileage of 0 would leave no miles to divide the cost
// by. The table stops within that row, after date and mileage, and the print question is never
// reached.
TEST(CostAnalysisVisit, ZeroMileageStopsAndReturnsToTheMenu) {
  TempDir dir;
  PrepareVehicle(2, {{12000, "01/05/90", 100}, {0, "03/10/90", 20}}, 0, 0);
  const auto run = RunProgram({"", "2", "2", "n", "y", ""});
  const Screen* stop = SnapshotWithPrompt(run, "press ENTER to resume at menu...");
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->RowText(6), Cols({{1, "03/10/90           0"}}));
  EXPECT_EQ(stop->RowText(8),
            Cols({{1, "Cost analysis is inoperative due to '0' mileage entry."}}));
  EXPECT_EQ(run.FindSnapshot("Print hardcopy (y/N)? "), nullptr);
  EXPECT_NE(run.Snapshots().back().RowText(5).find("FUNCTION CHOICE"), std::string::npos);
}

// Covers both ways a printer can fail, on opening and on writing; each must lead to the same
// notice and then the menu.
TEST(CostAnalysisVisit, PrinterFailureGoesToTheNoDataRecovery) {
  for (const bool opens : {false, true}) {
    SCOPED_TRACE(opens ? "printer opens, then cannot write" : "printer cannot be opened");
    // Each round needs a new directory, as the two put different things under the printer's file
    // name.
    TempDir dir;
    PrepareVehicle(4, {{12000, "01/05/90", 100}}, 10000, 0);
    if (opens) {
      // The skip leaves the whole test, but the round that cannot open the printer has already run
      // by then.
      if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
      // /dev/full opens normally and fails writes for lack of space. With buffered output that may
      // surface only at a flush, which has to happen before the next question.
      std::filesystem::create_symlink("/dev/full", kPrinterFileName);
    } else {
      // A directory under that name cannot be opened for writing.
      std::filesystem::create_directory(kPrinterFileName);
    }
    const auto run = RunProgram({"", "2", "4", "n", "y", "y", "", ""});
    const Screen* notice = run.FindSnapshot("  No data entered for " + kName);
    ASSERT_NE(notice, nullptr);
    // The lead-in is 22 characters and the name 33, so the notice is checked in place from column
    // 4 of row 6.
    EXPECT_EQ(TextAt(*notice, 6, 4, 22 + 33), "  No data entered for " + kName);
    // The failure comes before the next question is written.
    EXPECT_EQ(run.FindSnapshot("Figure current"), nullptr);
    EXPECT_NE(run.Snapshots().back().RowText(5).find("FUNCTION CHOICE"), std::string::npos);
  }
}

}  // namespace
}  // namespace odovant
