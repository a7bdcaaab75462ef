#include "sheet/sheet.h"

#include <string>

#include "base/cp437.h"
#include "data/vehicle_files.h"
#include "sheet/sheet_items.h"
#include "ui/idioms.h"
#include "ui/notice.h"

namespace odovant {
namespace {

constexpr std::string_view kHeaderTitle = "  Identification/Statistics for  ";
constexpr std::string_view kCorrectedTitle = "   Corrected Statistics File for ";
constexpr std::string_view kActionPrompt = "[P]rint, [E]nter/correct data or [R]eturn to menu:";
constexpr std::string_view kEditHelp = "Enter data in each space, or press [ENTER] to skip field.";
constexpr std::string_view kPrinterReady = "         ENTER when printer is ready...            ";
constexpr std::string_view kNowPrinting = "                  File now printing.   ";
constexpr std::string_view kHardCopyMark = "ODOVANT 2.1 hardcopy";

constexpr int kPromptRow = 23;
constexpr int kPromptCol = 14;
constexpr int kHelpCol = 11;
constexpr int kHardCopyMarkCol = 60;

// The vehicle a sheet answer names: only the texts "1" to "5" name one.
int SheetSlot(const std::string& answer) {
  if (answer.size() == 1 && answer[0] >= '1' && answer[0] <= '5') return answer[0] - '0';
  return 0;
}

// The sheet screens spell the file with a small "s" ("Veh1stat.001"); the
// case-blind lookup makes it the file the chooser opens as "Veh1Stat.001".
std::string SheetScreenFileName(int slot) {
  return "Veh" + std::to_string(slot) + "stat.001";
}

// The colours the action prompt leaves for the lines that replace it.
void SetPromptColors(Session& s) {
  SetPair(s, kBlack, s.colors.hiliteColor, kLightGrey, kBlack);
}

// Row 1: 80 columns exactly, so the cursor wraps to row 2 without an end of
// line. The corrected variant shows once after a save.
void DrawHeader(Session& s) {
  Console& con = s.con;
  const int hilite = s.colors.hiliteColor;
  if (s.sheetCorrected) {
    SetPair(s, hilite, kBlack, kLightGrey, kBlack);
    con.Write(kCorrectedTitle);
    SetPair(s, hilite, kLightGrey, kBlack, kLightGrey);
    s.sheetCorrected = false;
  } else {
    SetPair(s, hilite, kLightGrey, kBlack, kLightGrey);
    con.Write(kHeaderTitle);
  }
  con.Write(s.vehicleName);
  con.Write("  ");
  con.Write(con.Today());
  con.Write("  ");
}

}  // namespace

Step ShowSheet(Session& s) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  const int slot = SheetSlot(s.answerText);
  // The chooser lets only "1" to "5" through to the sheet; anything else has
  // no sheet to show.
  if (slot == 0) return Step::kReturnPoint;
  s.vehicleSlot = static_cast<float>(slot);
  try {
    // The first drawing opens the vehicle, which stays this run's alone
    // until the return point; the log is only locked, never created. Later
    // drawings keep the file (and so the lock) and reread the record below,
    // so the screen still shows what is stored.
    if (!s.sheetFile.IsOpen()) {
      OpenVehicleFiles(
          slot, {.createLog = false, .createSheet = true, .sheetName = SheetScreenFileName(slot)},
          s.logFile, s.sheetFile);
    }
    s.ReadVehicleName(slot);
  } catch (const VehicleInUseError& error) {
    ShowNotice(s, error.what());
    return Step::kReturnPoint;
  } catch (const FileError& error) {
    ShowFailureNotice(s, error, "The vehicle sheet cannot be shown.");
    return Step::kReturnPoint;
  }
  ShowFileNotes(s);

  con.SetColor(kLightGrey, c.backColor, c.backColor);
  con.Clear();
  DrawHeader(s);
  con.SetColor(kLightGrey, c.backColor);
  Repeat(con, kDoubleHorizontal, kScreenCols);
  con.EndLine();

  try {
    s.sheetRecord = VehicleSheet(s.sheetFile.Read(1));
  } catch (const FileError& error) {
    ShowFailureNotice(s, error, "The vehicle sheet cannot be shown.");
    return Step::kReturnPoint;
  }
  WriteSheetBody(con, s.sheetRecord);
  return Step::kSheetPrompt;
}

