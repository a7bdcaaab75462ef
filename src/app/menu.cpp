/*
 * Runs the main menu and the farewell, each as one step that returns the next Step. RunReturnPoint
 * first brings the session to a known state, then loops on the prompt until an answer picks a
 * step. A choice about a vehicle travels on in s.menuChoice, and the names file is left open for
 * the step that follows.
 */
#include "app/menu.h"

#include "ui/idioms.h"
#include "ui/notice.h"

namespace odovant {
namespace {

struct MenuLine {
  int row;
  const char* text;
};

constexpr MenuLine kMenuLines[] = {
    {7, "1. Enter maintenance data."},   {8, "2. See maintenance records."},
    {9, "3. Set up name file."},         {10, "4. Delete vehicle."},
    {11, "5. Correct existing record."}, {12, "6. Enter/view veh. stats."},
    {13, "7. Return to DOS."},
};

void DrawMenu(Session& s) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  con.SetColor(kLightGrey, c.backColor, c.backColor);
  con.Bell();
  // The frame spans columns 8 to 45 and rows 4 to 16, so the D line on row 17 stands below it.
  DrawBox(con, 8, 45, 4, 16);
  SetPair(s, kLightGrey, c.hiliteColor, kLightGrey, kBlack);
  con.Locate(5, 10);
  con.Write("         FUNCTION CHOICE          ");
  con.SetColor(kLightGrey, c.backColor);
  for (const MenuLine& line : kMenuLines) {
    con.Locate(line.row, 10);
    con.Write(line.text);
  }
  SetPair(s, c.hiliteColor, kBlack, kLightGrey, kBlack);
  con.Locate(17, 14);
  con.Write("  (D) for DOCS");
  // The prompt's 14 characters fill columns 10 to 23, so the block starts right after them.
  MarkerBlock(s, 15, 24);
  con.SetColor(kLightGrey, c.backColor);
}

}  // namespace

Step RunReturnPoint(Session& s) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  con.SetWindow(1, kScreenRows);
  con.SetColor(kLightGrey, c.backColor, c.backColor);
  con.Clear();
  s.CloseAll();
  try {
    s.namesFile.Open(kNamesFileName, VehicleName::kLength);
  } catch (const FileError& error) {
    // Without the names file no screen can work: say why and stop, changing
    // nothing.
    ShowNotice(s, DescribeFailure(error), "Odovant cannot go on without its vehicle names file.");
    s.exitStatus = 1;
    return Step::kEnd;
  }
  ShowFileNotes(s);

  DrawMenu(s);
  for (;;) {
    con.Locate(15, 10);
    const std::string answer = con.LineInput("Choice number:");
    if (answer.empty()) {
      con.Bell();
      continue;
    }
    if (answer == "3") return Step::kNames;
    if (answer == "7") return Step::kFarewell;
    if (answer == "D" || answer == "d") return Step::kDocs;
    if (answer == "1" || answer == "2" || answer == "4" || answer == "5" || answer == "6") {
      // The answer is a single digit here, so '5' - '0' gives 5. If 9 or 12 is typed later, that 5
      // is still in place and goes to the chooser.
      s.menuChoice = answer[0] - '0';
    }
    // Any other answer repeats the last vehicle action chosen by number.
    return Step::kChooser;
  }
}

Step RunFarewell(Session& s) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  // The same spot as the D line, whose 14 characters are covered by the 17 written first.
  con.Locate(17, 14);
  con.SetColor(c.hiliteColor, kBlack);
  con.Write("Thanks for using ");
  SetPair(s, c.alertColor, kBlack, kLightGrey, kBlack);
  con.WriteLine(" ODOVANT");
  con.SetColor(kLightGrey, c.backColor, c.backColor);
  return Step::kEnd;
}

}  // namespace odovant
