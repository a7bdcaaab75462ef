/*
 * Corrects one stored maintenance record: its number is asked for, or looked up in the history
 * list first, then the record is shown, confirmed and edited item by item. Editing changes a copy
 * in memory, and the log is written once, after the last item. The detour through the history
 * leaves this code altogether and comes back with s.menuChoice at 55. Failures leave as exceptions
 * for the recovery that ShowRecord puts in force.
 */
#include "log/correction.h"

#include "base/cp437.h"
#include "base/format.h"
#include "log/recovery.h"
#include "ui/idioms.h"
#include "ui/notice.h"

namespace odovant {
namespace {

// One of the ten items of a record on the correction screen.
struct Item {
  const char* label;
  int labelRow;
  int labelCol;
  int barRow;
  int barCol;
  int barWidth;
  // With number set, the "? " marker comes first: for the cost it takes columns 5 and 6, so the
  // digits start at 7, where the bar does.
  int inputCol;  // the input is on the bar's row
  bool number;   // one number with the "? " marker, or a whole line
  // Only one of these two is real, as number tells; the other holds a placeholder.
  TextField textField;
  NumberField numberField;
};

using R = MaintenanceRecord;
// Number items carry this placeholder into EditItem's date test, which compares offsets without
// looking at number first.
constexpr TextField kNoText{0, 0};
constexpr NumberField kNoNumber{0};
// The order is the item number less one, which ChooseItem relies on. Labels stand left of the
// values ShowRecord prints, and each bar lies one row below its value, so the old value stays in
// view while the new one is typed.
constexpr Item kItems[] = {
    {"1", 3, 4, 4, 12, 7, 11, true, kNoText, R::kMileage},
    {"2", 3, 25, 4, 33, 8, 33, false, R::kServiceDate, kNoNumber},
    {"3", 5, 4, 6, 6, 50, 6, false, R::kDescription, kNoNumber},
    {"4", 7, 4, 8, 6, 25, 6, false, R::kDealerName, kNoNumber},
    {"5", 7, 53, 8, 55, 25, 55, false, R::kLocation, kNoNumber},
    {"6", 9, 4, 10, 7, 7, 5, true, kNoText, R::kCost},
    {"7", 11, 4, 12, 7, 6, 7, false, R::kDoc1Number, kNoNumber},
    {"8", 11, 18, 12, 20, 8, 20, false, R::kDoc1Type, kNoNumber},
    {"9", 13, 4, 14, 7, 6, 7, false, R::kDoc2Number, kNoNumber},
    {"10", 13, 17, 14, 20, 8, 20, false, R::kDoc2Type, kNoNumber},
};

enum class Answer { kYes, kNo, kEmpty, kOther };

// Matches exact spellings only, so "Yes" or "NO" is kOther. Each caller gives kOther its own
// meaning: a no for AskKnowsNumber and AnotherItem, a yes for Confirm. An empty answer makes all
// three ring and ask again.
Answer Compare(const std::string& answer) {
  if (answer == "Y" || answer == "y" || answer == "yes") return Answer::kYes;
  if (answer == "N" || answer == "n" || answer == "no") return Answer::kNo;
  if (answer.empty()) return Answer::kEmpty;
  return Answer::kOther;
}

// Where the correction goes after its opening question.
enum class Start { kKnowsNumber, kReview };

Start AskKnowsNumber(Session& s) {
  Console& con = s.con;
  for (;;) {
    con.SetWindow(1, kScreenRows);
    con.SetColor(kLightGrey, s.colors.backColor);
    con.Clear();
    con.Locate(3, 5);
    const Answer answer =
        Compare(con.LineInput("Do you know the record number you wish to change (y/n)? "));
    if (answer == Answer::kYes) return Start::kKnowsNumber;
    if (answer != Answer::kEmpty) return Start::kReview;
    con.Bell();
  }
}

// Checks the lower bound only; a number past the last record goes on to the read in ShowRecord.
long long AskRecordNumber(Session& s) {
  for (;;) {
    s.con.Locate(5, 5);
    const int number =
        s.con.InputInteger("Enter the record number to be changed...", {.questionMark = true});
    if (number >= 1) return number;
    s.con.Bell();
  }
}

// The header, the record's values and the lines around them.
MaintenanceRecord ShowRecord(Session& s, long long number) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  const std::string name = s.ReadVehicleName(s.Slot());
  con.Clear();
  SetPair(s, c.hiliteColor, kLightGrey, kLightGrey, kBlack);
  con.Locate(1, 1);
  con.Write("Maintenance/repair history for ");
  con.Write(name);
  con.SetColor(kBlack, c.hiliteColor);
  con.WriteLine(" record " + PlainNumber(number));
  con.SetColor(kLightGrey, c.backColor);
  con.Locate(2, 1);
  Repeat(con, kDoubleHorizontal, kScreenCols);
  // Keeps the two header rows out of the scrolling area.
  con.SetWindow(3, kScreenRows);
  // Must come before the read, so that a failure there, or in the later write, reaches
  // NoDataRecovery.
  s.recovery = Recovery::kNoData;

