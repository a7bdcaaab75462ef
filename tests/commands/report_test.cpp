/*
 * Checks the HTML service report from the outside: the tests write a vehicle's files, let
 * WriteServiceReport stream the page into a string and search that string. The helpers cut out
 * cells, blocks and single figures by matching exact tags, so a change to the report's markup
 * needs a matching change here. Some expectations are literal, while others come from the
 * program's own screens or from the csv export, which the report has to agree with. Each test
 * makes its TempDir before it writes or opens a vehicle, since the files are looked up in the test
 * directory.
 */
#include "commands/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/export.h"
#include "commands/filter.h"
#include "commands/html.h"
#include "commands/output.h"
#include "commands/sha256.h"
#include "commands/vehicle.h"
#include "data/cost_rows.h"
#include "log/log_test_support.h"

namespace odovant {
namespace {

using namespace testing;

// The report of vehicle 1 as it stands in the test directory.
std::string Report(const std::string& today = "03-15-2026") {
  // The vehicle is opened afresh on every call, so a test can rewrite the sheet or the log and
  // call again to see the change.
  const Vehicle vehicle = OpenVehicle(1);
  const ReportVehicle report = ReportVehicleOf(vehicle, today);
  std::string html;
  WriteServiceReport(report, [&](std::string_view piece) { html.append(piece); });
  return html;
}

std::string Unescaped(std::string text) {
  // The ampersand comes last. Were it first, "&amp;lt;", which stands for the text "&lt;", would
  // become "&lt;" and then wrongly "<".
  const std::pair<std::string, std::string> references[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [reference, character] : references) {
    // The search goes on after the character just put in, so that character is never taken as the
    // start of another reference.
    for (std::size_t at = text.find(reference); at != std::string::npos;
         at = text.find(reference, at + character.size())) {
      text.replace(at, reference.size(), character);
    }
  }
  return text;
}

// The cells of each body row of the table with the given class, through
// every block it is written in.
std::vector<std::vector<std::string>> TableRows(const std::string& html, const std::string& cls) {
  std::vector<std::vector<std::string>> rows;
  // The tag is left open after the class, so tables that carry further attributes, such as a
  // label, match too.
  const std::string open = "<table class=\"" + cls + "\"";
  for (std::size_t table = html.find(open); table != std::string::npos;
       table = html.find(open, table + 1)) {
    const std::size_t end = html.find("</table>", table);
    // Starting at the body keeps the rows of the table's head out of the result.
    std::size_t at = html.find("<tbody>", table);
    // The bound at the table's end keeps the search from running on into the rows of the next
    // block, which the outer loop reads in its turn.
    while ((at = html.find("<tr>", at)) != std::string::npos && at < end) {
      const std::size_t rowEnd = html.find("</tr>", at);
      std::vector<std::string> cells;
      std::size_t cell = at;
      while ((cell = html.find("<td", cell)) != std::string::npos && cell < rowEnd) {
        // The cell's text starts after the next ">", so a cell with attributes is read like a
        // plain one.
        const std::size_t start = html.find('>', cell) + 1;
        const std::size_t close = html.find("</td>", start);
        cells.push_back(Unescaped(html.substr(start, close - start)));
        cell = close;
      }
      rows.push_back(cells);
      at = rowEnd;
    }
  }
  return rows;
}

// One block of a long table as written: the row count it is sized for,
// its label, its columns and head, and the first cell of each row.
struct Block {
  // Kept as the text found in the style attribute, to be compared with the number of rows actually
  // present.
  std::string rows;
  std::string label;
  std::string head;
  // The first cells as written, thousands separators included and nothing unescaped.
  std::vector<std::string> numbers;
};

std::vector<Block> Blocks(const std::string& html, const std::string& cls) {
  std::vector<Block> blocks;
  const std::string open = "<div class=\"block\" style=\"--rows:";
  for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
    const std::size_t table = html.find("<table", at);
    // 15 is the length of the opening tag up to the class, 14 characters, plus the closing quote.
    // Including that quote means the whole class name has to match, not just its beginning.
    if (html.compare(table, 15 + cls.size(), "<table class=\"" + cls + "\"") != 0) continue;
    Block block;
    const std::size_t rows = at + open.size();
    block.rows = html.substr(rows, html.find('"', rows) - rows);
    const std::size_t tableEnd = html.find('>', table);
    const std::size_t label = html.find("aria-label=\"", table);
    // A table in a single block has no label of its own, and the search would then find the label
    // of a later table. Only a label inside this table's opening tag counts; otherwise the field
    // stays empty.
    if (label < tableEnd)
      block.label = Unescaped(html.substr(label + 12, html.find('"', label + 12) - label - 12));
    const std::size_t head = html.find("<colgroup>", table);
    // Columns and head are kept as one piece of raw markup, so blocks can be compared for an exact
    // repeat.
    block.head = html.substr(head, html.find("</thead>", head) - head);
    const std::size_t end = html.find("</table>", table);
    // Only a row whose first cell has no attributes matches; the 8 below is the length of this
    // marker. When no more rows follow, npos is not below the table's end and the loop stops.
    for (std::size_t row = html.find("<tr><td>", head); row < end;
         row = html.find("<tr><td>", row + 1)) {
      block.numbers.push_back(html.substr(row + 8, html.find("</td>", row) - row - 8));
    }
    blocks.push_back(block);
  }
  return blocks;
}

// Text between the start of a marker and the next "<".
std::string TextAfter(const std::string& html, const std::string& marker) {
  const std::size_t at = html.find(marker);
  // A missing marker gives a text that names it, so the failed comparison shows what was not
  // found.
  if (at == std::string::npos) return "(missing: " + marker + ")";
  const std::size_t start = at + marker.size();
  return Unescaped(html.substr(start, html.find('<', start) - start));
}

// The defaults matter to the figures below: an interval of 3,000 miles and a purchase mileage of
// 1,000, from which miles since purchase are counted.
void WriteVehicle(const std::vector<MaintenanceRecord>& records, float interval = 3000,
                  float purchaseMileage = 1000) {
  testing::WriteVehicle("Ford Escort", records, interval, purchaseMileage);
}

// Records made here share one date unless told otherwise, so only mileage and cost set them apart.
MaintenanceRecord At(float mileage, float cost, std::string date = "01/05/91") {
  return MakeRecord({.mileage = mileage, .date = date, .description = "Service", .cost = cost});
}

TEST(Report, AnalysisFiguresAreTheScreensFigures) {
  TempDir dir;
  // Zero miles since purchase (n/a), a cost per mile too wide for its
  // pattern, falling mileage, costs that round and sums too wide.
  WriteVehicle({At(1000, 10), At(1000.5f, 20), At(5000, 45.5f), At(4000, 12345.67f),
                At(12000, 0.005f), At(13000, 99999.99f), At(14000, 1), At(15000, 19.95f)});
  const auto run = RunProgram(Script({"2", "1", "", "n", "y"}));
  const Screen* screen = run.FindSnapshot("Print hardcopy (y/N)? ");
  ASSERT_NE(screen, nullptr);
  std::vector<std::string> screenRows;
  // The analysis rows start at screen row 5, with separator lines among them, and end at the
  // prompt.
  for (int row = 5; row <= kScreenRows; ++row) {
    const std::string text = RowText(*screen, row);
    if (text[0] == static_cast<char>(196)) continue;  // a separator
    if (text.rfind("Print hardcopy", 0) == 0) break;
    screenRows.push_back(text);
  }
  ASSERT_EQ(screenRows.size(), 8u);

  const auto rows = TableRows(Report(), "analysis");
  ASSERT_EQ(rows.size(), 8u);
  // The screen columns, counted from 1, where each figure starts; the report's cells are one
  // further on because the record number comes first.
  const int columns[] = {1, 9, 26, 39, 52, 68};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ(rows[r].size(), 7u);
    EXPECT_EQ(rows[r][0], std::to_string(r + 1));
    for (int c = 0; c < 6; ++c) {
      const std::string& cell = rows[r][static_cast<std::size_t>(c + 1)];
      // As many screen characters are taken as the cell has, so the blanks that pad a figure have
      // to agree as well.
      EXPECT_EQ(cell, screenRows[r].substr(static_cast<std::size_t>(columns[c] - 1), cell.size()))
          << "row " << r + 1 << " column " << columns[c];
    }
  }
  // The first record stands at the purchase mileage of 1,000, so there are no miles to divide its
  // cost by.
  EXPECT_EQ(rows[0][6], "$     n/a");
  EXPECT_EQ(rows[0][2], "       1,000");
}

