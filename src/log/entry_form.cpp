#include "log/entry_form.h"

#include "base/cp437.h"
#include "base/format.h"
#include "ui/idioms.h"
#include "ui/notice.h"

namespace odovant {
namespace {

enum class Input { kNumber, kItem, kLine };

// One prompt of the form: where it is asked, what it reads and where the
// answer is stored.
struct FormPrompt {
  int row;
  int col;
  const char* text;
  Input input;
  TextField textField;      // for kItem and kLine
  NumberField numberField;  // for kNumber
  Justify justify;
};

constexpr TextField kNoText{0, 0};
constexpr NumberField kNoNumber{0};

using R = MaintenanceRecord;
constexpr FormPrompt kPrompts[] = {
    {3, 2, "Enter the mileage at time of service: ", Input::kNumber, kNoText, R::kMileage,
     Justify::kLeft},
    {5, 23, "Date of service: ", Input::kItem, R::kServiceDate, kNoNumber, Justify::kRight},
    {7, 6, "Description of service: ", Input::kLine, R::kDescription, kNoNumber, Justify::kLeft},
    {9, 25, "Dealer's name: ", Input::kLine, R::kDealerName, kNoNumber, Justify::kLeft},
    {11, 19, "Location of service: ", Input::kLine, R::kLocation, kNoNumber, Justify::kLeft},
    {13, 8, "Cost: $", Input::kNumber, kNoText, R::kCost, Justify::kLeft},
    {15, 1, "1st Document #: ", Input::kLine, R::kDoc1Number, kNoNumber, Justify::kRight},
    {15, 42, "1st Document type: ", Input::kLine, R::kDoc1Type, kNoNumber, Justify::kLeft},
    {17, 1, "2nd Document #: ", Input::kLine, R::kDoc2Number, kNoNumber, Justify::kRight},
    {17, 42, "2nd Document type: ", Input::kLine, R::kDoc2Type, kNoNumber, Justify::kLeft},
};

// Row 1: "New File" for a log that had no record yet (shown once), otherwise
// "Maintenance Entry for: ", then the name and the entry number.
void DrawHeader(Session& s, const std::string& name) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  SetPair(s, c.hiliteColor, kLightGrey, kBlack, kLightGrey);
  con.Locate(1, 1);
  if (s.newLog) {
    con.SetColor(c.hiliteColor, kBlack);
    con.WriteLine("         New File       ");
    s.newLog = false;
    SetPair(s, c.hiliteColor, kLightGrey, kBlack, kLightGrey);
  } else {
    con.WriteLine("Maintenance Entry for: ");
  }
  con.Locate(1, 24);
  con.Write(name);
  con.SetColor(kLightGrey, c.backColor);
  con.Locate(1, 65);
  con.WriteLine("Entry " + PlainNumber(s.entryNumber));
}

// The double line, the bars that show each field's room, and the cautions.
void DrawForm(Session& s) {
  Console& con = s.con;
  const int back = s.colors.backColor;
  con.SetColor(kLightGrey, back);
  con.Locate(2, 1);
  Repeat(con, kDoubleHorizontal, kScreenCols);
  FieldBar(con, 3, 40, 6);
  FieldBar(con, 5, 40, 8);
  con.SetColor(back, kLightGrey);
  con.Locate(5, 42);
  con.Write("/");
  con.Locate(5, 45);
  con.Write("/");
  con.SetColor(kLightGrey, back);
  FieldBar(con, 7, 30, 50);
  FieldBar(con, 9, 40, 25);
  FieldBar(con, 11, 40, 25);
  FieldBar(con, 13, 15, 7);
  FieldBar(con, 15, 17, 6);
  FieldBar(con, 15, 61, 8);
  FieldBar(con, 17, 17, 6);
  FieldBar(con, 17, 61, 8);
  con.Locate(22, 5);
  con.WriteLine("Caution:  Entering a comma will result in an error message.");
  con.Locate(23, 1);
  con.WriteLine("A comma may be used in a text entry by enclosing the entry in quotations.");
}

// The ten prompts, a bell before each; the answers build one record.
MaintenanceRecord AskPrompts(Session& s) {
  Console& con = s.con;
  MaintenanceRecord record;
  for (const FormPrompt& prompt : kPrompts) {
    con.Bell();
    con.SetColor(kLightGrey, s.colors.backColor);
    con.Locate(prompt.row, prompt.col);
    switch (prompt.input) {
      case Input::kNumber:
        record.SetNumber(prompt.numberField, con.InputNumber(prompt.text));
        break;
      case Input::kItem:
        record.SetText(prompt.textField, con.InputItem(prompt.text), prompt.justify);
        break;
      case Input::kLine:
        record.SetText(prompt.textField, con.LineInput(prompt.text), prompt.justify);
        break;
    }
  }
  return record;
}

}  // namespace

Step RunEntryForm(Session& s) {
  s.recovery = Recovery::kNewLog;
  // Only tells whether the log holds a record: for an empty log this is
  // record 0, whose read fails and reaches NewLogRecovery.
  s.logFile.Read(s.recordCount);
  return Step::kEntryFormNext;
}

Step RunEntryFormNext(Session& s) {
  Console& con = s.con;
  const std::string name = s.ReadVehicleName(s.Slot());
  s.entryNumber = s.recordCount + 1;
  for (;;) {
    DrawHeader(s, name);
    DrawForm(s);
    const MaintenanceRecord record = AskPrompts(s);
    // A failing write leaves the file as it was and the entry number where
    // it is; the failure goes to the recovery in force. The records are
    // counted again at the write, so the record lands after the last one
    // whatever was written since the form was opened.
    s.entryNumber = s.logFile.Append(record.Bytes()) + 1;
    ShowFileNotes(s);

    con.LocateRow(23);
    BlankBar(s, kScreenCols);
    con.SetColor(kLightGrey, s.colors.backColor);
    con.Locate(22, 3);
    const std::string answer =
        con.LineInput("Do you wish to make another data entry for this vehicle (Y/N)? ");
    con.Clear();
    if (answer == "Y" || answer == "y" || answer.empty()) continue;
    s.CloseAll();
    return Step::kReturnPoint;
  }
}

}  // namespace odovant