  const MaintenanceRecord record(s.logFile.Read(number));
  con.SetColor(kLightGrey, c.backColor);
  con.Locate(3, 6);
  con.Write(FormatNumber("miles:###,###", record.Mileage()));
  con.Tab(25);
  // The two spaces and "date: " fill columns 25 to 32, so the date starts at 33, directly above
  // item 2's bar.
  con.WriteLine(FormatText("  date: \\      \\", record.ServiceDate()));
  con.Locate(5, 6);
  con.WriteLine(record.Description());
  con.Locate(7, 6);
  con.Write(record.DealerName());
  con.Tab(55);
  con.WriteLine(record.Location());
  con.Locate(9, 6);
  con.WriteLine(FormatNumber("$####.##", record.Cost()));
  con.Locate(11, 6);
  con.Write("#");
  con.Write(record.Doc1Number());
  con.Tab(20);
  con.WriteLine(record.Doc1Type());
  con.Locate(13, 6);
  con.Write("#");
  con.Write(record.Doc2Number());
  con.Tab(20);
  con.WriteLine(record.Doc2Type());
  con.Locate(16, 1);
  Repeat(con, kDoubleHorizontal, kScreenCols);
  con.EndLine();
  return record;
}

// "Is this the record you wish to change (y/n)? ": true to edit it.
bool Confirm(Session& s) {
  for (;;) {
    s.con.Locate(17, 3);
    const Answer answer = Compare(s.con.LineInput("Is this the record you wish to change (y/n)? "));
    if (answer == Answer::kNo) return false;
    // Any other typed answer goes on to editing, after which at least one item is asked for before
    // the write.
    if (answer != Answer::kEmpty) return true;
    s.con.Bell();
  }
}

const Item& ChooseItem(Session& s) {
  Console& con = s.con;
  for (;;) {
    // The question ends at column 47; 48 columns from column 3 also cover a three-letter answer.
    BlankBar(s, 17, 3, 48);
    con.SetColor(kLightGrey, s.colors.backColor);
    con.Locate(18, 3);
    const int number = con.InputInteger("Change item number: ");
    // "Change item number: " ends at column 22, so this wipes the typed digits and leaves the
    // prompt standing.
    BlankBar(s, 18, 23, 3);
    con.SetColor(kLightGrey, s.colors.backColor);
    // The range must match the size of kItems: 10 picks kItems[9].
    if (number >= 1 && number <= 10) {
      con.Locate(19, 3);
      con.WriteLine("Enter the correct information in the space above.");
      return kItems[number - 1];
    }
    con.Bell();
  }
}

void EditItem(Session& s, const Item& item, MaintenanceRecord& record) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  con.SetColor(kLightGrey, c.backColor);
  FieldBar(con, item.barRow, item.barCol, item.barWidth);
  SetPair(s, c.hiliteColor, kLightGrey, kBlack, kLightGrey);
  // The bar starts at column 33, so the slashes at 35 and 38 leave two columns for each part of
  // the date.
  if (item.textField.offset == R::kServiceDate.offset) {  // the date's separators
    con.Locate(4, 35);
    con.Write("/");
    con.Locate(4, 38);
    con.Write("/");
  }
  con.Locate(item.barRow, item.inputCol);
  // Neither branch tests for an empty answer before storing it.
  if (item.number) {
    record.SetNumber(item.numberField,
                     con.InputNumber("", {.questionMark = true, .stayOnLine = true}));
  } else {
    record.SetText(item.textField, con.LineInput("", {.stayOnLine = true}), Justify::kLeft);
  }
}

