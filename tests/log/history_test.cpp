/*
 * Checks the on-screen history viewer by running the whole program on scripted lines and examining
 * the screen saved at each request for input. The vehicle's files are written to a temporary
 * directory first, and the screens are then picked by their position in the script or by the
 * prompt at the cursor. Expected rows follow from one layout: two header rows that stay, then four
 * rows per record from row 3, newest first, and the reminder after the oldest. One test calls the
 * history and cost question steps directly to look at the session they leave behind.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "log/history.h"
#include "log/log_test_support.h"

namespace odovant {
namespace {

using namespace testing;

// Inputs of a viewer run: title, menu, chooser, then the viewer's own.
constexpr std::size_t kViewerInputs = 3;

// Looks only at the cursor's row, because answered prompts stay on the screen and scroll up with
// the records.
bool PromptAtCursor(const Screen& screen, const std::string& prompt) {
  return screen.RowText(screen.CursorRow()).rfind(prompt, 0) == 0;
}

// The pointers lead into the given vector, so it must outlive them and stay unchanged.
std::vector<const Screen*> PromptScreens(const std::vector<Screen>& snapshots,
                                         const std::string& prompt) {
  std::vector<const Screen*> found;
  for (const Screen& screen : snapshots) {
    if (PromptAtCursor(screen, prompt)) found.push_back(&screen);
  }
  return found;
}

TEST(HistoryViewer, OneRecordWholeScreen) {
  TempDir dir;
  WriteColorSettings();
  WriteNames({"", "Blue Sedan"});
  WriteLog(2, {MakeRecord({.mileage = 45678,
                           .date = "03/15/91",
                           .description = "Oil change",
                           .dealer = "Jiffy Lube",
                           .location = "Springfield",
                           .cost = 1234.5f,
                           .doc1Number = "A12345",
                           .doc1Type = "Invoice",
                           .doc2Number = "77",
                           .doc2Type = "Receipt"})});
  // Interval 3,000 and purchase mileage 40,000. The reminder counts from the record's 45,678 and
  // not from the purchase, so it names 48,000, the next multiple of 3,000.
  WriteSheet(2, 3000, 40000);
  const auto run = RunProgram(Script({"2", "2", "n", "n"}));
  ASSERT_EQ(run.Snapshots().size(), kViewerInputs + 3);
  const Screen& at = run.Snapshots()[kViewerInputs];
  auto pad = [](std::string text) {
    // Filling up to all 80 columns makes each comparison also prove that nothing else stands on
    // the row.
    text.resize(80, ' ');
    return text;
  };
  // The heading takes 33 columns, the name 33 and the date with its blanks 14, which fills the row
  // exactly.
  EXPECT_EQ(RowText(at, 1),
            "  Maintenance/repair history for " + Stored("Blue Sedan") + "  03-15-1991  ");
  EXPECT_EQ(RowText(at, 2), std::string(80, '\xCD'));
  EXPECT_EQ(RowText(at, 3), pad("miles:  45,678           Oil change"));
  EXPECT_EQ(RowText(at, 4),
            pad("date: 03/15/91           Jiffy Lube                   Springfield"));
  EXPECT_EQ(RowText(at, 5),
            pad("record # 1               $1,234.50   #A12345  Invoice     #77        Receipt"));
  EXPECT_EQ(RowText(at, 6), pad(std::string(14, ' ') + std::string(50, '_')));
  EXPECT_EQ(RowText(at, 7), pad(""));
  EXPECT_EQ(RowText(at, 8), pad("Next scheduled maintenance due at:  48,000 miles."));
  for (int row = 9; row <= 24; ++row) EXPECT_EQ(RowText(at, row), pad("")) << row;
  EXPECT_EQ(RowText(at, 25), pad("Print hard copy (y/N)? "));
  // The prompt is 23 characters long, so the cursor waits in the next column.
  EXPECT_EQ(at.CursorCol(), 24);
  EXPECT_TRUE(PromptScreens(run.Snapshots(), "ENTER for more...").empty());

  // The second question on row 25, the first scrolled to row 24.
  const Screen& cost = run.Snapshots()[kViewerInputs + 1];
  EXPECT_EQ(TextAt(cost, 24, 1, 24), "Print hard copy (y/N)? n");
  EXPECT_EQ(TextAt(cost, 25, 1, 23), "  Cost analysis (y/N)? ");
  EXPECT_EQ(RowText(cost, 1), RowText(at, 1)) << "rows 1 and 2 stay";
  // Only the rows below the header scroll, so the second question moves the reminder from row 8 to
  // row 7.
  EXPECT_EQ(RowText(cost, 7), pad("Next scheduled maintenance due at:  48,000 miles."));
  EXPECT_TRUE(ScreenHas(run.Snapshots()[kViewerInputs + 2], "FUNCTION CHOICE"));
}

TEST(HistoryViewer, ColoursInColourAndMonochrome) {
  struct Scheme {
    void (*write)();
    // A Cell is given as character, foreground and background.
    Cell header, recordLabel, figure, pause, dueNumber, dueText;
  };
  for (const Scheme& scheme : {Scheme{WriteColorSettings,
                                      {' ', 4, 7},
                                      {'r', 0, 4},
                                      {'m', 7, 1},
                                      {'E', 4, 7},
                                      {' ', 20, 0},
                                      {' ', 7, 1}},
                               Scheme{WriteMonochromeSettings,
                                      {' ', 7, 0},
                                      {'r', 0, 7},
                                      {'m', 7, 0},
                                      {'E', 0, 7},
                                      {' ', 7, 0},
                                      {' ', 7, 0}}}) {
    TempDir dir;
    scheme.write();
    WriteNumberedLog(1, 6);
    WriteSheet(1, 3000, 0);
    // Six records give one pause, after record 2. The screen after it adds record 1 and the
    // reminder.
    const auto run = RunProgram(Script({"2", "1", "", "n", "n"}));
    ASSERT_EQ(run.Snapshots().size(), kViewerInputs + 4);
    const Screen& page = run.Snapshots()[kViewerInputs];
    EXPECT_EQ(page.At(1, 1), scheme.header);
    EXPECT_EQ(page.At(1, 80), scheme.header);
    // Row 5 is the record line of the newest record. Its label is 9 characters long, so the number
    // starts in column 10.
    EXPECT_EQ(page.At(5, 1), scheme.recordLabel);
    EXPECT_EQ(page.At(5, 10).fg, scheme.recordLabel.fg);
    EXPECT_EQ(page.At(5, 10).bg, scheme.recordLabel.bg) << "the number takes the label colours";
    EXPECT_EQ(page.At(3, 1), scheme.figure);
    // The page pause in HiliteColor on 7 (monochrome 0 on 7).
    const int pauseRow = page.CursorRow();
    EXPECT_EQ(page.At(pauseRow, 1), scheme.pause);

    const Screen& end = run.Snapshots()[kViewerInputs + 1];
    int dueRow = 0;
    // The reminder has no fixed row here, because the second page has scrolled the list.
    for (int row = 3; row <= 25; ++row) {
      if (RowText(end, row).rfind("Next scheduled maintenance due at: ", 0) == 0) dueRow = row;
    }
    ASSERT_GT(dueRow, 0);
    // The label ends in column 35. The figure fills columns 36 to 42 with its first digit in 38,
    // and the text after it begins in 43. The last mileage, 6,000, is itself a multiple of 3,000,
    // so the next one, 9,000, is due.
    EXPECT_EQ(TextAt(end, dueRow, 36, 14), "  9,000 miles.");
    EXPECT_EQ(end.At(dueRow, 36), scheme.dueNumber);
    EXPECT_EQ(end.At(dueRow, 38).fg, scheme.dueNumber.fg);
    EXPECT_EQ(end.At(dueRow, 43), scheme.dueText);
    EXPECT_EQ(end.At(dueRow, 1).fg, 7);
  }
}

TEST(HistoryViewer, PagingFiveRecordsAPagePauseBeforeTheEndTest) {
  struct Case {
    long long count;
    std::vector<long long> lastOnPage;  // the record just above each pause
  };
  // There are count / 5 pauses. Twelve records show 12 to 8, pause, 7 to 3, pause, then 2 and 1.
  // With five, the pause comes after record 1 although nothing is left to list.
  for (const Case& c : {Case{1, {}}, Case{5, {1}}, Case{6, {2}}, Case{12, {8, 3}}}) {
    TempDir dir;
    WriteColorSettings();
    WriteNumberedLog(1, c.count);
    std::vector<std::string> script = {"2", "1"};
    script.insert(script.end(), c.lastOnPage.size(), "");
    script.insert(script.end(), {"n", "n"});
    const auto run = RunProgram(Script(script));

    const auto pauses = PromptScreens(run.Snapshots(), "ENTER for more...");
    ASSERT_EQ(pauses.size(), c.lastOnPage.size()) << c.count;
    for (std::size_t i = 0; i < pauses.size(); ++i) {
      const Screen& at = *pauses[i];
      const int row = at.CursorRow();
      const std::string last = "record # " + std::to_string(c.lastOnPage[i]) + " ";
      // Directly above the pause is the record's underscore line, and above that its record line,
      // hence two rows up.
      EXPECT_EQ(TextAt(at, row - 2, 1, static_cast<int>(last.size())), last)
          << c.count << " pause " << i;
      // Five records on every page: the first one four lines each above.
      const long long firstOnPage = c.lastOnPage[i] + 4;
      // The first record line of the page is 4 records of 4 rows higher than the last one, so 16 +
      // 2 = 18 rows above the pause.
      EXPECT_EQ(TextAt(at, row - 18, 1, 9 + static_cast<int>(std::to_string(firstOnPage).size())),
                "record # " + std::to_string(firstOnPage))
          << c.count << " pause " << i;
    }

    // The end: newest first down to record 1, then the reminder.
    const Screen* question = run.FindSnapshot("Print hard copy (y/N)? ");
    ASSERT_NE(question, nullptr) << c.count;
    int oldestRow = 0;
    for (int row = 3; row <= 25; ++row) {
      if (RowText(*question, row).rfind("record # 1 ", 0) == 0) oldestRow = row;
    }
    ASSERT_GT(oldestRow, 0) << c.count;
    EXPECT_EQ(TextAt(*question, oldestRow - 2, 1, 25), "miles:   1,000           ");
    // After the oldest record: the last pause when it closes a page, then a
    // blank line and the reminder (no sheet: the no-data line).
    const int after = oldestRow + 2 + (c.count % 5 == 0 ? 1 : 0);
    if (c.count % 5 == 0) {
      EXPECT_EQ(TextAt(*question, oldestRow + 2, 1, 17), "ENTER for more...");
    }
    EXPECT_EQ(RowText(*question, after), std::string(80, ' '));
    EXPECT_EQ(TextAt(*question, after + 1, 1, 34), "Next scheduled maintenace due at: ");
    // One case without a pause and one with: after the pauses come exactly three inputs, the two
    // questions and the menu.
    if (c.count == 1 || c.count == 6) {
      EXPECT_EQ(run.Snapshots().size(), kViewerInputs + c.lastOnPage.size() + 3);
    }
  }
}

TEST(HistoryViewer, NewestListedFirstWithItsRecordNumber) {
  TempDir dir;
  WriteColorSettings();
  WriteNumberedLog(1, 3);
  const auto run = RunProgram(Script({"2", "1", "n", "n"}));
  const Screen& at = run.Snapshots()[kViewerInputs];
  // The newest record begins on row 3 and each takes four rows, so the record lines fall on rows
  // 5, 9 and 13.
  EXPECT_EQ(TextAt(at, 3, 1, 35), "miles:   3,000           Service 3 ");
  EXPECT_EQ(TextAt(at, 5, 1, 11), "record # 3 ");
  EXPECT_EQ(TextAt(at, 9, 1, 11), "record # 2 ");
  EXPECT_EQ(TextAt(at, 13, 1, 11), "record # 1 ");
}

TEST(HistoryViewer, ReminderCountsFromTheLastStoredRecord) {
  struct Case {
    float interval;
    std::vector<float> mileages;  // in record order; the last is the latest
    std::string line;
  };
  const std::string noData = "Next scheduled maintenace due at:  (no data from VehStats file)";
  // The due figure is the first multiple of the interval strictly above the last record's mileage:
  // 48,000 at interval 3,000 gives 51,000. The last record counts even when an earlier one is
  // higher, so 50,000 followed by 20,500 gives 21,000. An interval of zero or less is treated as
  // no data.
  for (const Case& c : {
           Case{3000, {45500}, "Next scheduled maintenance due at:  48,000 miles."},
           Case{3000, {48000}, "Next scheduled maintenance due at:  51,000 miles."},
           Case{3000, {2000}, "Next scheduled maintenance due at:   3,000 miles."},
           Case{3000, {50000, 20500}, "Next scheduled maintenance due at:  21,000 miles."},
           Case{7500, {0}, "Next scheduled maintenance due at:   7,500 miles."},
           Case{0, {45500}, noData},
           Case{-3000, {45500}, noData},
       }) {
    TempDir dir;
    WriteColorSettings();
    std::vector<MaintenanceRecord> records;
    for (const float mileage : c.mileages) records.push_back(MakeRecord({.mileage = mileage}));
    WriteLog(1, records);
    WriteSheet(1, c.interval, 0);
    const auto run = RunProgram(Script({"2", "1", "n", "n"}));
    const Screen* at = run.FindSnapshot("Print hard copy (y/N)? ");
    ASSERT_NE(at, nullptr);
    // Records start on row 3 with four rows each, and one blank row follows them: the reminder is
    // on row 8 after one record and on row 12 after two.
    const int row = 3 + 4 * static_cast<int>(c.mileages.size()) + 1;
    std::string expected = c.line;
    expected.resize(80, ' ');
    EXPECT_EQ(RowText(*at, row), expected) << c.interval << " " << c.mileages.back();
  }
}

TEST(HistoryViewer, SheetNeverSavedGivesTheNoDataLine) {
  TempDir dir;
  WriteColorSettings();
  WriteNumberedLog(1, 2);
  const auto run = RunProgram(Script({"2", "1", "n", "n"}));
  const Screen* at = run.FindSnapshot("Print hard copy (y/N)? ");
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(TextAt(*at, 12, 1, 63),
            "Next scheduled maintenace due at:  (no data from VehStats file)");
  // The visit leaves a sheet file behind, since file_size would throw if it were missing, but
  // writes nothing into it.
  EXPECT_EQ(std::filesystem::file_size(SheetFileName(1)), 0u);
}

TEST(HistoryViewer, EmptyLogShowsOnlyTheNoDataNotice) {
  for (const bool monochrome : {false, true}) {
    TempDir dir;
    monochrome ? WriteMonochromeSettings() : WriteColorSettings();
    WriteNames({"", "", "", "Old Wagon"});
    // The notice takes the place of the list and both questions, so a single ENTER leads back to
    // the menu.
    const auto run = RunProgram(Script({"2", "4", ""}));
    ASSERT_EQ(run.Snapshots().size(), kViewerInputs + 2);
    const Screen& at = run.Snapshots()[kViewerInputs];
    EXPECT_EQ(TextAt(at, 1, 1, 33), "  Maintenance/repair history for ");
    EXPECT_EQ(TextAt(at, 6, 1, 58), "     No data entered for " + Stored("Old Wagon"));
    // Column 4 is a blank that already has the notice's colours. Column 26 is the first letter of
    // the name, after 5 blanks and 20 characters of text.
    EXPECT_EQ(at.At(6, 4), (Cell{' ', static_cast<std::uint8_t>(monochrome ? 0 : 20), 7}));
    EXPECT_EQ(at.At(6, 26), (Cell{'O', static_cast<std::uint8_t>(monochrome ? 0 : 20), 7}));
    EXPECT_EQ(TextAt(at, 9, 25, 30), "  Press ENTER to continue...  ");
    EXPECT_EQ(at.At(9, 27), (Cell{'P', static_cast<std::uint8_t>(monochrome ? 0 : 4), 7}));
    EXPECT_EQ(at.CursorRow(), 9);
    // The 30 characters that start in column 25 end in column 54.
    EXPECT_EQ(at.CursorCol(), 55);
    for (const int row : {3, 4, 5, 7, 8, 10, 24, 25}) {
      EXPECT_EQ(RowText(at, row), std::string(80, ' ')) << row;
    }
    EXPECT_EQ(run.backend->BellsBeforeInput()[kViewerInputs], 1);
    EXPECT_TRUE(ScreenHas(run.Snapshots()[kViewerInputs + 1], "FUNCTION CHOICE"));
    // Looking at a vehicle without a log creates the file but adds no record to it.
    EXPECT_EQ(std::filesystem::file_size(LogFileName(4)), 0u);
  }
}

TEST(HistoryViewer, QuestionAnswers) {
  struct Case {
    std::string answer;
    bool yes;
  };
  // The whole answer is compared, not its first letter: "yes" is a yes but "YES" is not. An answer
  // that is not a yes counts as no, the empty line included, and is not asked again.
  for (const Case& c : {Case{"Y", true}, Case{"y", true}, Case{"yes", true}, Case{"YES", false},
                        Case{"", false}, Case{"n", false}, Case{"no thanks", false}}) {
    TempDir dir;
    WriteColorSettings();
    WriteNumberedLog(1, 1);
    // The answer at the hard copy question; then no to the cost analysis.
    std::vector<std::string> script = {"2", "1", c.answer};
    // A yes brings the printer-ready prompt, which needs its own ENTER before the cost question.
    if (c.yes)
      script.insert(script.end(), {"", "n"});
    else
      script.push_back("n");
    const auto run = RunProgram(Script(script));
    // The printer file exists only after a yes, so it shows how the answer was taken.
    EXPECT_EQ(std::filesystem::exists(kPrinterFileName), c.yes) << c.answer;
    ASSERT_GE(run.Snapshots().size(), 2u);
    const Screen& last = run.Snapshots()[run.Snapshots().size() - 2];
    EXPECT_EQ(TextAt(last, 25, 1, 23), "  Cost analysis (y/N)? ") << c.answer;
    EXPECT_TRUE(ScreenHas(run.Snapshots().back(), "FUNCTION CHOICE")) << c.answer;
  }
}

TEST(HistoryViewer, YesToCostAnalysisHandsOverThePurchaseMileageAndName) {
  for (const std::string answer : {"Y", "y", "yes", "YES", ""}) {
    TempDir dir;
    WriteNames({"", "Blue Sedan"});
    WriteNumberedLog(2, 2);
    WriteSheet(2, 3000, 12345);
    // The first line answers the hard copy question inside RunHistory, the second the cost
    // question inside RunCostQuestion. Two records cause no page pause that would use up a line.
    StepHarness h({"n", answer});
    // No menu or chooser runs before these steps, so the slot, the open files and the record count
    // have to be set by hand.
    Session& s = h.session;
    s.colors = ColorSet::Color();
    s.menuChoice = 2;
    s.vehicleSlot = 2;
    s.namesFile.Open(kNamesFileName, VehicleName::kLength);
    s.logFile.Open(LogFileName(2), MaintenanceRecord::kLength);
    s.sheetFile.Open(SheetFileName(2), VehicleSheet::kLength);
    s.recordCount = s.logFile.Count();
    EXPECT_EQ(RunHistory(s), Step::kCostQuestion);
    EXPECT_EQ(s.recovery, Recovery::kNoData);
    EXPECT_EQ(s.purchaseMileage, 12345.0f);
    EXPECT_EQ(s.vehicleName, Stored("Blue Sedan"));
    const bool yes = answer == "Y" || answer == "y" || answer == "yes";
    EXPECT_EQ(RunCostQuestion(s), yes ? Step::kCostAnalysis : Step::kReturnPoint) << answer;
    // After a yes the log stays open for the analysis that comes next.
    EXPECT_EQ(s.logFile.IsOpen(), yes) << "a no closes the files";
  }
}

TEST(HistoryViewer, TypicalVisitVehicleThreeTwelveRecords) {
  TempDir dir;
  WriteColorSettings();
  WriteNames({"", "", "Family Car"});
  std::vector<MaintenanceRecord> records;
  for (int n = 1; n <= 12; ++n) {
    // Record n stands at 40,000 + 500 * n miles, so record 12 has 46,000.
    records.push_back(MakeRecord({.mileage = 40000.0f + 500.0f * static_cast<float>(n),
                                  .date = "01/02/90",
                                  .description = "Service " + std::to_string(n),
                                  .cost = 25}));
  }
  WriteLog(3, records);
  WriteSheet(3, 3000, 38000);
  const auto run = RunProgram(Script({"2", "3", "", "", "n", "n"}));
  // The vehicle number is part of both file names.
  EXPECT_TRUE(std::filesystem::exists("Car3File.001"));
  EXPECT_TRUE(std::filesystem::exists("Veh3Stat.001"));
  const auto pauses = PromptScreens(run.Snapshots(), "ENTER for more...");
  ASSERT_EQ(pauses.size(), 2u);
  EXPECT_EQ(TextAt(*pauses[0], 3, 1, 36), "miles:  46,000           Service 12 ");
  EXPECT_EQ(TextAt(*pauses[0], 5, 1, 12), "record # 12 ");
  // The second page runs from record 7 to record 3; records 2 and 1 follow after its pause,
  // together with the reminder.
  EXPECT_EQ(TextAt(*pauses[1], pauses[1]->CursorRow() - 2, 1, 11), "record # 3 ");
  const Screen* question = run.FindSnapshot("Print hard copy (y/N)? ");
  ASSERT_NE(question, nullptr);
  // Latest 46,000 at interval 3,000: due at 48,000.
  EXPECT_TRUE(ScreenHas(*question, "Next scheduled maintenance due at:  48,000 miles."));
  EXPECT_FALSE(std::filesystem::exists(kPrinterFileName));
  EXPECT_TRUE(ScreenHas(run.Snapshots().back(), "FUNCTION CHOICE"));
}

TEST(HistoryViewer, LogsLongerThanOneReadRunAndRecordNumbersBeyond32767) {
  TempDir dir;
  WriteColorSettings();
  // 130 records: three runs of reading, all listed newest first.
  WriteNumberedLog(1, 130);
  std::vector<std::string> script = {"2", "1"};
  // 130 / 5 = 26 pauses, the last of them right after record 1.
  script.insert(script.end(), 26, "");
  script.insert(script.end(), {"n", "n"});
  const auto run = RunProgram(Script(script));
  const auto pauses = PromptScreens(run.Snapshots(), "ENTER for more...");
  ASSERT_EQ(pauses.size(), 26u);
  for (std::size_t i = 0; i < pauses.size(); ++i) {
    // Page i begins with record 130 - 5 * i and ends four lower: record 126 at the first pause,
    // record 1 at the last.
    const long long last = 130 - 5 * static_cast<long long>(i) - 4;
    const std::string expected = "record # " + std::to_string(last) + " ";
    EXPECT_EQ(TextAt(*pauses[i], pauses[i]->CursorRow() - 2, 1, static_cast<int>(expected.size())),
              expected);
    // The miles line is two rows above the record line. Its figure is right-aligned in 8 columns,
    // so 126,000 gets one blank before it, 96,000 two and 6,000 three.
    EXPECT_EQ(TextAt(*pauses[i], pauses[i]->CursorRow() - 4, 1, 14),
              "miles:" +
                  std::string(last < 10    ? "   "
                              : last < 100 ? "  "
                                           : " ") +
                  std::to_string(last) + ",000")
        << last;
  }

  // A log of 33,000 records: the first page shows record 33,000.
  std::vector<std::uint8_t> big(33000u * 144, 0);
  // Only the last record is filled in; the 32,999 before it are zero bytes. The number 33,000 lies
  // above 32,767, the highest value of a signed 16-bit integer.
  const RecordBytes newest = NumberedRecord(33000).Bytes();
  std::copy(newest.begin(), newest.end(), big.end() - 144);
  WriteFileBytes(LogFileName(2), big);
  // The script ends at the chooser, so the run stops at the first page pause, its fourth request
  // for input.
  const auto bigRun = RunProgram(Script({"2", "2"}));
  ASSERT_EQ(bigRun.Snapshots().size(), kViewerInputs + 1);
  const Screen& page = bigRun.Snapshots()[kViewerInputs];
  // 33,000,000 needs 10 columns where the field has 8, so it is written whole behind a percent
  // sign instead of being cut.
  EXPECT_EQ(TextAt(page, 3, 1, 17), "miles:%33,000,000");
  EXPECT_EQ(TextAt(page, 5, 1, 16), "record # 33000  ");
  EXPECT_EQ(TextAt(page, 9, 1, 16), "record # 32999  ");
  EXPECT_EQ(TextAt(page, 21, 1, 16), "record # 32996  ");
}

TEST(HistoryViewer, DamagedLogIsShownAsStored) {
  TempDir dir;
  WriteColorSettings();
  // Garbage number bytes, zero bytes in the middle, a partial last record.
  std::vector<std::uint8_t> bytes(144, 0xFF);
  // Adds record 2 as 144 zero bytes behind the 0xFF bytes of record 1.
  bytes.resize(2 * 144, 0);
  const RecordBytes third = NumberedRecord(3).Bytes();
  // The first 100 of 144 bytes still hold the mileage and the description, but not the cost.
  bytes.insert(bytes.end(), third.begin(), third.begin() + 100);
  WriteFileBytes(LogFileName(1), bytes);
  WriteSheet(1, 3000, 0);
  const auto run = RunProgram(Script({"2", "1", "n", "n"}));
  const Screen* question = run.FindSnapshot("Print hard copy (y/N)? ");
  ASSERT_NE(question, nullptr);
  // The partial record counts as record 3 and is listed first, like a complete one.
  EXPECT_EQ(TextAt(*question, 3, 1, 36), "miles:   3,000           Service 3  ");
  EXPECT_EQ(TextAt(*question, 5, 1, 11), "record # 3 ");
  EXPECT_EQ(TextAt(*question, 5, 26, 9), "$    0.00") << "the cut-off cost reads as 0";
  // Zero bytes read as mileage 0, and the record is listed instead of being skipped.
  EXPECT_EQ(TextAt(*question, 7, 1, 25), "miles:       0           ");
  EXPECT_EQ(TextAt(*question, 9, 1, 11), "record # 2 ");
  // Record 1's garbage mileage is written whole and pushes its line down.
  const auto found = [&](const std::string& text) {
    // How far the wide figure pushes the later lines down is not assumed, so the rows from record
    // 1 on are searched.
    for (int row = 11; row <= 25; ++row) {
      if (RowText(*question, row).find(text) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(found("miles:%-"));
  EXPECT_TRUE(found("record # 1 "));
  // The reminder counts from the partial record, which is the last one stored: 3,000 miles at
  // interval 3,000 gives 6,000.
  EXPECT_TRUE(found("Next scheduled maintenance due at:   6,000 miles."));
}

}  // namespace
}  // namespace odovant
