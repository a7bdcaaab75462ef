// The notices a run owes its user about the files: a write cut off by a
// crash and rolled back at the file's opening (start-up's settings, the
// return point's names, the chooser's and the sheet display's vehicle), and
// a vehicle that another run has open. Each is an overlay: apart from the
// notice itself, every screen is what it is without the fault.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "data/journal.h"
#include "data/record_file.h"
#include "data/records.h"
#include "data/vehicle_files.h"
#include "support/test_support.h"

namespace odovant {
namespace {

using namespace odovant::testing;

using Files = std::map<std::string, RecordBytes>;

RecordBytes Filled(std::size_t n, std::uint8_t value) {
  return RecordBytes(n, value);
}

RecordBytes Concat(RecordBytes a, const RecordBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

RecordBytes Tail(const RecordBytes& bytes, std::size_t from) {
  return RecordBytes(bytes.begin() + static_cast<long>(from), bytes.end());
}

Files StoredFiles() {
  return {{kSettingsFileName, ColorSet::Color().Encode()},
          {kNamesFileName, Concat(VehicleName::Encode("Peugeot 205"), VehicleName::Encode("Saab"))},
          {"Car1File.001", Concat(Filled(144, 'a'), Filled(144, 'b'))},
          {"Veh1Stat.001", Filled(304, 's')}};
}

void Put(const Files& files) {
  for (const auto& [name, bytes] : files) WriteFileBytes(name, bytes);
}

Files Found() {
  Files found;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name != kPrinterFileName) found[name] = ReadFileBytes(name);
  }
  return found;
}

std::uint32_t RecordLengthOf(const std::string& file) {
  if (file == kNamesFileName) return VehicleName::kLength;
  if (file == kSettingsFileName) return ColorSet::kLength;
  return file.starts_with("Car") ? MaintenanceRecord::kLength : VehicleSheet::kLength;
}

bool SameScreen(const Screen& a, const Screen& b) {
  return a.Cells() == b.Cells() && a.CursorRow() == b.CursorRow() && a.CursorCol() == b.CursorCol();
}

TEST(FileNotices, ACutOffWriteIsRolledBackAndToldWithoutChangingAnyScreen) {
  struct Case {
    const char* file;
    const char* shown;  // the name the screen gives it
    RecordBytes torn;   // what the file holds after the crash
    long long oldLength;
    long long offset;
    RecordBytes saved;
    std::vector<std::string> script;  // ends at a screen after the opening
    std::size_t noticeAt;             // the answer that comes after the opening
  };
  const Files stored = StoredFiles();
  const Case cases[] = {
      // An entry cut at its 50th byte.
      {"Car1File.001",
       "Car1File.001",
       Concat(stored.at("Car1File.001"), Filled(50, 'n')),
       288,
       288,
       {},
       {"", "2", "1", ""},
       3},
      // The sheet's save, half written, seen by the sheet display (which
      // spells it "Veh1stat.001").
      {"Veh1Stat.001",
       "Veh1stat.001",
       Concat(Filled(150, 'S'), Filled(154, 's')),
       304,
       0,
       Filled(304, 's'),
       {"", "6", "1", "r"},
       3},
      // A name, seen at the return point: its first 10 bytes written.
      {kNamesFileName,
       kNamesFileName,
       Concat(Concat(VehicleName::Encode("Peugeot 205"), Filled(10, 'X')),
              Tail(VehicleName::Encode("Saab"), 10)),
       66,
       33,
       VehicleName::Encode("Saab"),
       {"", "2"},
       1},
      // The colours, seen at start-up.
      {kSettingsFileName,
       kSettingsFileName,
       Filled(10, 0x7F),
       10,
       0,
       ColorSet::Color().Encode(),
       {"", "7"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<Screen> clean;
    {
      TempDir dir;
      Put(stored);
      clean = RunProgram(c.script).Snapshots();
    }
    TempDir dir;
    Put(stored);
    WriteFileBytes(c.file, c.torn);
    WriteFileBytes(std::string(c.file) + "-journal",
                   EncodeJournal({.recordLength = RecordLengthOf(c.file),
                                  .oldLength = static_cast<std::uint64_t>(c.oldLength),
                                  .offset = static_cast<std::uint64_t>(c.offset),
                                  .saved = c.saved}));
    // One more answer: the ENTER for the notice.
    std::vector<std::string> script = c.script;
    script.insert(script.begin() + static_cast<long>(c.noticeAt), "");
    const ProgramRun run = RunProgram(script);
    EXPECT_EQ(Found(), stored) << "rolled back, the journal gone";

    std::vector<Screen> shots = run.Snapshots();
    const std::string notice =
        std::string("An unfinished write to \"") + c.shown + "\" was rolled back.";
    const auto at = std::find_if(shots.begin(), shots.end(), [&](const Screen& shot) {
      return shot.RowText(24).starts_with(notice);
    });
    ASSERT_NE(at, shots.end());
    EXPECT_EQ(TextAt(*at, 25, 1, 26), "Press ENTER to continue...");
    shots.erase(at);
    ASSERT_GE(shots.size(), clean.size());
    for (std::size_t i = 0; i < clean.size(); ++i) {
      EXPECT_TRUE(SameScreen(shots[i], clean[i])) << "screen " << i << ":\n"
                                                  << shots[i].RowText(1) << "\n"
                                                  << clean[i].RowText(1);
    }
  }
}

TEST(FileNotices, AJournalNotTheFilesOwnIsToldOnTwoRowsAndNeverApplied) {
  TempDir dir;
  const Files stored = StoredFiles();
  Put(stored);
  // Record length 33 beside a log of 144-byte records: it would tear it.
  const std::vector<std::uint8_t> foreign =
      EncodeJournal({.recordLength = 33, .oldLength = 100, .offset = 0, .saved = {}});
  WriteFileBytes("Car1File.001-journal", foreign);
  const ProgramRun run = RunProgram({"", "2", "1", ""});
  const Screen* notice = run.FindSnapshot("was not applied");
  ASSERT_NE(notice, nullptr);
  const auto trimmed = [&](int row) {
    std::string text = notice->RowText(row);
    return text.erase(text.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(trimmed(23), "\"Car1File.001-journal\" was not applied: record length 33, not 144.");
  EXPECT_EQ(trimmed(24),
            "\"Car1File.001\" is only read now. Remove the journal once it is checked.");
  Files found = Found();
  EXPECT_EQ(found["Car1File.001-journal"], foreign);
  found.erase("Car1File.001-journal");
  EXPECT_EQ(found, stored) << "every byte as it was";
}

TEST(FileNotices, AVehicleInUseIsRefusedWithANoticeAndTheMenuFollows) {
  TempDir dir;
  Put(StoredFiles());
  // This process stands for the other run: its locks are on other open
  // file descriptions, which is all a lock tells apart.
  RecordFile otherLog;
  RecordFile otherSheet;
  OpenVehicleFiles(1, {}, otherLog, otherSheet);
  RecordFile otherSheet2;
  RecordFile otherLog2;
  VehicleOpening sheetOnly;
  sheetOnly.createLog = false;
  OpenVehicleFiles(2, sheetOnly, otherLog2, otherSheet2);  // vehicle 2: its sheet alone

  for (const std::string choice : {"1", "2", "4", "5", "6"}) {
    for (const std::string vehicle : {"1", "2"}) {
      SCOPED_TRACE(choice + " " + vehicle);
      const ProgramRun run = RunProgram({"", choice, vehicle, "", "7"});
      const Screen* notice = run.FindSnapshot("is in use by another Odovant run.");
      ASSERT_NE(notice, nullptr);
      EXPECT_EQ(TextAt(*notice, 24, 1, 43),
                "Vehicle " + vehicle + " is in use by another Odovant run.");
      EXPECT_EQ(TextAt(run.Snapshots().back(), 5, 10, 34), "         FUNCTION CHOICE          ");
    }
  }
  Files expected = StoredFiles();
  expected["Veh2Stat.001"] = {};  // made by the other run's opening
  EXPECT_EQ(Found(), expected) << "nothing written, no log made for vehicle 2";
}

}  // namespace
}  // namespace odovant