TEST(Report, FiguresOfTheHeadAreTheRemindersAndTheLastRows) {
  CostRow lastRow;
  // The three costs add up to 600, and the last record's 45,500 less the purchase mileage of 1,000
  // gives 44,500 miles. The higher 48,000 in the middle plays no part.
  lastRow.costPerMile = 600.0f / 44500.0f;
  lastRow.costPerMileDefined = true;
  TempDir dir;
  // The reminder counts from the last record's mileage, whatever came before.
  WriteVehicle({At(12000, 100), At(48000, 200), At(45500, 300)});
  const std::string html = Report();
  // 48,000 is sixteen times the interval of 3,000, the first multiple above the last mileage of
  // 45,500; it is not 45,500 plus 3,000.
  EXPECT_EQ(TextAfter(html, "<dt>Next service due</dt><dd>"), "48,000 miles");
  EXPECT_EQ(TextAfter(html, "<dt>Money spent</dt><dd>"), "$600.00");
  EXPECT_EQ(TextAfter(html, "<dt>Miles since purchase</dt><dd>"), "44,500");
  EXPECT_EQ(TextAfter(html, "<dt>Cumulative cost per mile</dt><dd>"), RowCostPerMileText(lastRow));

  // With an interval of 0 there is no next service to work out, and the item turns into a remark
  // with its own class, which is why the marker differs.
  WriteSheet(1, 0, 1000);
  EXPECT_EQ(TextAfter(Report(), "<dt>Next service due</dt><dd class=\"remark\">"),
            "No maintenance interval on the vehicle sheet");
}