Step RunSheetPrompt(Session& s) {
  Console& con = s.con;
  for (;;) {
    SetPromptColors(s);
    con.Locate(kPromptRow, kPromptCol);
    const std::string answer = con.LineInput(kActionPrompt);
    if (answer == "P" || answer == "p") return Step::kSheetPrint;
    if (answer == "R" || answer == "r") return Step::kReturnPoint;
    if (!answer.empty()) return Step::kSheetEdit;  // "E", "e" and any other text
    con.Bell();
  }
}

bool DrawEditBar(Session& s, std::size_t index) {
  // On a colour screen the highlight behind the value marks the field; only
  // the first item draws its bar there too.
  if (index >= kSheetItems.size() || (index != 0 && !s.colors.IsMonochrome())) return false;
  const SheetItem& item = kSheetItems[index];
  FieldBar(s.con, item.row, item.valueCol, item.barWidth);
  s.con.EndLine();
  return true;
}

Step EditSheet(Session& s) {
  Console& con = s.con;
  VehicleSheet& sheet = s.sheetRecord;
  SetPromptColors(s);
  con.Locate(kPromptRow, kHelpCol);
  con.WriteLine(kEditHelp);

  for (std::size_t i = 0; i < kSheetItems.size(); ++i) {
    const SheetItem& item = kSheetItems[i];
    SetPair(s, kLightGrey, s.colors.hiliteColor, kLightGrey, kBlack);
    DrawEditBar(s, i);
    con.Locate(item.row, item.valueCol);
    con.WriteLine(EditValue(item, sheet));
    con.Locate(item.row, item.inputCol);
    if (item.field.IsText()) {
      const std::string answer = con.LineInput("", {.questionMark = false, .stayOnLine = true});
      con.Bell();
      // ENTER keeps the item; any other answer replaces it whole.
      if (!answer.empty()) sheet.SetText(item.field.text, answer, item.field.justify);
    } else {
      const float answer = con.InputNumber("", {.questionMark = true, .stayOnLine = true});
      con.Bell();
      // 0, and ENTER which reads as 0, keep the item.
      if (answer != 0) sheet.SetNumber(item.field.number, answer);
    }
  }

  try {
    s.sheetFile.Write(1, sheet.Bytes());
  } catch (const FileError& error) {
    // The file is as it was; the sheet is drawn again from what it holds.
    ShowFailureNotice(s, error, "The changes to the vehicle sheet were not saved.");
    return Step::kSheetShow;
  }
  ShowFileNotes(s);
  s.sheetCorrected = true;
  return Step::kSheetShow;
}

Step PrintSheet(Session& s) {
  Console& con = s.con;
  try {
    s.ReadVehicleName(s.Slot());
    s.sheetRecord = VehicleSheet(s.sheetFile.Read(1));
  } catch (const FileError& error) {
    ShowFailureNotice(s, error, "The vehicle sheet cannot be printed.");
    return Step::kReturnPoint;
  }

  SetPromptColors(s);
  con.Locate(kPromptRow, kPromptCol);
  con.LineInput(kPrinterReady);  // any answer goes on
  con.Locate(kPromptRow, kPromptCol);
  con.WriteLine(kNowPrinting);

  try {
    Printer& printer = con.Print();
    // The paper header has no corrected variant and ends with the date.
    printer.Write(kHeaderTitle);
    printer.Write(s.vehicleName);
    printer.Write("  ");
    printer.Write(con.Today());
    printer.EndLine();
    printer.Write(std::string(kScreenCols, '='));
    printer.EndLine();
    PrintSheetBody(printer, s.sheetRecord);
    printer.EndLine();
    printer.Tab(kHardCopyMarkCol);
    printer.WriteLine(kHardCopyMark);
    // Make a failing printer show itself here, not at the next prompt. The
    // hard copy goes as one job.
    printer.Flush();
    printer.EndJob();
  } catch (const FileError& error) {
    ShowFailureNotice(s, error, "The vehicle sheet was not printed in full.");
  }
  return Step::kSheetShow;
}

}  // namespace odovant