// "Do you wish to change another item in this record (y/n)? ": true for
// another item.
bool AnotherItem(Session& s) {
  Console& con = s.con;
  for (;;) {
    con.SetColor(kLightGrey, s.colors.backColor);
    // Clears the question rows alone; the record and its bars above stay on the screen.
    con.SetWindow(17, 21);
    con.Clear();
    con.SetWindow(1, kScreenRows);
    con.Locate(17, 3);
    const std::string typed =
        con.LineInput("Do you wish to change another item in this record (y/n)? ");
    BlankBar(s, 17, 3, 77);
    con.SetColor(kLightGrey, s.colors.backColor);
    const Answer answer = Compare(typed);
    if (answer == Answer::kYes) return true;
    // Any typed answer but a yes ends the editing, and RunCorrection then writes the record.
    if (answer != Answer::kEmpty) return false;
    con.Bell();
  }
}

}  // namespace

Step RunCorrection(Session& s) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  // Repeats only when the shown record is turned down.
  for (;;) {
    con.SetWindow(1, kScreenRows);
    con.SetColor(kLightGrey, c.backColor);
    // RunHistory turns 5 into 55 when it has listed the records for a correction. Setting it back
    // to 5 makes a second pass ask the opening question again, and lets another review return
    // here.
    if (s.menuChoice == 55) {
      // Back from the review: the records were listed.
      s.menuChoice = 5;
      con.LocateRow(kScreenRows);
      con.LineInput("Note record number and press ENTER to make changes...");
      con.SetWindow(1, kScreenRows);
      con.Clear();
    } else if (AskKnowsNumber(s) == Start::kReview) {
      con.Locate(3, 5);
      con.WriteLine("Review the records for this vehicle and note the number of the ");
      con.Locate(4, 3);
      con.WriteLine("record you wish to change...");
      con.Locate(6, 3);
      con.LineInput("ENTER when ready...");
      con.SetWindow(1, kScreenRows);
      con.Clear();
      return Step::kHistory;
    }

    const long long number = AskRecordNumber(s);
    MaintenanceRecord record = ShowRecord(s, number);
    // Drops the copy; nothing has been written yet.
    if (!Confirm(s)) continue;

    con.SetColor(kBlack, c.hiliteColor);
    for (const Item& item : kItems) {
      con.Locate(item.labelRow, item.labelCol);
      con.Write(item.label);
    }
    do {
      EditItem(s, ChooseItem(s), record);
    } while (AnotherItem(s));

    try {
      // Writes the whole record back under the number it was read from, unedited items included.
      s.logFile.Write(number, record.Bytes());
    } catch (const FileError& error) {
      // Adds the record number to the failure; NoDataRecovery looks for this type to name the
      // record that was not saved.
      throw RecordNotSavedError(error, number);
    }
    ShowFileNotes(s);
    con.Locate(20, 3);
    con.WriteLine("Your changes have been made to record " + PlainNumber(number));
    con.Locate(21, 3);
    con.WriteLine("ENTER to return to menu...");
    con.Locate(22, 1);
    con.LineInput("");
    return Step::kReturnPoint;
  }
}

}  // namespace odovant
