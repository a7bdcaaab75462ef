#include "names/setup_names.h"

#include <string>

#include "ui/idioms.h"
#include "ui/notice.h"

namespace odovant {
namespace {

// "1. " to "5. ": the slot's label in the list and the prompt of its edit.
std::string SlotLabel(int slot) {
  return std::to_string(slot) + ". ";
}

void DrawSetupWindow(Session& s) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  DrawBox(con, 35, 75, 12, 21);
  SetPair(s, kLightGrey, c.hiliteColor, kLightGrey, kBlack);
  con.Locate(13, 36);
  con.WriteLine("            SYSTEM SETUP              ");
  con.SetColor(kLightGrey, c.backColor);
}

void ListNames(Session& s) {
  Console& con = s.con;
  for (int slot = 1; slot <= 5; ++slot) {
    const std::string name = VehicleName::Decode(s.namesFile.Read(slot));
    con.Locate(14 + slot, 37);
    con.WriteLine(SlotLabel(slot) + name);
  }
}

// The slot a which-label answer names: "1" to "5" exactly, anything else but
// the empty answer means slot 1. 0 for the empty answer: leave at once.
int ChosenSlot(const std::string& answer) {
  if (answer.empty()) return 0;
  if (answer.size() == 1 && answer[0] >= '1' && answer[0] <= '5') return answer[0] - '0';
  return 1;
}

// Lets the user type the new label of a slot in place over its old line and
// writes it to the names file at once.
void EditLabel(Session& s, int slot) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  const int row = 14 + slot;
  con.SetForeground(kLightGrey);
  FieldBar(con, row, 36, 38);
  con.SetColor(c.backColor, kLightGrey);
  con.Locate(row, 37);
  const std::string label = con.LineInput(SlotLabel(slot));
  con.Bell();
  s.namesFile.Write(slot, VehicleName::Encode(label));
  ShowFileNotes(s);
}

bool AskAnother(Session& s) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  con.LocateRow(18);
  BlankBar(s, 20);
  con.SetColor(c.hiliteColor, kBlack);
  con.Locate(17, 4);
  const std::string answer = con.LineInput("Change another label? (y/n) ");
  con.Bell();
  BlankBar(s, 17, 4, 31);
  con.SetColor(kLightGrey, c.backColor);
  return answer == "Y" || answer == "y";
}

void ShowClosingMessage(Session& s) {
  Console& con = s.con;
  s.namesFile.Close();
  con.SetColor(kLightGrey, s.colors.backColor);
  con.Locate(22, 4);
  con.WriteLine("The system is now set up for use.");
  con.Locate(23, 4);
  con.WriteLine("Press ENTER to return to menu.");
  con.Locate(24, 1);
  con.LineInput("");
  con.Bell();
}

}  // namespace

Step SetupNames(Session& s) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  try {
    s.CloseAll();
    con.SetColor(kLightGrey, c.backColor);
    con.Clear();
    DrawSetupWindow(s);
    s.CloseAll();
    s.namesFile.Open(kNamesFileName, VehicleName::kLength);
    ShowFileNotes(s);
    ListNames(s);

    for (;;) {
      con.Locate(3, 5);
      const std::string answer = con.LineInput("Which label do you wish to modify? ");
      con.Locate(3, 5);
      con.WriteLine("Enter new label in the space below.    ");
      const int slot = ChosenSlot(answer);
      if (slot == 0) break;
      EditLabel(s, slot);
      if (!AskAnother(s)) {
        ShowClosingMessage(s);
        break;
      }
    }
  } catch (const FileError& error) {
    // A names file that cannot be opened, read or written (read-only, a full
    // disk) is reported with its reason. A record is written whole or not at
    // all, so the names stored before stay as they were.
    ShowFailureNotice(s, error);
    return Step::kReturnPoint;
  }

  con.SetColor(kLightGrey, c.backColor, c.backColor);
  con.Clear();
  return Step::kReturnPoint;
}

}  // namespace odovant