TEST(Report, LongTextsStandWholeAndEveryTextIsEscapedUtf8) {
  TempDir dir;
  const std::string description =
      "<script>alert(\"x\")</script> & 'more' \x82\x01\xcd" + std::string(10, 'y');
  // Forty bytes stand before the ten letters, three of them outside printable ASCII. The check
  // keeps an edit of the text from changing its length unnoticed.
  ASSERT_EQ(description.size(), 50u);
  const std::string dealer(25, 'D');
  // The literal is split because a hex escape takes every hex digit that follows: "\xe1e" would be
  // read as one number. The date below is split for the same reason, before its "1".
  const std::string location =
      "Stra\xe1"
      "e " +
      std::string(18, 'L');
  WriteVehicle({MakeRecord({.mileage = 2000,
                            .date = "01/05/91",
                            .description = description,
                            .dealer = dealer,
                            .location = location,
                            .cost = 5,
                            .doc1Number = "A<1>",
                            .doc1Type = "Receipt"}),
                MakeRecord({.mileage = 2100,
                            .date = "5\x82"
                                    "1&91",
                            .description = "Tune-up",
                            .cost = 7,
                            .doc2Number = "W<2",
                            .doc2Type = "Note"})});
  WriteNames({"Caf\x82 & <Co>"});
  const std::string html = Report();
  // This looks at the raw page, where the description's tag may appear only in escaped form. The
  // cells further down are compared after unescaping, so they show that nothing was lost.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  const auto rows = TableRows(html, "history");
  ASSERT_EQ(rows.size(), 2u);
  // A date to escape, in both tables (the analysis shows it at full width),
  // and the second document alone.
  ASSERT_EQ(rows[1].size(), 8u);
  EXPECT_EQ(rows[1][1], "5é1&91");
  EXPECT_EQ(rows[1][3], "Tune-up");
  EXPECT_EQ(rows[1][7], "#W<2 Note");
  const auto analysis = TableRows(html, "analysis");
  ASSERT_EQ(analysis.size(), 2u);
  // The date is padded to eight characters. Its six characters get two blanks, although the
  // accented letter takes two bytes in UTF-8 and the ampersand is longer once escaped.
  EXPECT_EQ(analysis[1][1], "5é1&91  ");
  ASSERT_EQ(rows[0].size(), 8u);
  EXPECT_EQ(rows[0][3], "<script>alert(\"x\")</script> & 'more' é☺═" + std::string(10, 'y'));
  EXPECT_EQ(rows[0][4], dealer);
  EXPECT_EQ(rows[0][5], "Straße " + std::string(18, 'L'));
  EXPECT_EQ(rows[0][7], "#A<1> Receipt");
  // Title and heading are searched for without unescaping, since the escapes themselves are what
  // is checked.
  EXPECT_NE(html.find("<title>Service history: Café &amp; &lt;Co&gt;</title>"), std::string::npos);
  EXPECT_NE(html.find("<h1>Café &amp; &lt;Co&gt;</h1>"), std::string::npos);
}

