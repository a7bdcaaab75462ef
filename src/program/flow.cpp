#include "program/flow.h"

#include "analysis/cost_analysis.h"
#include "app/chooser.h"
#include "app/docs.h"
#include "app/menu.h"
#include "app/startup.h"
#include "app/title.h"
#include "log/correction.h"
#include "log/deletion.h"
#include "log/entry_form.h"
#include "log/history.h"
#include "log/recovery.h"
#include "names/setup_names.h"
#include "sheet/sheet.h"
#include "ui/notice.h"

namespace odovant {

Step RunStep(Session& s, Step step) {
  switch (step) {
    case Step::kStartUp:
      return RunStartUp(s);
    case Step::kTitle:
      return ShowTitle(s);
    case Step::kReturnPoint:
      return RunReturnPoint(s);
    case Step::kChooser:
      return RunChooser(s);
    case Step::kNames:
      return SetupNames(s);
    case Step::kDocs:
      return ShowDocs(s);
    case Step::kFarewell:
      return RunFarewell(s);
    case Step::kEnd:
      return Step::kEnd;
    case Step::kEntryForm:
      return RunEntryForm(s);
    case Step::kEntryFormNext:
      return RunEntryFormNext(s);
    case Step::kHistory:
      return RunHistory(s);
    case Step::kHistoryHardCopy:
      return PrintHistory(s);
    case Step::kCostQuestion:
      return RunCostQuestion(s);
    case Step::kCostAnalysis:
      return RunCostAnalysis(s);
    case Step::kCostPrint:
      return PrintCostAnalysis(s);
    case Step::kCurrentCost:
      return RunCurrentCost(s);
    case Step::kCorrection:
      return RunCorrection(s);
    case Step::kDeletion:
      return RunDeletion(s);
    case Step::kSheetShow:
      return ShowSheet(s);
    case Step::kSheetPrompt:
      return RunSheetPrompt(s);
    case Step::kSheetEdit:
      return EditSheet(s);
    case Step::kSheetPrint:
      return PrintSheet(s);
  }
  return Step::kReturnPoint;
}

Step Recover(Session& s, const FileError& error) {
  switch (s.recovery) {
    case Recovery::kNewLog:
      return NewLogRecovery(s, error);
    case Recovery::kNoData:
      return NoDataRecovery(s, error);
    case Recovery::kFileNotFound:
      return FileNotFoundRecovery(s, error);
    case Recovery::kStartUp:
      // Start-up is over: its question is never asked again. Report the
      // failure and go back to the menu.
      ShowFailureNotice(s, error);
      return Step::kReturnPoint;
  }
  return Step::kReturnPoint;
}

int RunOdovant(Console& con) {
  Session s(con);
  Step step = Step::kStartUp;
  try {
    while (step != Step::kEnd) {
      try {
        step = RunStep(s, step);
      } catch (const FileError& error) {
        try {
          step = Recover(s, error);
        } catch (const FileError&) {
          // The recovery itself failed (its own notice could not be shown
          // through a failing printer, say): the menu is always safe.
          step = Step::kReturnPoint;
        }
      }
    }
  } catch (const EndOfInput&) {
    // The keys ran out: end as after "7", files closed, screen as it is.
  }
  try {
    s.CloseAll();
  } catch (const FileError&) {
    // A hard copy cut short as the keys ran out could not be finished; the
    // program ends all the same.
  }
  con.Finish();
  return s.exitStatus;
}

}  // namespace odovant
