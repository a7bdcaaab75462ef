#include "app/startup.h"

#include "ui/notice.h"

namespace odovant {
namespace {

// The answer lists of the colour question, compared as whole lines.
bool IsYes(const std::string& a) {
  return a.empty() || a == "Y" || a == "y" || a == "yes" || a == "YES";
}
bool IsNo(const std::string& a) {
  return a == "N" || a == "n" || a == "no" || a == "NO";
}

void AskColorQuestion(Session& s) {
  Console& con = s.con;
  con.Clear();
  con.Locate(5, 25);
  const std::string answer = con.LineInput("Are you using a color monitor? (Y/n)");
  if (IsYes(answer)) {
    s.colors = ColorSet::Color();
  } else if (IsNo(answer)) {
    s.colors = ColorSet::Monochrome();
  }
  // Any other answer changes nothing: the values stay as read.

  // The record is written after every question, also when nothing changed.
  try {
    s.settingsFile.Open(kSettingsFileName, ColorSet::kLength);
    s.settingsFile.Write(1, s.colors.Encode());
    ShowFileNotes(s);
  } catch (const FileError& error) {
    s.settingsFile.Close();
    ShowNotice(s, "The colour choice could not be saved: " + DescribeFailure(error));
    con.SetColor(kLightGrey, kBlack);
  }
  con.Clear();
}

}  // namespace

Step RunStartUp(Session& s) {
  s.recovery = Recovery::kStartUp;
  bool ask = false;
  try {
    // Read without making it: a missing file is made only once the question
    // is answered, so input that ends at the question leaves no file.
    RecordFile settings;
    if (settings.OpenIfExists(kSettingsFileName, ColorSet::kLength)) {
      s.colors = ColorSet::Decode(settings.Read(1));
    }
    ask = s.colors.hiliteColor == 0;
  } catch (const FileError&) {
    // Unreadable settings: ask as for a missing colour set; values not read
    // stay 0.
    ask = true;
  }
  ShowFileNotes(s);
  if (ask) AskColorQuestion(s);
  return Step::kTitle;
}

}  // namespace odovant