TEST(Report, NeverWrittenRecordsAreLeftOutCountedAndStopTheAnalysis) {
  TempDir dir;
  WriteVehicle(
      {At(2000, 10), At(3000, 20), MaintenanceRecord(), At(5000, 30), MaintenanceRecord()});
  const std::string html = Report();
  const auto history = TableRows(html, "history");
  // The rows left keep their record numbers, 1, 2 and 4, rather than being counted anew.
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0][0], "1");
  EXPECT_EQ(history[1][0], "2");
  EXPECT_EQ(history[2][0], "4");
  EXPECT_EQ(TextAfter(html, "<p class=\"note\">"),
            "2 records were never written and are left out: numbers 3 and 5. A correction stored "
            "a record further on, and the log holds the numbers in between as empty records.");
  // Record 3 has a mileage of 0: the screen stops there, and so does the table.
  const auto analysis = TableRows(html, "analysis");
  // Records 1 and 2 have their figures, and the third row is the stop. It has four cells instead
  // of seven: number, date, mileage and the message in place of the remaining figures.
  ASSERT_EQ(analysis.size(), 3u);
  EXPECT_EQ(analysis[2].size(), 4u);
  EXPECT_EQ(analysis[2][3], "Cost analysis is inoperative due to '0' mileage entry.");
  EXPECT_NE(
      TextAfter(html, "<p class=\"stop\">").find("stops at record 3, which was never written"),
      std::string::npos);
  EXPECT_EQ(TextAfter(html, "<dt>Cumulative cost per mile</dt><dd class=\"remark\">"),
            "Not worked out: the cost analysis stops at record 3");
  // The sum takes in all the records, 10 + 20 + 30, also the one after the point where the
  // analysis stops.
  EXPECT_EQ(TextAfter(html, "<dt>Money spent</dt><dd>"), "$60.00");
}

