#include "app/chooser.h"

#include <cstdlib>

#include "data/vehicle_files.h"
#include "ui/idioms.h"
#include "ui/notice.h"

namespace odovant {
namespace {

struct ChooserLine {
  int row;
  int col;
  const char* label;
};

constexpr ChooserLine kLines[] = {
    {15, 37, "1. "}, {16, 36, " 2. "}, {17, 36, " 3. "}, {18, 37, "4. "}, {19, 37, "5. "},
};

void DrawChooser(Session& s) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  if (s.menuChoice == 4) {
    con.SetColor(kLightGrey, c.backColor);
    con.Clear();
  }
  con.SetColor(kLightGrey, c.backColor);
  DrawBox(con, 35, 75, 12, 23);
  SetPair(s, kLightGrey, c.hiliteColor, kLightGrey, kBlack);
  con.Locate(13, 36);
  con.Write("             WHICH VEHICLE?          ");
  BlankBar(s, 14, 36, 13);
  BlankBar(s, 15, 36, 13);
  BlankBar(s, 16, 36, 13);
  con.SetColor(kLightGrey, c.backColor);
  for (int n = 1; n <= 5; ++n) {
    const ChooserLine& line = kLines[n - 1];
    con.Locate(line.row, line.col);
    con.Write(line.label);
    con.WriteLine(s.ReadVehicleName(n));
  }
  MarkerBlock(s, 21, 51);
  con.SetColor(kLightGrey, c.backColor);
}

}  // namespace

float LeadingNumber(const std::string& text) {
  // The number formed by the answer's leading characters, blanks ignored, up
  // to the first character that cannot continue it; 0 when there is none.
  std::string compact;
  for (const char ch : text) {
    if (ch != ' ' && ch != '\t') compact.push_back(ch);
  }
  const auto isDigit = [&compact](std::size_t at) {
    return at < compact.size() && compact[at] >= '0' && compact[at] <= '9';
  };
  std::size_t end = 0;
  int digits = 0;
  if (end < compact.size() && (compact[end] == '+' || compact[end] == '-')) ++end;
  for (; isDigit(end); ++end) ++digits;
  if (end < compact.size() && compact[end] == '.') {
    for (++end; isDigit(end); ++end) ++digits;
  }
  std::string number = compact.substr(0, end);
  // An exponent continues the number as it does for a typed figure ("2E1" is
  // 20, "5D-1" is 0.5), once the number has a digit.
  if (digits > 0 && end < compact.size() &&
      (compact[end] == 'e' || compact[end] == 'E' || compact[end] == 'd' || compact[end] == 'D')) {
    std::size_t exponent = end + 1;
    if (exponent < compact.size() && (compact[exponent] == '+' || compact[exponent] == '-'))
      ++exponent;
    if (isDigit(exponent)) {
      while (isDigit(exponent)) ++exponent;
      number += 'e';
      number += compact.substr(end + 1, exponent - end - 1);
    }
  }
  return std::strtof(number.c_str(), nullptr);
}

Step RunChooser(Session& s) {
  Console& con = s.con;
  std::string answer;
  float slot = 0;
  for (;;) {
    DrawChooser(s);
    con.Locate(21, 37);
    answer = con.LineInput("Choice number:");
    bool accepted = false;
    if (s.menuChoice == 6) {
      accepted = answer.size() == 1 && answer[0] >= '1' && answer[0] <= '5';
      slot = accepted ? static_cast<float>(answer[0] - '0') : 0;
    } else if (!answer.empty()) {
      slot = LeadingNumber(answer);
      accepted = slot == 1 || slot == 2 || slot == 3 || slot == 4 || slot == 5;
    }
    if (accepted) break;
    // Empty, or no vehicle of that number: ring and draw the chooser again.
    con.Bell();
  }
  s.answerText = answer;
  s.vehicleSlot = slot;
  con.SetColor(kLightGrey, s.colors.backColor);
  con.Clear();
  if (s.menuChoice == 6) return Step::kSheetShow;

  try {
    // The vehicle stays this run's alone until the return point closes its
    // files.
    OpenVehicleFiles(s.Slot(), {}, s.logFile, s.sheetFile);
    s.recordCount = s.logFile.Count();
  } catch (const VehicleInUseError& error) {
    ShowNotice(s, error.what());
    return Step::kReturnPoint;
  } catch (const FileError& error) {
    // A log too long to count was opened: it is not used.
    s.logFile.Close();
    s.sheetFile.Close();
    ShowFailureNotice(s, error);
    return Step::kReturnPoint;
  }
  ShowFileNotes(s);
  switch (s.menuChoice) {
    case 2:
      return Step::kHistory;
    case 4:
      return Step::kDeletion;
    case 5:
      return Step::kCorrection;
    default:
      return Step::kEntryForm;
  }
}

}  // namespace odovant
