/*
 * Runs the program with scripted answers to check the maintenance entry form: its layout, how each
 * answer is accepted, cut or padded, and what ends up in the vehicle's log. A run passes title,
 * menu and chooser, then ten prompts per form, and the record is written after the tenth answer,
 * before the question about another entry. Screens are therefore found by counting inputs, while
 * the log is read back as records of 144 bytes. The later tests cover large, damaged and
 * unwritable logs, where the existing bytes must survive.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "log/log_test_support.h"

namespace odovant {
namespace {

using namespace testing;

// The ten answers of one form.
std::vector<std::string> Form(std::vector<std::string> answers) {
  // Answers left out become empty strings, so a test can give just the first few. This fits forms
  // without refused answers; each refusal uses up one more line of the script.
  answers.resize(10);
  return answers;
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Input order of an entry run: title, menu, chooser, then the ten prompts of
// the first form, its another-entry question, and so on.
constexpr std::size_t kFirstPrompt = 3;
// Ten prompts and one question: the first form's question is snapshot 3 + 10 = 13 and the second
// form starts at 3 + 11 = 14.
constexpr std::size_t kFormInputs = 11;

// The answers follow the prompt order: mileage, date, description, dealer, location, cost, then
// number and type of each document. The second document is left empty.
const std::vector<std::string> kOilChange = Form(
    {"45500", "1/5/91", "Oil change", "Jiffy Lube", "Main St", "19.95", "123", "Invoice", "", ""});

TEST(EntryForm, FirstEntryShowsNewFileThenTheSecondFormShowsEntryTwo) {
  TempDir dir;
  WriteColorSettings();
  WriteNames({"", "Blue Sedan"});
  const auto run = RunProgram(
      Script(Concat({{"1", "2"}, kOilChange, {"y"}, Form({"46000", "2/1/91", "Tyres"}), {"n"}})));

  // Two full forms and the menu after them need 3 + 22 + 1 = 26 snapshots; checking this first
  // keeps the indexing below in range.
  ASSERT_GE(run.Snapshots().size(), kFirstPrompt + 2 * kFormInputs + 1);
  const Screen& first = run.Snapshots()[kFirstPrompt];
  EXPECT_EQ(TextAt(first, 1, 1, 23), "         New File      ");
  EXPECT_EQ(TextAt(first, 1, 24, 33), Stored("Blue Sedan"));
  EXPECT_EQ(TextAt(first, 1, 65, 9), "Entry  1 ");
  EXPECT_EQ(first.At(1, 1), (Cell{' ', 4, 0})) << "New File: HiliteColor on 0";
  EXPECT_EQ(first.At(1, 24), (Cell{'B', 4, 7})) << "name: HiliteColor on 7";
  EXPECT_EQ(first.At(1, 65), (Cell{'E', 7, 1}));

  const Screen& second = run.Snapshots()[kFirstPrompt + kFormInputs];
  // The heading's 23 characters plus the 33 of the padded name give 56, so the name starts at
  // column 24 in both kinds of header.
  EXPECT_EQ(TextAt(second, 1, 1, 56), "Maintenance Entry for: " + Stored("Blue Sedan"));
  EXPECT_EQ(second.At(1, 1), (Cell{'M', 4, 7}));
  EXPECT_EQ(TextAt(second, 1, 65, 9), "Entry  2 ");
  // Columns 57 to 64 lie between the end of the name and the entry number and must be blank.
  EXPECT_EQ(TextAt(second, 1, 57, 8), std::string(8, ' '));

  EXPECT_EQ(LogCount(2), 2);
  EXPECT_EQ(ReadLogRecord(2, 1).Mileage(), 45500.0f);
  EXPECT_EQ(ReadLogRecord(2, 2).Mileage(), 46000.0f);
  EXPECT_EQ(ReadLogRecord(2, 2).Description(), "Tyres" + std::string(45, ' '));
  // Back at the menu after "n".
  EXPECT_TRUE(ScreenHas(run.Final(), "FUNCTION CHOICE"));
}

TEST(EntryForm, FormLayoutPromptsAndBells) {
  TempDir dir;
  WriteColorSettings();
  WriteNames({"", "", "Red Truck"});
  const auto run = RunProgram(Script(Concat({{"1", "3"}, kOilChange, {"n"}})));
  ASSERT_GE(run.Snapshots().size(), kFirstPrompt + kFormInputs);
  const Screen& form = run.Snapshots()[kFirstPrompt];

  // ASSERT rather than EXPECT stops at the first wrong column instead of reporting up to 80
  // failures.
  for (int col = 1; col <= 80; ++col) ASSERT_EQ(form.At(2, col), (Cell{205, 7, 1})) << col;
  struct Bar {
    int row, col, width;
  };
  // Each bar marks the room for one answer, as row, first column and width. The mileage bar on row
  // 3 is not listed; it is checked further down, behind the typed 45500.
  for (const Bar bar :
       {Bar{5, 40, 8}, Bar{7, 30, 50}, Bar{9, 40, 25}, Bar{11, 40, 25}, Bar{13, 15, 7},
        Bar{15, 17, 6}, Bar{15, 61, 8}, Bar{17, 17, 6}, Bar{17, 61, 8}}) {
    for (int col = bar.col; col < bar.col + bar.width; ++col) {
      const Cell cell = form.At(bar.row, col);
      // The date bar covers columns 40 to 47, and its third and sixth cells hold the slashes,
      // leaving pairs of cells for month, day and year.
      if ((bar.row == 5) && (col == 42 || col == 45)) {
        EXPECT_EQ(cell, (Cell{'/', 1, 7})) << "date separator at column " << col;
      } else {
        EXPECT_EQ(cell, (Cell{219, 7, 1})) << bar.row << "," << col;
      }
    }
    // The cell just behind a bar must differ, which fixes the width from both sides. The widest
    // bar starts at 30 and is 50 long, so the cell looked at is column 80, still on the screen.
    EXPECT_NE(form.At(bar.row, bar.col + bar.width).glyph, 219) << "bar too long on " << bar.row;
  }
  EXPECT_EQ(TextAt(form, 22, 1, 63),
            "    Caution:  Entering a comma will result in an error message.");
  EXPECT_EQ(TextAt(form, 23, 1, 73),
            "A comma may be used in a text entry by enclosing the entry in quotations.");

  // Each prompt at its place, typing on the bar's first cell.
  struct Prompt {
    int row, col;
    std::string text;
  };
  const std::vector<Prompt> prompts = {
      {3, 2, "Enter the mileage at time of service: "},
      {5, 23, "Date of service: "},
      {7, 6, "Description of service: "},
      {9, 25, "Dealer's name: "},
      {11, 19, "Location of service: "},
      {13, 8, "Cost: $"},
      {15, 1, "1st Document #: "},
      {15, 42, "1st Document type: "},
      {17, 1, "2nd Document #: "},
      {17, 42, "2nd Document type: "},
  };
  const std::vector<int> typingCol = {40, 40, 30, 40, 40, 15, 17, 61, 17, 61};
  // Snapshot kFirstPrompt + i is the screen while prompt i waits, so text, cursor and bell count
  // all belong to the same moment.
  for (std::size_t i = 0; i < prompts.size(); ++i) {
    const Screen& at = run.Snapshots()[kFirstPrompt + i];
    const Prompt& p = prompts[i];
    EXPECT_EQ(TextAt(at, p.row, p.col, static_cast<int>(p.text.size())), p.text) << i;
    // This compares the two tables with each other: the mileage prompt starts at column 2 and has
    // 38 characters, so typing starts at 40. A wrong entry in either table shows up here and not
    // as a program error.
    EXPECT_EQ(p.col + static_cast<int>(p.text.size()), typingCol[i]);
    EXPECT_EQ(at.CursorRow(), p.row) << i;
    EXPECT_EQ(at.CursorCol(), typingCol[i]) << i;
    EXPECT_EQ(run.backend->BellsBeforeInput()[kFirstPrompt + i], 1)
        << "one bell before prompt " << i;
  }
  // The typed text shows over the bar; the rest of the bar stays.
  const Screen& question = run.Snapshots()[kFirstPrompt + 10];
  EXPECT_EQ(TextAt(question, 3, 40, 5), "45500");
  EXPECT_EQ(question.At(3, 40), (Cell{'4', 7, 1}));
  // The five digits fill columns 40 to 44, so column 45 is the first bar cell that typing must
  // leave alone.
  EXPECT_EQ(question.At(3, 45).glyph, 219);

  // The another-entry question covers the first caution line; row 23 blanked.
  EXPECT_EQ(run.backend->BellsBeforeInput()[kFirstPrompt + 10], 0);
  EXPECT_EQ(TextAt(question, 22, 1, 65),
            "  Do you wish to make another data entry for this vehicle (Y/N)? ");
  EXPECT_EQ(question.CursorCol(), 66);
  // The row is filled with a glyph whose foreground and background are both 1, so it looks empty
  // although the cells are not spaces. A check for blanks would fail here.
  for (int col = 1; col <= 80; ++col) ASSERT_EQ(question.At(23, col), (Cell{219, 1, 1})) << col;
  // The header still says New File, although the record is already in the log; it changes when the
  // next form is drawn.
  EXPECT_EQ(TextAt(question, 1, 1, 23), "         New File      ");
}

TEST(EntryForm, MonochromeHeaderAndSeparators) {
  TempDir dir;
  WriteMonochromeSettings();
  WriteNames({"Van"});
  WriteNumberedLog(1, 2);
  // The vehicle already has two records, so this run shows the ordinary header with entry 3 and
  // then adds that record.
  const auto firstRun = RunProgram(Script(Concat({{"1", "1"}, kOilChange, {"n"}})));
  const Screen& form = firstRun.Snapshots()[kFirstPrompt];
  EXPECT_EQ(form.At(1, 1), (Cell{'M', 0, 7}));
  EXPECT_EQ(form.At(1, 24), (Cell{'V', 0, 7}));
  EXPECT_EQ(TextAt(form, 1, 65, 9), "Entry  3 ");
  EXPECT_EQ(form.At(1, 65), (Cell{'E', 7, 0}));
  EXPECT_EQ(form.At(5, 42), (Cell{'/', 0, 7}));
  EXPECT_EQ(form.At(3, 40), (Cell{219, 7, 0}));

  // Both runs share one directory. Without the log the next run takes the vehicle as new; had it
  // stayed, the header would offer entry 4.
  std::filesystem::remove(LogFileName(1));
  const auto newRun = RunProgram(Script(Concat({{"1", "1"}, kOilChange, {"n"}})));
  const Screen& fresh = newRun.Snapshots()[kFirstPrompt];
  EXPECT_EQ(fresh.At(1, 1), (Cell{' ', 7, 0})) << "New File: 7 on 0 in monochrome";
  EXPECT_EQ(fresh.At(1, 10), (Cell{'N', 7, 0}));
  EXPECT_EQ(fresh.At(1, 24), (Cell{'V', 0, 7}));
}

TEST(EntryForm, SevenRecordLogGetsEntryAndRecordEight) {
  TempDir dir;
  WriteColorSettings();
  WriteNumberedLog(4, 7);
  const auto before = ReadFileBytes(LogFileName(4));
  const auto run = RunProgram(Script(Concat({{"1", "4"}, kOilChange, {"N"}})));
  const Screen& form = run.Snapshots()[kFirstPrompt];
  EXPECT_EQ(TextAt(form, 1, 1, 23), "Maintenance Entry for: ");
  EXPECT_EQ(TextAt(form, 1, 65, 9), "Entry  8 ");

  const auto after = ReadFileBytes(LogFileName(4));
  // The size is asserted before the comparison because std::equal reads as many bytes from the new
  // contents as the old file had: 7 * 144 = 1008.
  ASSERT_EQ(after.size(), 8u * 144);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << "records 1-7 untouched";
  EXPECT_EQ(ReadLogRecord(4, 8).Mileage(), 45500.0f);
}

TEST(EntryForm, EntryNumbersBeyond32767) {
  TempDir dir;
  WriteColorSettings();
  // 33000 zeroed records take the count past 32767, the largest signed 16-bit value, so a number
  // kept in 16 bits anywhere on the way would show or store the wrong entry.
  WriteFileBytes(LogFileName(1), std::vector<std::uint8_t>(33000u * 144, 0));
  const auto run = RunProgram(Script(Concat({{"1", "1"}, kOilChange, {"n"}})));
  // The number is not cut to the usual width: five digits make the text 13 characters long where
  // one digit makes 9.
  EXPECT_EQ(TextAt(run.Snapshots()[kFirstPrompt], 1, 65, 13), "Entry  33001 ");
  EXPECT_EQ(LogCount(1), 33001);
  EXPECT_EQ(ReadLogRecord(1, 33001).Mileage(), 45500.0f);
  // A record of zero bytes equals a default-constructed one, so the last old record was neither
  // overwritten nor shifted.
  EXPECT_EQ(ReadLogRecord(1, 33000), MaintenanceRecord());
}

TEST(EntryForm, StoredBytesOfATypedRecord) {
  TempDir dir;
  WriteColorSettings();
  const std::string longText(60, 'x');
  // Three of the thirteen lines are refused: "45,500", the unquoted "1,5,91" and "1,234". The
  // comma in the description is accepted without quotes. No answer is left for the question about
  // another entry, yet the record must already be in the log.
  const auto run = RunProgram(
      Script(Concat({{"1", "1"},
                     // Refused answers are asked again, so this is more than ten lines.
                     {"45,500", "45500", "1,5,91", "\"1,5,91\"", "Oil change, filter", "Jiffy Lube",
                      "Main St", "1,234", "19.95", "123", "Invoice", "1234567", longText}})));
  const MaintenanceRecord record = ReadLogRecord(1, 1);
  EXPECT_EQ(record.Mileage(), 45500.0f) << "the mileage with a comma is refused and asked again";
  // The quotes are dropped and the six characters are set against the right edge of the 8-byte
  // field.
  EXPECT_EQ(record.ServiceDate(), "  1,5,91") << "quoted date, right-justified";
  EXPECT_EQ(record.Description(), "Oil change, filter" + std::string(32, ' '));
  EXPECT_EQ(record.DealerName(), "Jiffy Lube" + std::string(15, ' '));
  EXPECT_EQ(record.Location(), "Main St" + std::string(18, ' '));
  EXPECT_EQ(record.Cost(), 19.95f);
  EXPECT_EQ(record.Doc1Number(), "   123");
  EXPECT_EQ(record.Doc1Type(), "Invoice ");
  EXPECT_EQ(record.Doc2Number(), "123456") << "cut to 6";
  EXPECT_EQ(record.Doc2Type(), "xxxxxxxx") << "cut to 8, nothing spilled";
  const auto bytes = ReadFileBytes(LogFileName(1));
  ASSERT_EQ(bytes.size(), 144u);
  // The raw bytes are pinned as well, because the getters alone would still agree if reading and
  // writing changed together and the file format drifted.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 112, bytes.begin() + 116),
            (std::vector<std::uint8_t>{0x9A, 0x99, 0x1F, 0x85}));

  // The refused mileage was asked again at the same prompt.
  const Screen* refused = nullptr;
  int mileagePrompts = 0;
  for (const Screen& at : run.Snapshots()) {
    // Row 3, column 40 is the place where the mileage is typed, so each snapshot with the cursor
    // there is one asking. One refusal makes two; the pointer ends on the second.
    if (at.CursorRow() == 3 && at.CursorCol() == 40) ++mileagePrompts, refused = &at;
  }
  EXPECT_EQ(mileagePrompts, 2);
  ASSERT_NE(refused, nullptr);
}

TEST(EntryForm, TypedDateAndNumbersRightJustifiedAndEmptyAnswers) {
  TempDir dir;
  WriteColorSettings();
  // The seventh answer, "123", is the first document's number. The second form is answered with
  // ten empty lines, which the numeric prompts accept too.
  RunProgram(Script(Concat({{"1", "5"},
                            Form({"45500", "1/5/91", "Oil change", "", "", "", "123"}),
                            {"y"},
                            Form({}),
                            {"n"}})));
  const MaintenanceRecord typed = ReadLogRecord(5, 1);
  EXPECT_EQ(typed.ServiceDate(), "  1/5/91");
  EXPECT_EQ(typed.Description(), "Oil change" + std::string(40, ' '));
  EXPECT_EQ(typed.Doc1Number(), "   123");
  EXPECT_EQ(typed.DealerName(), std::string(25, ' '));

  // A default record has zero bytes in its text fields, while an empty answer is stored as spaces.
  // Setting each text field to "" gives the expected spaces; mileage and cost are left at 0.
  MaintenanceRecord blank;
  for (const TextField field : {MaintenanceRecord::kServiceDate, MaintenanceRecord::kDescription,
                                MaintenanceRecord::kDealerName, MaintenanceRecord::kLocation,
                                MaintenanceRecord::kDoc1Number, MaintenanceRecord::kDoc1Type,
                                MaintenanceRecord::kDoc2Number, MaintenanceRecord::kDoc2Type}) {
    blank.SetText(field, "", Justify::kLeft);
  }
  EXPECT_EQ(ReadLogRecord(5, 2), blank) << "empty answers: spaces, and 0 for the numbers";
}

TEST(EntryForm, AnotherEntryAnswers) {
  struct Case {
    std::string answer;
    bool another;
  };
  // A single y in either case or plain ENTER goes on; other answers, even "yes", end the entry.
  // The deletion question differs on both points: there "yes" confirms and an empty answer
  // refuses.
  for (const Case& c :
       {Case{"Y", true}, Case{"y", true}, Case{"", true}, Case{"yes", false}, Case{"YES", false},
        Case{"N", false}, Case{"n", false}, Case{"no", false}, Case{"maybe", false}}) {
    TempDir dir;
    WriteColorSettings();
    const auto run = RunProgram(Script(Concat({{"1", "1"}, kOilChange, {c.answer}})));
    // Both outcomes give the same number of screens, 3 + 11 + 1 = 15, so the last screen has to
    // tell whether a new form or the menu followed.
    ASSERT_EQ(run.Snapshots().size(), kFirstPrompt + kFormInputs + 1) << c.answer;
    const Screen& next = run.Snapshots().back();
    if (c.another) {
      EXPECT_EQ(TextAt(next, 1, 1, 23), "Maintenance Entry for: ") << c.answer;
      EXPECT_EQ(TextAt(next, 1, 65, 9), "Entry  2 ") << c.answer;
    } else {
      EXPECT_TRUE(ScreenHas(next, "FUNCTION CHOICE")) << c.answer;
    }
    // Opening a second form without answering it must not add a record.
    EXPECT_EQ(LogCount(1), 1);
  }
}

TEST(EntryForm, DamagedLogIsNeverOverwritten) {
  // A 250-byte log counts 2 records (250 / 144 rounded); the next entry goes
  // after them. A record of zero bytes in the middle is a record too.
  TempDir dir;
  WriteColorSettings();
  // One whole record is followed by 106 filler bytes, which are less than a second record but more
  // than half of one, so 250 / 144 = 1.74 rounds up to 2.
  std::vector<std::uint8_t> damaged(250, 0x55);
  const RecordBytes first = NumberedRecord(1).Bytes();
  std::copy(first.begin(), first.end(), damaged.begin());
  WriteFileBytes(LogFileName(1), damaged);
  std::vector<MaintenanceRecord> withGap = {NumberedRecord(1), MaintenanceRecord(),
                                            NumberedRecord(3)};
  WriteLog(2, withGap);
  const auto gapBefore = ReadFileBytes(LogFileName(2));

  // One run adds to both vehicles: after the first "n" the menu takes "1" again and the chooser
  // "2".
  const auto run =
      RunProgram(Script(Concat({{"1", "1"}, kOilChange, {"n"}, {"1", "2"}, kOilChange, {"n"}})));
  const auto after = ReadFileBytes(LogFileName(1));
  // The new record is the third and starts at byte 288. The damaged 250 bytes must stay as they
  // are, including the partial record that ends before it.
  ASSERT_EQ(after.size(), 3u * 144);
  EXPECT_TRUE(std::equal(damaged.begin(), damaged.end(), after.begin()));
  EXPECT_EQ(ReadLogRecord(1, 3).Mileage(), 45500.0f);

  const auto gapAfter = ReadFileBytes(LogFileName(2));
  // Counting stops at the file's size and not at the first empty record, so the new entry becomes
  // number 4 and the zeroed record 2 stays.
  ASSERT_EQ(gapAfter.size(), 4u * 144);
  EXPECT_TRUE(std::equal(gapBefore.begin(), gapBefore.end(), gapAfter.begin()));
  EXPECT_NE(run.FindSnapshot("Entry  4 "), nullptr);
}

TEST(EntryForm, FailingWriteKeepsTheFileAndReturnsToTheMenu) {
  TempDir dir;
  WriteColorSettings();
  WriteNumberedLog(1, 7);
  const auto before = ReadFileBytes(LogFileName(1));
  // Declared outside the block so that the screens outlive the limit object, which is destroyed
  // before the checks begin.
  ProgramRun run;
  {
    FileSizeLimit limit(before.size() + 100);  // no room for a whole record
    // The empty answer leaves the notice, then "1" and "1" open the form again. The second set of
    // answers runs under the same limit, so two attempts to write fail.
    run = RunProgram(Script(Concat({{"1", "1"}, kOilChange, {"", "1", "1"}, kOilChange})));
  }
  // The limit leaves 100 bytes of room, enough for part of a record. Equal contents mean that no
  // such fragment stays behind; it would count as a record on the next visit, since 100 is more
  // than half of 144.
  EXPECT_EQ(ReadFileBytes(LogFileName(1)), before);
  // The notice names the file and the reason; ENTER leads to the menu, and
  // the next visit offers the same entry number again.
  const auto& snaps = run.Snapshots();
  // The notice takes the place of the question about another entry, directly after the tenth
  // answer.
  const std::size_t noticeIndex = kFirstPrompt + 10;
  ASSERT_GT(snaps.size(), noticeIndex + 3);
  const Screen& notice = snaps[noticeIndex];
  EXPECT_EQ(TextAt(notice, 24, 1, 56),
            "Cannot write \"Car1File.001\": File too large" + std::string(13, ' '));
  EXPECT_EQ(TextAt(notice, 25, 1, 26), "Press ENTER to continue...");
  EXPECT_TRUE(ScreenHas(snaps[noticeIndex + 1], "FUNCTION CHOICE"));
  // Notice, menu, chooser and form follow one another, so the new form is three screens after the
  // notice. It offers entry 8 because the log still holds seven records.
  EXPECT_EQ(TextAt(snaps[noticeIndex + 3], 1, 65, 9), "Entry  8 ");
}

}  // namespace
}  // namespace odovant