TEST(Report, ZeroMileageStopsTheTableWhereTheScreenStops) {
  TempDir dir;
  WriteVehicle({At(2000, 10), At(0, 20, "02/06/91"), At(5000, 30)});
  const auto run = RunProgram(Script({"2", "1", "n", "y"}));
  const Screen* screen = run.FindSnapshot("press ENTER to resume at menu...");
  ASSERT_NE(screen, nullptr);
  const std::string html = Report();
  const auto analysis = TableRows(html, "analysis");
  ASSERT_EQ(analysis.size(), 2u);
  // The date cell is 8 characters wide and the mileage cell 12, which together make the first 20
  // of the screen line. Record 2 is on screen row 6 because the rows start at 5.
  EXPECT_EQ(analysis[1][1] + analysis[1][2], RowText(*screen, 6).substr(0, 20));
  // This record was written but has no mileage, so the reason differs from the one given for a
  // record never written.
  EXPECT_NE(TextAfter(html, "<p class=\"stop\">").find("stops at record 2, whose mileage is 0"),
            std::string::npos);
  // The chart has the one row before the stop; the history has all three.
  EXPECT_NE(html.find("Drawn from 1 record."), std::string::npos);
  EXPECT_EQ(TableRows(html, "history").size(), 3u);
}

TEST(Report, LongTablesComeInBlocksThatRepeatTheColumnsAndTheHead) {
  TempDir dir;
  // Record 1,002 was never written: the history has 1,200 rows, and the
  // analysis stops at its 1,002nd.
  std::vector<MaintenanceRecord> records;
  // Of 1,201 records the history leaves out one, which makes 1,200 rows in blocks of 500, 500 and
  // 200. The analysis has 1,001 rows of figures and then the stop, so its last block holds 2.
  for (long long n = 1; n <= 1201; ++n) {
    records.push_back(n == 1002 ? MaintenanceRecord() : NumberedRecord(n));
  }
  WriteVehicle(records);
  const std::string html = Report();
  struct Case {
    std::string cls;
    std::vector<std::string> sizes;
    std::vector<std::string> labels;
    long long last;
  };
  const Case cases[] = {
      {"history",
       {"500", "500", "200"},
       {"Service history, rows 1 to 500 of 1,200", "Service history, rows 501 to 1,000 of 1,200",
        "Service history, rows 1,001 to 1,200 of 1,200"},
       1201},
      {"analysis",
       {"500", "500", "2"},
       {"Cost analysis, rows 1 to 500 of 1,002", "Cost analysis, rows 501 to 1,000 of 1,002",
        "Cost analysis, rows 1,001 to 1,002 of 1,002"},
       1002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    const std::vector<Block> blocks = Blocks(html, c.cls);
    ASSERT_EQ(blocks.size(), c.sizes.size());
    std::vector<std::string> numbers;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      EXPECT_EQ(blocks[b].rows, c.sizes[b]);
      // The count announced in the block's style has to be the number of rows it really holds, not
      // just the expected one.
      EXPECT_EQ(std::to_string(blocks[b].numbers.size()), c.sizes[b]);
      EXPECT_EQ(blocks[b].label, c.labels[b]);
      // Each block is a table of its own, so columns and head must be repeated without any
      // difference.
      EXPECT_EQ(blocks[b].head, blocks[0].head) << "block " << b + 1;
      numbers.insert(numbers.end(), blocks[b].numbers.begin(), blocks[b].numbers.end());
    }
    // Every row once, in record order, across the blocks.
    std::vector<std::string> expected;
    for (long long n = 1; n <= c.last; ++n) {
      const std::string digits = std::to_string(n);
      if (n == 1002 && c.cls == "history") continue;
      // Enough for the numbers used here, which have four digits at most: 1002 becomes "1,002".
      expected.push_back(n < 1000 ? digits : digits.substr(0, 1) + "," + digits.substr(1));
    }
    EXPECT_EQ(numbers, expected);
  }
  EXPECT_EQ(TableRows(html, "analysis").back().size(), 4u);  // the stop, in the last block

  // A short table is one block, and a history of nothing but never-written
  // records still has its head.
  WriteVehicle({MaintenanceRecord()});
  const std::string shortOne = Report();
  for (const std::string cls : {"history", "analysis"}) {
    const std::vector<Block> blocks = Blocks(shortOne, cls);
    ASSERT_EQ(blocks.size(), 1u) << cls;
    EXPECT_EQ(blocks[0].label, "") << cls;
    EXPECT_EQ(blocks[0].head, Blocks(html, cls)[0].head) << cls;
  }
  // The only record was never written: the history leaves it out and has no rows, while the
  // analysis still has one row, the stop at record 1.
  EXPECT_EQ(Blocks(shortOne, "history")[0].numbers, std::vector<std::string>{});
  EXPECT_EQ(Blocks(shortOne, "history")[0].rows, "0");
  EXPECT_EQ(Blocks(shortOne, "analysis")[0].numbers, std::vector<std::string>{"1"});
}

