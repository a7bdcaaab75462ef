#pragma once

#include <string>

#include "console/console.h"
#include "data/cost_rows.h"
#include "data/record_file.h"
#include "data/records.h"

namespace odovant {

// The screens of the program. A screen runs, then names the step that comes
// next; the application's loop runs that step. Screens never call each
// other, so going back and forth between two of them any number of times
// does not grow the call stack.
enum class Step {
  kStartUp,
  kTitle,
  kReturnPoint,  // the main menu's return point: reset, draw, ask, dispatch
  kChooser,
  kNames,
  kDocs,
  kFarewell,
  kEnd,
  kEntryForm,        // maintenance entry: detects an empty log, then the form
  kEntryFormNext,    // the form, once the empty-log check has been made
  kHistory,          // history viewer, main entry
  kHistoryHardCopy,  // printed history
  kCostQuestion,     // the viewer's second entry: "  Cost analysis (y/N)? "
  kCostAnalysis,
  kCostPrint,
  kCurrentCost,
  kCorrection,
  kDeletion,
  kSheetShow,
  kSheetPrompt,
  kSheetEdit,
  kSheetPrint,
};

// The recovery step in force: what a failing file or printer operation leads
// to. One is in force at a time; a screen puts its own in force before the
// operations it guards, and it stays until another screen replaces it.
enum class Recovery {
  kStartUp,       // start-up's: the colour question
  kNewLog,        // the entry form's: an empty log starts a new one
  kNoData,        // the history viewer's: "No data entered for" the vehicle
  kFileNotFound,  // deletion's: "Error occurred.  File not found."
};

// Everything the screens share during one run.
struct Session {
  explicit Session(Console& console) : con(console) {}

  Console& con;
  ColorSet colors;

  int menuChoice = 0;
  // The vehicle number: the numeric value of the chooser's answer, and the
  // answer exactly as typed.
  float vehicleSlot = 0;
  std::string answerText;

  RecordFile settingsFile;
  RecordFile namesFile;
  RecordFile logFile;
  RecordFile sheetFile;
  // Record 1 of the sheet file as the sheet screens last read it; the editor
  // changes it in place and writes it back whole.
  VehicleSheet sheetRecord;
  // The log's record count, taken when the chooser opened the log.
  long long recordCount = 0;
  // The vehicle name read last from the names file (33 characters).
  std::string vehicleName = std::string(33, ' ');

  float purchaseMileage = 0;
  float cumulativeCost = 0;
  CostRow lastCostRow;
  bool sheetCorrected = false;
  bool newLog = false;
  long long entryNumber = 0;

  Recovery recovery = Recovery::kStartUp;
  int exitStatus = 0;

  int Slot() const { return static_cast<int>(vehicleSlot); }
  void CloseAll();
  // Reads record `slot` of the names file into vehicleName and returns it.
  const std::string& ReadVehicleName(int slot);
};

}  // namespace odovant
