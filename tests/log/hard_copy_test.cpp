/*
 * Runs the whole program from scripted input lines and compares the hard copy of a vehicle's
 * history, read back from the printer file, with the expected text. The helpers build the expected
 * header, records and closing, and one of them scripts the run and measures the file at each paper
 * change. Settings, names and log are written to a temporary directory before the run, since the
 * program reads them from disk. The cases are a single record, the page rhythm and a printer that
 * cannot be opened.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "log/log_test_support.h"

namespace odovant {
namespace {

using namespace testing;

// Exactly as long as the stored name field, so the header is checked with a name that gets no
// padding.
const std::string kLongName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456";  // 33 characters

std::vector<std::string> Header(const std::string& name) {
  return {std::string(80, '='),
          "Maintenance/repair history for " + Stored(name) + "     03-15-1991",
          std::string(80, '=')};
}

std::vector<std::string> Closing() {
  return {"", std::string(59, ' ') + "ODOVANT 2.1 hardcopy"};
}

// The four printed lines of NumberedRecord(n), for n below 10.
std::vector<std::string> NumberedLines(int n) {
  // The padding assumes a single digit: the description is filled to 50 characters, so the 9 of
  // "Service 3" leave 41 blanks.
  const std::string d = std::to_string(n);
  return {"miles:   " + d + ",000           Service " + d + std::string(41, ' '),
          "date: 01/02/90           Dealer " + d + std::string(17, ' ') + "    Town " + d +
              std::string(19, ' '),
          "record # " + d + "               $   " + d + ".00    #A" + d + "     Invoice      #B" +
              d + "     Receipt ",
          std::string(14, ' ') + std::string(50, '_')};
}

// Prints the history of vehicle 1 and counts the printed lines at each
// "Ready printer for next page..." prompt.
struct PrintRun {
  std::vector<std::string> lines;
  // 55 here means that the 3 header lines and 13 records of 4 lines were in the file when the
  // prompt came.
  std::vector<std::size_t> linesAtPagePrompt;
  std::vector<Screen> snapshots;
};

PrintRun PrintHistoryOf(long long count, std::size_t pagePrompts) {
  std::vector<std::string> script = {"2", "1"};
  // The viewer pauses after every fifth record, so 13 records need 2 ENTERs and 26 need 5. One too
  // few or too many would shift the later answers onto the wrong questions.
  script.insert(script.end(), static_cast<std::size_t>(count / 5), "");
  // Yes to the hard copy, then ENTER when the printer is ready.
  script.insert(script.end(), {"y", ""});
  script.insert(script.end(), pagePrompts, "");
  script.push_back("n");
  PrintRun result;
  const auto backend = RunHooked(Script(script), [&](const Screen& screen) {
    if (screen.RowText(screen.CursorRow()).rfind("Ready printer for next page...", 0) == 0) {
      // The file is read while the program waits, so the count holds only what was written before
      // the prompt.
      result.linesAtPagePrompt.push_back(ReadLines(kPrinterFileName).size());
    }
  });
  result.lines = ReadLines(kPrinterFileName);
  result.snapshots = backend->Snapshots();
  return result;
}

TEST(HistoryHardCopy, OneRecordWholeLines) {
  TempDir dir;
  WriteColorSettings();
  WriteNames({kLongName});
  WriteLog(1, {MakeRecord({.mileage = 45678,
                           .date = "03/15/91",
                           .description = "Oil change",
                           .dealer = "Jiffy Lube",
                           .location = "Springfield",
                           .cost = 1234.5f,
                           .doc1Number = "A12345",
                           .doc1Type = "Invoice",
                           .doc2Number = "77",
                           .doc2Type = "Receipt"})});
  const PrintRun run = PrintHistoryOf(1, 0);
  std::vector<std::string> expected = Header(kLongName);
  // The printer gets the cost without the thousands comma the viewer shows: $1234.50 here,
  // $1,234.50 on the screen.
  expected.insert(expected.end(),
                  {"miles:  45,678           Oil change" + std::string(40, ' '),
                   "date: 03/15/91           Jiffy Lube" + std::string(15, ' ') + "    " +
                       "Springfield" + std::string(14, ' '),
                   "record # 1               $1234.50    #A12345 Invoice      #77     Receipt ",
                   std::string(14, ' ') + std::string(50, '_')});
  for (const std::string& line : Closing()) expected.push_back(line);
  EXPECT_EQ(run.lines, expected);
  // The title text takes 31 characters, the stored name 33 and the gap 5, which puts the date at
  // index 69.
  EXPECT_EQ(run.lines[1].find("03-15-1991"), 69u) << "date at column 70";
  EXPECT_TRUE(run.linesAtPagePrompt.empty());

  // The screen: the prompts under the questions, then the cost question.
  const Screen* ready = nullptr;
  for (const Screen& screen : run.snapshots) {
    if (TextAt(screen, 25, 1, 30) == "ENTER when printer is ready...") ready = &screen;
  }
  ASSERT_NE(ready, nullptr);
  EXPECT_EQ(TextAt(*ready, 24, 1, 24), "Print hard copy (y/N)? y");
  // The last snapshot is the menu asking for a line the script no longer has, so the cost question
  // is the one before it.
  const Screen& cost = run.snapshots[run.snapshots.size() - 2];
  EXPECT_EQ(TextAt(cost, 23, 1, 30), "ENTER when printer is ready...");
  EXPECT_EQ(TextAt(cost, 24, 1, 31), "Printing Maintenance records...");
  EXPECT_EQ(TextAt(cost, 25, 1, 23), "  Cost analysis (y/N)? ");
  EXPECT_TRUE(ScreenHas(run.snapshots.back(), "FUNCTION CHOICE"));
}

TEST(HistoryHardCopy, PagePromptAfterEveryThirteenthRecord) {
  struct Case {
    long long count;
    std::vector<std::size_t> linesAtPrompt;
  };
  // The prompt follows record 13 even when no record is left, and later pages get no new header: 3
  // + 13 * 4 = 55, then 55 + 52 = 107.
  for (const Case& c : {Case{13, {55}}, Case{14, {55}}, Case{26, {55, 107}}}) {
    TempDir dir;
    WriteColorSettings();
    WriteNames({"Van"});
    WriteNumberedLog(1, c.count);
    const PrintRun run = PrintHistoryOf(c.count, c.linesAtPrompt.size());
    EXPECT_EQ(run.linesAtPagePrompt, c.linesAtPrompt) << c.count;
    ASSERT_EQ(run.lines.size(), 3 + 4 * static_cast<std::size_t>(c.count) + 2) << c.count;
    EXPECT_EQ(std::vector<std::string>(run.lines.begin(), run.lines.begin() + 3), Header("Van"));
    const auto first = NumberedLines(1);
    EXPECT_EQ(std::vector<std::string>(run.lines.begin() + 3, run.lines.begin() + 7), first);
    // Record 9 starts at index 3 + 4 * 8 = 35.
    EXPECT_EQ(std::vector<std::string>(run.lines.begin() + 35, run.lines.begin() + 39),
              NumberedLines(9));
    // Oldest first: record n on lines 4n ... 4n + 3 (counted from 0).
    for (long long n = 10; n <= c.count; ++n) {
      // The record line is the third of its four. Record 10 starts at index 3 + 4 * 9 = 39, so its
      // record line is at 41. Twelve characters fit a two-digit number.
      EXPECT_EQ(run.lines[static_cast<std::size_t>(4 * n + 1)].substr(0, 12),
                "record # " + std::to_string(n) + " ")
          << n;
    }
    EXPECT_EQ(std::vector<std::string>(run.lines.end() - 2, run.lines.end()), Closing());
  }
}

// The log does hold two records, yet the failed open ends in the same notice as an empty log.
TEST(HistoryHardCopy, PrinterFailureEndsInTheNoDataNotice) {
  TempDir dir;
  WriteColorSettings();
  WriteNames({"Van"});
  WriteNumberedLog(1, 2);
  std::filesystem::create_directory(kPrinterFileName);  // the printer cannot be opened
  const auto run = RunProgram(Script({"2", "1", "y", "", ""}));
  const auto& snaps = run.Snapshots();
  // title, menu, chooser, hard copy question, printer ready, notice, menu
  ASSERT_EQ(snaps.size(), 7u);
  const Screen& notice = snaps[5];
  EXPECT_EQ(TextAt(notice, 6, 4, 55), "  No data entered for " + Stored("Van"));
  EXPECT_EQ(TextAt(notice, 9, 25, 30), "  Press ENTER to continue...  ");
  EXPECT_TRUE(ScreenHas(snaps[6], "FUNCTION CHOICE"));
}

}  // namespace
}  // namespace odovant