TEST(Report, HeadShowsTheSheetAndTheSaleOnlyWhenFilled) {
  TempDir dir;
  WriteVehicle({At(2000, 10)});
  // A sheet built from empty, so that only the items set here are filled; it replaces the one
  // WriteVehicle stored.
  VehicleSheet sheet;
  using S = VehicleSheet;
  sheet.SetText(S::kMake, "Ford", Justify::kLeft);
  sheet.SetText(S::kModel, "Escort", Justify::kLeft);
  sheet.SetText(S::kVin, "1FAPP9593JW123456", Justify::kLeft);
  sheet.SetNumber(S::kPurchaseMileage, 10);
  sheet.SetNumber(S::kPurchaseCost, 8995);
  WriteFileBytes(SheetFileName(1), sheet.Bytes());
  std::string html = Report("12-24-2026");
  EXPECT_EQ(TextAfter(html, "<dt>Make</dt><dd>"), "Ford");
  // The sheet screen's names for its items.
  EXPECT_EQ(TextAfter(html, "<dt>V.I.N</dt><dd>"), "1FAPP9593JW123456");
  EXPECT_NE(html.find("<dt>License #</dt>"), std::string::npos);
  EXPECT_EQ(TextAfter(html, "<dt>Cost</dt><dd>"), "$8,995.00");
  EXPECT_EQ(TextAfter(html, "<p class=\"made\">"), "Report of 12-24-2026");
  // None of the sale's items is filled yet, so its heading must be missing altogether.
  EXPECT_EQ(html.find("<h3>Sale</h3>"), std::string::npos);

  // The buyer alone is enough to bring in the sale; the sheet keeps the items set before.
  sheet.SetText(S::kBuyer, "J. Smith", Justify::kLeft);
  WriteFileBytes(SheetFileName(1), sheet.Bytes());
  html = Report();
  EXPECT_NE(html.find("<h3>Sale</h3>"), std::string::npos);
  EXPECT_EQ(TextAfter(html, "<dt>Sold to</dt><dd>"), "J. Smith");
}

