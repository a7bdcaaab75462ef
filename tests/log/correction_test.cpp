/*
 * Drives the correction screen of the whole program with scripted answers and checks the screens,
 * the bells and the stored log. Each test prepares its files in a temporary directory, runs the
 * script to its end and then looks at the snapshots, one for each time the program waited for
 * input. The position of an answer in the script therefore decides which snapshot shows its
 * prompt, and adding or dropping an answer shifts all the later ones. The log is read back
 * afterwards to show which bytes changed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "log/log_test_support.h"

namespace odovant {
namespace {

using namespace testing;

// Inputs before the correction's own: title, menu, chooser.
constexpr std::size_t kFirst = 3;

// Rows and columns count from 1, so column 5 is index 4 of the row's text. Only the cursor's row
// is compared; tests that care about its column check it themselves.
bool PromptAtCursor(const Screen& screen, int row, int col, const std::string& prompt) {
  return screen.CursorRow() == row &&
         screen.RowText(row).substr(static_cast<std::size_t>(col - 1), prompt.size()) == prompt;
}

// The snapshots taken at a prompt standing at (row, col).
std::vector<std::size_t> PromptIndexes(const std::vector<Screen>& snaps, int row, int col,
                                       const std::string& prompt) {
  // The results index the snapshots and equally BellsBeforeInput(), so a prompt that was asked
  // again can be matched with the bell rung before it.
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < snaps.size(); ++i) {
    if (PromptAtCursor(snaps[i], row, col, prompt)) found.push_back(i);
  }
  return found;
}

// The prompts keep their trailing space, because the cursor is expected right after it.
const std::string kKnow = "Do you know the record number you wish to change (y/n)? ";
const std::string kRecordNumber = "Enter the record number to be changed...? ";
const std::string kConfirm = "Is this the record you wish to change (y/n)? ";
const std::string kItem = "Change item number: ";
const std::string kAnother = "Do you wish to change another item in this record (y/n)? ";

TEST(Correction, KnownNumberChangesOnlyTheChosenItem) {
  TempDir dir;
  WriteColorSettings();
  WriteNames({"", "Blue Sedan"});
  WriteNumberedLog(2, 4);
  const auto before = ReadFileBytes(LogFileName(2));
  // In order: menu choice 5, vehicle 2, number known, record 3, confirmed, item 4 with its new
  // text, no further item, ENTER, and 7 to leave.
  const auto run = RunProgram(Script({"5", "2", "y", "3", "y", "4", "New Dealer", "n", "", "7"}));
  const auto& snaps = run.Snapshots();
  ASSERT_GE(snaps.size(), kFirst + 8);

  const Screen& know = snaps[kFirst];
  EXPECT_TRUE(PromptAtCursor(know, 3, 5, kKnow));
  EXPECT_EQ(know.CursorCol(), 5 + static_cast<int>(kKnow.size()));
  const Screen& number = snaps[kFirst + 1];
  EXPECT_TRUE(PromptAtCursor(number, 5, 5, kRecordNumber));
  // Column 5 plus the 42 characters of the prompt.
  EXPECT_EQ(number.CursorCol(), 47);

  const Screen& shown = snaps[kFirst + 2];
  EXPECT_TRUE(PromptAtCursor(shown, 17, 3, kConfirm));
  // 31 characters of heading, the name padded to 33 and 11 for the record part make 75. The record
  // part thus starts at column 65 and its digit stands at column 74, where the cells are checked
  // below.
  EXPECT_EQ(RowText(shown, 1).substr(0, 75),
            "Maintenance/repair history for " + Stored("Blue Sedan") + " record  3 ");
  EXPECT_EQ(shown.At(1, 1), (Cell{'M', 4, 7}));
  EXPECT_EQ(shown.At(1, 65), (Cell{' ', 0, 4}));
  EXPECT_EQ(shown.At(1, 74), (Cell{'3', 0, 4}));
  EXPECT_EQ(RowText(shown, 2), std::string(80, '\xCD'));
  EXPECT_EQ(TextAt(shown, 3, 1, 40), "     miles:  3,000        date: 01/02/90");
  EXPECT_EQ(TextAt(shown, 5, 1, 20), "     Service 3      ");
  EXPECT_EQ(TextAt(shown, 7, 1, 60), "     Dealer 3" + std::string(41, ' ') + "Town 3");
  EXPECT_EQ(TextAt(shown, 9, 1, 14), "     $   3.00 ");
  EXPECT_EQ(TextAt(shown, 11, 1, 27), "     #A3           Invoice ");
  EXPECT_EQ(TextAt(shown, 13, 1, 27), "     #B3           Receipt ");
  EXPECT_EQ(RowText(shown, 16), std::string(80, '\xCD'));
  EXPECT_EQ(shown.At(3, 6), (Cell{'m', 7, 1}));

  const Screen& item = snaps[kFirst + 3];
  EXPECT_TRUE(PromptAtCursor(item, 18, 3, kItem));
  EXPECT_EQ(item.CursorCol(), 23);
  // The item numbers in 0 on HiliteColor at their places.
  struct Label {
    int row, col;
    const char* text;
  };
  for (const Label& label :
       {Label{3, 4, "1"}, Label{3, 25, "2"}, Label{5, 4, "3"}, Label{7, 4, "4"}, Label{7, 53, "5"},
        Label{9, 4, "6"}, Label{11, 4, "7"}, Label{11, 18, "8"}, Label{13, 4, "9"},
        Label{13, 17, "10"}}) {
    EXPECT_EQ(TextAt(item, label.row, label.col, static_cast<int>(std::strlen(label.text))),
              label.text);
    EXPECT_EQ(item.At(label.row, label.col).fg, 0);
    EXPECT_EQ(item.At(label.row, label.col).bg, 4);
  }
  // The confirmation prompt and up to three characters of its answer blanked:
  // full blocks in BackColor (only the foreground is set, so they show blue
  // whatever the background).
  for (int col = 3; col <= 50; ++col) {
    // The prompt's 45 characters fill columns 3 to 47 and three more are blanked for the answer,
    // which ends at 50; column 51 has to stay as it was.
    EXPECT_EQ(item.At(17, col).glyph, 219) << col;
    EXPECT_EQ(item.At(17, col).fg, 1) << col;
  }
  EXPECT_NE(item.At(17, 51).glyph, 219);

  const Screen& edit = snaps[kFirst + 4];
  EXPECT_EQ(edit.CursorRow(), 8);
  EXPECT_EQ(edit.CursorCol(), 6);
  // The typing space is a row of full blocks as wide as the stored field: 25 characters, columns 6
  // to 30, one row below the value.
  for (int col = 6; col <= 30; ++col) EXPECT_EQ(edit.At(8, col), (Cell{219, 7, 1})) << col;
  EXPECT_EQ(TextAt(edit, 19, 3, 49), "Enter the correct information in the space above.");
  EXPECT_EQ(TextAt(edit, 18, 23, 3), "\xDB\xDB\xDB") << "the item number blanked";

  const Screen& another = snaps[kFirst + 5];
  EXPECT_TRUE(PromptAtCursor(another, 17, 3, kAnother));
  // Ten characters typed; the rest of the space keeps its blocks.
  EXPECT_EQ(TextAt(another, 8, 6, 12), "New Dealer\xDB\xDB");
  EXPECT_EQ(another.At(8, 6), (Cell{'N', 4, 7})) << "typed in HiliteColor on 7";
  EXPECT_EQ(TextAt(another, 7, 6, 8), "Dealer 3") << "the value line keeps the old value";
  for (const int row : {18, 19, 20, 21}) EXPECT_EQ(RowText(another, row), std::string(80, ' '));

  const Screen& saved = snaps[kFirst + 6];
  EXPECT_EQ(saved.CursorRow(), 22);
  EXPECT_EQ(saved.CursorCol(), 1);
  EXPECT_EQ(TextAt(saved, 20, 1, 43), "  Your changes have been made to record  3 ");
  EXPECT_EQ(TextAt(saved, 21, 1, 28), "  ENTER to return to menu...");
  for (int col = 3; col <= 79; ++col) EXPECT_EQ(saved.At(17, col), (Cell{219, 1, 1})) << col;
  EXPECT_TRUE(ScreenHas(snaps[kFirst + 7], "FUNCTION CHOICE"));

  // Record 3 rewritten with only DealerName changed.
  MaintenanceRecord expected = NumberedRecord(3);
  expected.SetText(MaintenanceRecord::kDealerName, "New Dealer", Justify::kLeft);
  EXPECT_EQ(ReadLogRecord(2, 3), expected);
  const auto after = ReadFileBytes(LogFileName(2));
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    // Record 3 starts at byte 288 and its dealer name takes bytes 350 to 374. Everything outside
    // them must be as before, the other records included.
    if (i >= 2 * 144 + 62 && i < 2 * 144 + 87) continue;
    ASSERT_EQ(after[i], before[i]) << "byte " << i;
  }
}

TEST(Correction, EveryItemEditedAtItsPlaceAndStoredLeftJustified) {
  TempDir dir;
  WriteMonochromeSettings();
  WriteNumberedLog(1, 2);
  // One run goes through the items, with a yes between them to go on. The refused "1,234" uses up
  // an answer of its own, so 12.5 is typed at a second prompt for the same item.
  const auto run = RunProgram(
      Script({"5", "1",         "yes", "2",  "yes",          "1",    "52000", "y",  // mileage
              "2", "1/5/91",    "y",  // date, left-justified here
              "3", "",          "y",  // description blanked
              "5", "Elsewhere", "y",   "6",  "1,234",        "12.5", "y",  // the comma is refused
              "7", "123",       "y",   "8",  "Bill of sale", "y",          // cut to 8
              "9", "",          "Y",   "10", "Card",         "y",    "1",     "",
              "n",  // item 1 again: the last value wins
              ""}));
  MaintenanceRecord expected = NumberedRecord(2);
  using R = MaintenanceRecord;
  // Item 1 was first set to 52000 and at the end answered with ENTER alone, which stores 0 and
  // does not keep the earlier value.
  expected.SetNumber(R::kMileage, 0);
  expected.SetText(R::kServiceDate, "1/5/91", Justify::kLeft);
  expected.SetText(R::kDescription, "", Justify::kLeft);
  expected.SetText(R::kLocation, "Elsewhere", Justify::kLeft);
  expected.SetNumber(R::kCost, 12.5f);
  expected.SetText(R::kDoc1Number, "123", Justify::kLeft);
  // SetText cuts this to "Bill of ", as the program has to do with the typed text.
  expected.SetText(R::kDoc1Type, "Bill of sale", Justify::kLeft);
  expected.SetText(R::kDoc2Number, "", Justify::kLeft);
  expected.SetText(R::kDoc2Type, "Card", Justify::kLeft);
  const MaintenanceRecord stored = ReadLogRecord(1, 2);
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(stored.ServiceDate(), "1/5/91  ");
  EXPECT_EQ(stored.Doc1Number(), "123   ");
  EXPECT_EQ(ReadLogRecord(1, 1), NumberedRecord(1));

  // Where typing starts for each item (the inputs of items 1 to 10 in order).
  struct Place {
    int row, col;
  };
  // Nine places, as this script does not use item 4; its place, row 8 and column 6, is checked in
  // the test above.
  const std::vector<Place> places = {{4, 13}, {4, 33},  {6, 6},  {8, 55}, {10, 7},
                                     {12, 7}, {12, 20}, {14, 7}, {14, 20}};
  std::vector<Place> seen;
  for (const Screen& screen : run.Snapshots()) {
    // Typing happens on the even rows 4 to 14, while the correction's questions stand on rows 3,
    // 5, 17 and 18. The row is therefore enough to pick out the item inputs.
    if (screen.CursorRow() >= 4 && screen.CursorRow() <= 14 && screen.CursorRow() % 2 == 0) {
      seen.push_back({screen.CursorRow(), screen.CursorCol()});
    }
  }
  // Item 6 is asked twice (the refused comma); item 1 again at the end.
  ASSERT_EQ(seen.size(), places.size() + 2);
  std::vector<Place> want = places;
  // Index 4 is the first cost prompt, so the repeated one goes in at index 5, ahead of item 7.
  want.insert(want.begin() + 5, Place{10, 7});
  want.push_back({4, 13});
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(seen[i].row, want[i].row) << i;
    EXPECT_EQ(seen[i].col, want[i].col) << i;
  }

  // The markers of items 1 and 6 and the date's separators, monochrome.
  const Screen* date = nullptr;
  const Screen* mileage = nullptr;
  const Screen* cost = nullptr;
  for (const Screen& screen : run.Snapshots()) {
    // Keeps the first match only: item 1 is opened twice, and the first screen is the one looked
    // at.
    if (screen.CursorRow() == 4 && screen.CursorCol() == 33 && !date) date = &screen;
    if (screen.CursorRow() == 4 && screen.CursorCol() == 13 && !mileage) mileage = &screen;
    if (screen.CursorRow() == 10 && screen.CursorCol() == 7 && !cost) cost = &screen;
  }
  ASSERT_TRUE(date && mileage && cost);
  EXPECT_EQ(TextAt(*mileage, 4, 11, 8), "? \xDB\xDB\xDB\xDB\xDB\xDB");
  EXPECT_EQ(mileage->At(4, 11), (Cell{'?', 0, 7}));
  EXPECT_EQ(mileage->At(4, 13), (Cell{219, 7, 0}));
  EXPECT_EQ(TextAt(*cost, 10, 5, 9), "? \xDB\xDB\xDB\xDB\xDB\xDB\xDB");
  // The field spans columns 33 to 40, with the separators at 35 and 38 between pairs of blocks.
  EXPECT_EQ(TextAt(*date, 4, 33, 8), "\xDB\xDB/\xDB\xDB/\xDB\xDB");
  EXPECT_EQ(date->At(4, 35), (Cell{'/', 0, 7}));
  EXPECT_EQ(date->At(3, 4), (Cell{'1', 0, 7})) << "item numbers 0 on HiliteColor";
  EXPECT_EQ(date->At(1, 1), (Cell{'M', 7, 0})) << "header's monochrome pair 7 on 0";
  EXPECT_EQ(date->At(1, 65), (Cell{' ', 0, 7}));
}

TEST(Correction, RefusedNumbersRingAndAskAgainAndAPastTheEndRecordGrowsTheLog) {
  TempDir dir;
  WriteColorSettings();
  WriteNumberedLog(1, 4);
  const auto run = RunProgram(
      Script({"5", "1", "y", "0", "-2", "abc", "9", "y", "11", "0", "1", "100", "n", ""}));
  const auto& snaps = run.Snapshots();
  const auto& bells = run.backend->BellsBeforeInput();
  const auto numberPrompts = PromptIndexes(snaps, 5, 5, kRecordNumber);
  // The first prompt and one more after each of three refused answers; 9 is then taken although
  // the log has only 4 records.
  ASSERT_EQ(numberPrompts.size(), 4u) << "0, -2 and the refused letters ask again";
  EXPECT_EQ(bells[numberPrompts[1]], 1) << "after 0";
  EXPECT_EQ(bells[numberPrompts[2]], 1) << "after -2";
  const auto itemPrompts = PromptIndexes(snaps, 18, 3, kItem);
  ASSERT_EQ(itemPrompts.size(), 3u) << "11 and 0 ask again";
  EXPECT_EQ(bells[itemPrompts[0]], 0);
  EXPECT_EQ(bells[itemPrompts[1]], 1);
  EXPECT_EQ(bells[itemPrompts[2]], 1);

  // Record 9 of a 4-record log: an empty record.
  const auto confirm = PromptIndexes(snaps, 17, 3, kConfirm);
  ASSERT_EQ(confirm.size(), 1u);
  const Screen& shown = snaps[confirm[0]];
  EXPECT_EQ(TextAt(shown, 1, 65, 10), " record  9");
  EXPECT_EQ(TextAt(shown, 3, 6, 13), "miles:      0");
  EXPECT_EQ(TextAt(shown, 9, 6, 8), "$   0.00");
  EXPECT_EQ(TextAt(shown, 11, 6, 1), "#");

  // Writing record 9 fills the gap: 5 to 8 come into being as empty records, so the file stays a
  // row of whole records.
  ASSERT_EQ(LogCount(1), 9);
  for (long long n = 5; n <= 8; ++n) EXPECT_EQ(ReadLogRecord(1, n), MaintenanceRecord()) << n;
  MaintenanceRecord ninth;
  ninth.SetNumber(MaintenanceRecord::kMileage, 100);
  EXPECT_EQ(ReadLogRecord(1, 9), ninth) << "zero bytes except the mileage";
  for (long long n = 1; n <= 4; ++n) EXPECT_EQ(ReadLogRecord(1, n), NumberedRecord(n));
  EXPECT_TRUE(ScreenHas(snaps.back(), "FUNCTION CHOICE"));
}

TEST(Correction, QuestionAnswers) {
  // Empty answers ring and ask again at all three questions; "n" at the
  // confirmation goes back to the first question; unlisted answers go to the
  // review, to editing and to the save.
  TempDir dir;
  WriteColorSettings();
  WriteNumberedLog(1, 4);
  // The first question gets an empty answer and then y; record 2 gets an empty answer and then n.
  // The second pass takes record 3, where "maybe" counts as a yes, and after item 4 an empty
  // answer is followed by "sure", which ends the editing and saves.
  const auto run = RunProgram(Script(
      {"5", "1", "", "y", "2", "", "n", "Y", "3", "maybe", "4", "Dealer X", "", "sure", ""}));
  const auto& snaps = run.Snapshots();
  const auto& bells = run.backend->BellsBeforeInput();
  const auto know = PromptIndexes(snaps, 3, 5, kKnow);
  ASSERT_EQ(know.size(), 3u);
  EXPECT_EQ(bells[know[1]], 1);
  EXPECT_EQ(bells[know[2]], 0) << "asked again after the no at the confirmation";
  const auto confirm = PromptIndexes(snaps, 17, 3, kConfirm);
  ASSERT_EQ(confirm.size(), 3u);
  EXPECT_EQ(bells[confirm[1]], 1);
  EXPECT_EQ(TextAt(snaps[confirm[0]], 1, 65, 10), " record  2");
  EXPECT_EQ(TextAt(snaps[confirm[2]], 1, 65, 10), " record  3");
  const auto another = PromptIndexes(snaps, 17, 3, kAnother);
  ASSERT_EQ(another.size(), 2u);
  EXPECT_EQ(bells[another[1]], 1);
  // Record 2 was shown but declined, so it must not be written.
  EXPECT_EQ(ReadLogRecord(1, 2), NumberedRecord(2));
  EXPECT_EQ(ReadLogRecord(1, 3).DealerName(), "Dealer X" + std::string(17, ' '));
  EXPECT_TRUE(ScreenHas(snaps.back(), "FUNCTION CHOICE"));

  // Anything but a yes leads to the review here, even "what", whereas an unlisted answer to the
  // confirmation goes on to editing.
  for (const std::string answer : {"n", "N", "no", "what"}) {
    TempDir other;
    WriteColorSettings();
    const auto review = RunProgram(Script({"5", "1", answer}));
    const Screen& last = review.Snapshots().back();
    EXPECT_TRUE(PromptAtCursor(last, 6, 3, "ENTER when ready...")) << answer;
  }
}

TEST(Correction, ReviewOfTwelveRecordsThenTheNumber) {
  TempDir dir;
  WriteColorSettings();
  WriteNames({"", "", "Family Car"});
  WriteNumberedLog(3, 12);
  // The vehicle has a sheet, so the reminder missing from the review below is not just for want of
  // one.
  WriteSheet(3, 3000, 0);
  // After n, ENTER starts the review and three more take it through its pages. The 7 then answers
  // the record number prompt, and n turns that record down.
  const auto run = RunProgram(Script({"5", "3", "n", "", "", "", "", "7", "n"}));
  const auto& snaps = run.Snapshots();
  // One more than the inputs given: the last snapshot is the first question, still waiting when
  // the script runs out.
  ASSERT_EQ(snaps.size(), kFirst + 8);

  const Screen& ready = snaps[kFirst + 1];
  EXPECT_EQ(TextAt(ready, 3, 1, 67),
            "    Review the records for this vehicle and note the number of the ");
  EXPECT_EQ(TextAt(ready, 4, 1, 30), "  record you wish to change...");
  EXPECT_TRUE(PromptAtCursor(ready, 6, 3, "ENTER when ready..."));

  const Screen& firstPage = snaps[kFirst + 2];
  EXPECT_EQ(TextAt(firstPage, 1, 1, 33), "  Maintenance/repair history for ");
  // The review runs from the newest record to the oldest, so the first page begins with 12 and the
  // last ends with 1.
  EXPECT_EQ(TextAt(firstPage, 5, 1, 12), "record # 12 ");
  EXPECT_TRUE(PromptAtCursor(firstPage, 23, 1, "ENTER for more..."));

  const Screen& note = snaps[kFirst + 4];
  EXPECT_TRUE(PromptAtCursor(note, 25, 1, "Note record number and press ENTER to make changes..."));
  EXPECT_EQ(TextAt(note, 23, 1, 11), "record # 1 ");
  EXPECT_FALSE(ScreenHas(note, "Next scheduled")) << "no reminder on the review";
  EXPECT_FALSE(ScreenHas(note, "(y/N)"));
  EXPECT_EQ(note.At(25, 1).fg, 7);

  const Screen& number = snaps[kFirst + 5];
  EXPECT_TRUE(PromptAtCursor(number, 5, 5, kRecordNumber));
  // The review must leave nothing behind: every row but the prompt's is blank.
  for (int row = 1; row <= 25; ++row) {
    if (row != 5) {
      EXPECT_EQ(RowText(number, row), std::string(80, ' ')) << row;
    }
  }
  EXPECT_TRUE(PromptAtCursor(snaps[kFirst + 6], 17, 3, kConfirm));
  EXPECT_EQ(TextAt(snaps[kFirst + 6], 5, 6, 9), "Service 7");
  // "n" at the confirmation: the first question again.
  EXPECT_TRUE(PromptAtCursor(snaps[kFirst + 7], 3, 5, kKnow));
}

TEST(Correction, EmptyLogOnTheReviewEndsInTheNoDataNotice) {
  TempDir dir;
  WriteColorSettings();
  WriteNames({"Van"});
  const auto run = RunProgram(Script({"5", "1", "n", "", ""}));
  const auto& snaps = run.Snapshots();
  ASSERT_EQ(snaps.size(), kFirst + 4);
  EXPECT_EQ(TextAt(snaps[kFirst + 2], 6, 4, 55), "  No data entered for " + Stored("Van"));
  EXPECT_TRUE(ScreenHas(snaps[kFirst + 3], "FUNCTION CHOICE"));
  // Looking through an empty log must not add a record to it.
  EXPECT_EQ(LogCount(1), 0);
}

TEST(Correction, EmptyLogWithAKnownNumberCreatesTheRecord) {
  TempDir dir;
  WriteColorSettings();
  // With the number given, an empty log is no obstacle: record 1 is shown empty, edited and
  // written, and its untouched fields stay zero bytes.
  RunProgram(Script({"5", "1", "y", "1", "y", "3", "First service", "n", ""}));
  ASSERT_EQ(LogCount(1), 1);
  MaintenanceRecord expected;
  expected.SetText(MaintenanceRecord::kDescription, "First service", Justify::kLeft);
  EXPECT_EQ(ReadLogRecord(1, 1), expected);
}

TEST(Correction, FailingSaveShowsTheNoticeAndWhichRecordWasNotSaved) {
  TempDir dir;
  WriteColorSettings();
  WriteNames({"Van"});
  WriteNumberedLog(1, 4);
  const auto before = ReadFileBytes(LogFileName(1));
  // Declared outside the block so that the limit is lifted before the log is read back and
  // checked.
  ProgramRun run;
  {
    // The log is 4 * 144 = 576 bytes and record 9 would end at 1296, so the save needs room that
    // the limit denies.
    FileSizeLimit limit(before.size());  // record 9 cannot be added
    run = RunProgram(Script({"5", "1", "y", "9", "y", "1", "100", "n", "", "7"}));
  }
  // A failed save may leave neither part of record 9 nor the empty records before it.
  EXPECT_EQ(ReadFileBytes(LogFileName(1)), before);
  const auto& snaps = run.Snapshots();
  ASSERT_EQ(snaps.size(), kFirst + 8);
  const Screen& notice = snaps[kFirst + 6];
  // The failure uses the same notice as an empty log; the line on row 11 is what names the record
  // and the reason.
  EXPECT_EQ(TextAt(notice, 6, 4, 55), "  No data entered for " + Stored("Van"));
  EXPECT_EQ(notice.At(6, 6), (Cell{'N', 20, 7}));
  EXPECT_TRUE(PromptAtCursor(notice, 9, 25, "  Press ENTER to continue...  "));
  const std::string line = "Record 9 was not saved: File too large";
  EXPECT_EQ(TextAt(notice, 11, 4, static_cast<int>(line.size())), line);
  EXPECT_EQ(notice.At(11, 4), (Cell{'R', 4, 7}));
  // The bell belongs to the notice, as it is counted before the input that the notice waits for.
  EXPECT_EQ(run.backend->BellsBeforeInput()[kFirst + 6], 1);
  EXPECT_FALSE(ScreenHas(notice, "Your changes have been made"));
  EXPECT_TRUE(ScreenHas(snaps[kFirst + 7], "FUNCTION CHOICE"));
}

}  // namespace
}  // namespace odovant
