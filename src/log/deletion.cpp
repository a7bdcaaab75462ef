#include "log/deletion.h"

#include "data/reminders.h"
#include "ui/notice.h"

namespace odovant {

Step RunDeletion(Session& s) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  const int slot = s.Slot();
  // The vehicle's files stay open, and so locked, until they are removed:
  // no other run can take the vehicle between the question and the
  // removal. The return point closes them.
  s.namesFile.Close();
  s.con.Print().Close();
  s.namesFile.Open(kNamesFileName, VehicleName::kLength);
  const std::string replacement = "undesignated vehicle #" + s.answerText;
  const std::string name = s.ReadVehicleName(slot);

  con.LocateRow(1);
  con.SetColor(kBlack, c.hiliteColor);
  con.EndLine();
  con.WriteLine("  The records filed on disk for " + name);
  con.Locate(3, 1);
  const std::string answer =
      con.LineInput("are about to be destroyed.  Do you wish to continue (y/n)");
  // Only a yes deletes; "n", "N", "no", the empty answer and any answer not
  // on the list leave everything as it is.
  if (answer != "y" && answer != "Y" && answer != "yes") return Step::kReturnPoint;

  // The name goes first, so that a deletion that fails still leaves the slot
  // marked as free.
  s.namesFile.Write(slot, VehicleName::Encode(replacement));
  ShowFileNotes(s);
  s.recovery = Recovery::kFileNotFound;
  // The vehicle's months and odometer readings go with it (first, so that
  // a failure leaves them beside the files they belong to).
  RemoveVehicleReminders(slot);
  DeleteFile(LogFileName(slot));
  DeleteFile(SheetFileName(slot));
  return Step::kReturnPoint;
}

}  // namespace odovant