TEST(Report, DocumentIsSelfContainedAndStreamedInPieces) {
  TempDir dir;
  std::vector<MaintenanceRecord> records;
  for (long long n = 1; n <= 5000; ++n) records.push_back(NumberedRecord(n));
  WriteVehicle(records);
  RecordFile log;
  // The log is opened directly here, and the report holds only a pointer to it, so it has to stay
  // open until the report is written.
  log.Open(LogFileName(1), MaintenanceRecord::kLength);
  ReportVehicle vehicle{
      .sheet = VehicleSheet(), .log = &log, .recordCount = log.Count(), .today = "03-15-2026"};
  std::string html;
  std::size_t pieces = 0;
  std::size_t largest = 0;
  WriteServiceReport(vehicle, [&](std::string_view piece) {
    html.append(piece);
    ++pieces;
    largest = std::max(largest, piece.size());
  });
  EXPECT_GT(pieces, 10u);
  // A piece may be 256 KiB at most. Together with the count above, this shows that the page is
  // handed over bit by bit and not gathered up first.
  EXPECT_LE(largest, 256u * 1024);
  EXPECT_EQ(TableRows(html, "history").size(), 5000u);
  EXPECT_EQ(TableRows(html, "analysis").size(), 5000u);
  // Nothing to fetch or run.
  for (const char* outside : {"<script", "<link", "<img", "<iframe", "src=", "href=", "url(",
                              "@import", "@font-face", "http"}) {
    // The search covers the whole page, record texts included, so none of the records used here
    // may contain one of these words.
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
  // The closing tag and its line feed are 8 characters and must be the very last ones.
  EXPECT_EQ(html.rfind("</html>\n"), html.size() - 8);
}

// A log long enough for the report to work out its digest on a thread of
// its own (20,000 records or more), among them a record never written and
// one whose csv row takes the long way.
void WriteLongVehicle() {
  std::vector<MaintenanceRecord> records = NumberedRecords(20500);
  // Indexes count from 0, so this is record 1,701 and the next one is record 2,201.
  records[1700] = MaintenanceRecord();
  // The quotes and the comma force the csv field to be quoted, and the last byte is not ASCII.
  records[2200] = MakeRecord({.mileage = 5, .description = "Quote \"x\", caf\x82", .cost = 1});
  WriteVehicle(records);
}

// The foot's digest is worked out beside the tables, from a reading of its
// own (or after them, for a short log): it must still be the csv export's,
// over runs of records and pieces of csv, with and without filters.
TEST(Report, FootHoldsTheCsvExportsCountAndDigest) {
  TempDir dir;
  WriteLongVehicle();
  const Vehicle vehicle = OpenVehicle(1);
  const FilterOptions filters[] = {{}, {.mileage = "15000000-"}, {.match = {"Service 2"}}};
  for (const FilterOptions& options : filters) {
    // A new report for each filter, so no options are carried over from the previous round; the
    // log behind it is the same one the csv export reads.
    ReportVehicle report = ReportVehicleOf(vehicle, "03-15-2026");
    report.filter = options;
    std::string html;
    WriteServiceReport(report, [&](std::string_view piece) { html.append(piece); });
    StringOutput csv;
    // The filter for the export gets the report's current year, so that both sides judge dates by
    // the same year.
    RecordFilter filter(options, report.currentYear);
    WriteCsv(vehicle, csv, &filter);
    const std::string& text = csv.Text();
    // One line feed ends each row, and one is taken off for the heading row.
    const long long rows = std::count(text.begin(), text.end(), '\n') - 1;
    // Count and digest are looked for as one piece of text, so they have to stand side by side in
    // the same element.
    EXPECT_NE(html.find("data-records=\"" + std::to_string(rows) + "\" data-sha256=\"" +
                        Sha256Hex(text) + "\""),
              std::string::npos)
        << options.mileage << " " << (options.match.empty() ? "" : options.match[0]);
  }
}

// A write that fails while the report is written ends it with its error,
// wherever it comes (the digest's reading stops with it), and nothing more
// is written after it.
TEST(Report, FailingWriteEndsTheReportWithItsError) {
  TempDir dir;
  WriteLongVehicle();
  const Vehicle vehicle = OpenVehicle(1);
  const ReportVehicle report = ReportVehicleOf(vehicle, "03-15-2026");
  std::size_t all = 0;
  // A first run without a failure counts the pieces. The runs below rely on the same report being
  // cut into the same number of pieces each time, or the last failing point would not be reached.
  WriteServiceReport(report, [&](std::string_view) { ++all; });
  // The count in the callback starts at 1, so a failing point of 0 would never be met; with three
  // pieces or more, half of them is at least 1.
  ASSERT_GE(all, 3u);
  // The first piece, one about halfway and the very last, after which nothing else would be
  // written anyway.
  for (std::size_t failAt : {std::size_t{1}, all / 2, all}) {
    std::size_t pieces = 0;
    EXPECT_THROW(WriteServiceReport(report,
                                    [&](std::string_view) {
                                      if (++pieces == failAt) throw std::runtime_error("full");
                                    }),
                 std::runtime_error)
        << failAt;
    // The callback counts before it throws, so any further call after the failure would push the
    // count past the failing point.
    EXPECT_EQ(pieces, failAt);
  }
}

}  // namespace
}  // namespace odovant
