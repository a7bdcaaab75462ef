#include "log/recovery.h"

#include "base/format.h"
#include "ui/idioms.h"
#include "ui/notice.h"

namespace odovant {

Step NewLogRecovery(Session& s, const FileError& error) {
  if (error.Op() == FileOp::kReadRecordZero && error.File() == s.logFile.Name()) {
    // The entry form's check found no record: the log starts anew.
    s.newLog = true;
    return Step::kEntryFormNext;
  }
  // Anything else (a full disk when the record is written, a failure on
  // another screen): nothing was stored, so say what failed and go back to
  // the menu.
  ShowFailureNotice(s, error);
  return Step::kReturnPoint;
}

Step NoDataRecovery(Session& s, const FileError& error) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  con.Bell();
  con.SetColor(c.alertColor, kLightGrey);
  con.Locate(6, 4);
  con.WriteLine("  No data entered for " + s.vehicleName);
  SetPair(s, c.hiliteColor, kLightGrey, kBlack, kLightGrey);
  if (const auto* notSaved = dynamic_cast<const RecordNotSavedError*>(&error)) {
    // A correction that could not be written: say which record was lost.
    std::string line =
        "Record" + PlainNumber(notSaved->RecordNumber()) + "was not saved: " + error.Reason();
    constexpr int kCol = 4;
    line.resize(std::min<std::size_t>(line.size(), kScreenCols - kCol + 1));
    con.Locate(11, kCol);
    con.Write(line);
  }
  // A printer command that failed says why on the free rows below the
  // message, inside the text window of every screen that prints.
  ShowPrinterCommandReason(s, error, 11);
  con.Locate(9, 25);
  con.LineInput("  Press ENTER to continue...  ");
  s.CloseAll();
  return Step::kReturnPoint;
}

Step FileNotFoundRecovery(Session& s, const FileError&) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  con.Bell();
  con.Locate(5, 1);
  con.SetColor(c.errorColor, c.hiliteColor);
  con.WriteLine("Error occurred.  File not found.");
  con.Pause(1000);
  return Step::kReturnPoint;
}

}  // namespace odovant
