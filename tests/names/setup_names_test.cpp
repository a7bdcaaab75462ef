/*
 * Runs the whole program against a names file in a temporary directory and checks the label set-up
 * from the menu choice to the bytes left on disk. Each test first writes the colour settings, then
 * passes its answers through RunSetup, or builds the full script itself, and reads the snapshots
 * by index or by text. The file is compared with records of 33 bytes built by the same helpers
 * that prepare it, so a slot never written must stay zero while a stored label is padded with
 * blanks. The directory has to outlive both the run and the file checks, because the names are
 * relative paths.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace odovant {
namespace {

using testing::FileSizeLimit;
using testing::ProgramRun;
using testing::ReadFileBytes;
using testing::RunProgram;
using testing::TempDir;
using testing::TextAt;

constexpr const char* kNames = "CARNAMES.001";
constexpr const char* kWhich = "Which label do you wish to modify? ";
constexpr const char* kClosing = "The system is now set up for use.";

// Colour settings, the title's ENTER and "3" at the menu, then the set-up's
// answers.
ProgramRun RunSetup(std::vector<std::string> answers) {
  // The settings must exist before the run, otherwise the colour question would take the first
  // line. A script of n lines gives n + 1 snapshots when it is used up at a prompt, the last one
  // showing where the input ended: six lines give the seven shots expected below.
  std::vector<std::string> script = {"", "3"};
  script.insert(script.end(), answers.begin(), answers.end());
  return RunProgram(script);
}

// Builds one stored label: substr cuts at 33 characters and resize fills up with blanks, so "Ford"
// becomes four letters and 29 blanks.
std::vector<std::uint8_t> Record(const std::string& name) {
  std::string stored = name.substr(0, 33);
  stored.resize(33, ' ');
  return {stored.begin(), stored.end()};
}

// The names file as records: zero bytes for a record never written.
std::vector<std::uint8_t> NamesFile(const std::vector<std::string>& records) {
  // An empty name stands for a gap, so a label stored as 33 blanks cannot be expressed here. The
  // test of the empty label therefore compares the bytes directly.
  std::vector<std::uint8_t> bytes;
  for (const std::string& name : records) {
    const auto record = name.empty() ? std::vector<std::uint8_t>(33, 0) : Record(name);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

// Zero counts as blank because the name of an unwritten record reaches the screen as zero bytes.
bool IsBlank(const Cell& cell) {
  return cell.glyph == ' ' || cell.glyph == 0;
}

bool AnySnapshotShows(const ProgramRun& run, const std::string& text) {
  return run.FindSnapshot(text) != nullptr;
}

TEST(SetupNames, FirstUseStoresTheTypedNameAsRecordThree) {
  TempDir dir;
  testing::WriteColorSettings();
  const auto run = RunSetup({"3", "Ford", "n", ""});
  const auto& shots = run.Snapshots();
  ASSERT_EQ(shots.size(), 7u);

  // The window with five blank names, and the question on row 3.
  const Screen& list = shots[2];
  EXPECT_EQ(TextAt(list, 13, 36, 38), "            SYSTEM SETUP              ");
  for (int slot = 1; slot <= 5; ++slot) {
    EXPECT_EQ(TextAt(list, 14 + slot, 37, 3), std::to_string(slot) + ". ");
    for (int col = 40; col <= 72; ++col) EXPECT_TRUE(IsBlank(list.At(14 + slot, col)));
  }
  // The question fills columns 5 to 39, which puts the cursor, and the answer, at column 40.
  EXPECT_EQ(TextAt(list, 3, 5, 35), kWhich);
  EXPECT_EQ(list.CursorRow(), 3);
  EXPECT_EQ(list.CursorCol(), 40);

  // The label is typed in place on its light grey bar.
  const Screen& edit = shots[3];
  // The four trailing blanks carry the text to column 43, so it also wipes the "3" answered at
  // column 40.
  EXPECT_EQ(TextAt(edit, 3, 5, 39), "Enter new label in the space below.    ");
  // One block, the slot's "3. " and 34 blocks make up columns 36 to 73. The literal is split after
  // \xDB because a hex escape takes in all hex digits that follow, and the "3" would become part
  // of it.
  EXPECT_EQ(TextAt(edit, 17, 36, 38),
            "\xDB"
            "3. " +
                std::string(34, '\xDB'));
  EXPECT_EQ(edit.CursorRow(), 17);
  EXPECT_EQ(edit.CursorCol(), 40);

  const Screen& another = shots[4];
  EXPECT_EQ(TextAt(another, 17, 4, 28), "Change another label? (y/n) ");
  EXPECT_EQ(TextAt(another, 17, 40, 4), "Ford");
  EXPECT_EQ(run.backend->BellsBeforeInput()[4], 1);  // after the label

  const Screen& closing = shots[5];
  EXPECT_EQ(TextAt(closing, 22, 4, 33), kClosing);
  EXPECT_EQ(TextAt(closing, 23, 4, 30), "Press ENTER to return to menu.");
  EXPECT_EQ(closing.CursorRow(), 24);
  EXPECT_EQ(closing.CursorCol(), 1);
  // The another-label prompt is blanked before the closing message.
  for (int col = 4; col <= 34; ++col) {
    // Blanking means full blocks in the background colour, so the foreground is what gets checked.
    // Columns 4 to 34 reach three cells past the prompt's 28 characters and so cover the "n" typed
    // at column 32.
    EXPECT_EQ(closing.At(17, col).glyph, 219);
    EXPECT_EQ(closing.At(17, col).fg, 1);
  }

  EXPECT_EQ(TextAt(shots[6], 5, 10, 34), "         FUNCTION CHOICE          ");
  EXPECT_EQ(ReadFileBytes(kNames), NamesFile({"", "", "Ford"}));
  // Storing record 3 in an empty file gives 3 x 33 = 99 bytes, with the first two records zero.
  EXPECT_EQ(ReadFileBytes(kNames).size(), 99u);
}

// Just the single digits 1 to 5 pick their own slot. Other non-empty answers fall back to slot 1,
// including " 1" and "22", which are neither trimmed nor read by their first digit.
TEST(SetupNames, TheAnswerChoosesTheLabel) {
  struct Case {
    std::string answer;
    int slot;
  };
  for (const Case& c : {Case{"1", 1}, Case{"2", 2}, Case{"5", 5}, Case{"6", 1}, Case{"x", 1},
                        Case{" 1", 1}, Case{"0", 1}, Case{"22", 1}}) {
    SCOPED_TRACE("answer '" + c.answer + "'");
    TempDir dir;
    testing::WriteColorSettings();
    const auto run = RunSetup({c.answer, "Zed", "n", ""});
    ASSERT_EQ(run.Snapshots().size(), 7u);
    EXPECT_EQ(TextAt(run.Snapshots()[3], 14 + c.slot, 37, 3), std::to_string(c.slot) + ". ");
    // The list is as long as the slot number, so a label in slot 5 expects four zero records
    // before it and a file of 165 bytes.
    std::vector<std::string> records(static_cast<std::size_t>(c.slot));
    records.back() = "Zed";
    EXPECT_EQ(ReadFileBytes(kNames), NamesFile(records));
  }
}

TEST(SetupNames, TheTypedLabelIsStoredCutOrPaddedTo33) {
  struct Case {
    std::string typed;
    std::string stored;
  };
  const std::string forty = "A label of forty characters, 1234567890";
  // The text itself has 39 characters; the "X" added in the case below makes it 40, of which the
  // last seven are cut.
  ASSERT_EQ(forty.size() + 1, 40u);
  for (const Case& c : {Case{"", std::string(33, ' ')}, Case{forty + "X", forty.substr(0, 33)},
                        Case{std::string(33, 'q'), std::string(33, 'q')}}) {
    SCOPED_TRACE("typed '" + c.typed + "'");
    TempDir dir;
    testing::WriteColorSettings();
    RunSetup({"1", c.typed, "n", ""});
    const auto bytes = ReadFileBytes(kNames);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.stored);
  }
}

TEST(SetupNames, TheEmptyAnswerLeavesAtOnce) {
  TempDir dir;
  testing::WriteColorSettings();
  // With an existing label, the run can show both that the list reads the file and that leaving
  // does not touch it.
  testing::WriteFileBytes(kNames, NamesFile({"Chevy"}));
  const auto run = RunSetup({""});
  const auto& shots = run.Snapshots();
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_EQ(TextAt(shots[2], 15, 37, 8), "1. Chevy");
  EXPECT_EQ(TextAt(shots[3], 5, 10, 34), "         FUNCTION CHOICE          ");
  EXPECT_FALSE(AnySnapshotShows(run, kClosing));
  EXPECT_EQ(ReadFileBytes(kNames), NamesFile({"Chevy"}));
}

// The answer must be exactly "y" or "Y"; "yes" ends the set-up just as "no" does.
TEST(SetupNames, OnlyYAsksForAnotherLabel) {
  struct Case {
    std::string answer;
    bool another;
  };
  for (const Case& c :
       {Case{"y", true}, Case{"Y", true}, Case{"n", false}, Case{"N", false}, Case{"yes", false},
        Case{"no", false}, Case{"", false}, Case{"maybe", false}}) {
    SCOPED_TRACE("answer '" + c.answer + "'");
    TempDir dir;
    testing::WriteColorSettings();
    const auto run = RunSetup({"2", "Chevy", c.answer, "4", "Ford Taurus", "n", ""});
    const auto& shots = run.Snapshots();
    // Only a lower bound is possible, since after a refusal the remaining lines go to the closing
    // message and the menu instead of a second label. Shot 5 is the screen right after the answer
    // in both branches.
    ASSERT_GE(shots.size(), 6u);
    const Screen& next = shots[5];
    if (c.another) {
      EXPECT_EQ(TextAt(next, 3, 5, 35), kWhich);
      EXPECT_EQ(next.CursorCol(), 40);
      // The earlier change keeps its bar and typed label; the list is not
      // redrawn.
      EXPECT_EQ(TextAt(next, 16, 36, 38),
                "\xDB"
                "2. Chevy" +
                    std::string(29, '\xDB'));
      for (int col = 37; col <= 44; ++col) {
        EXPECT_EQ(next.At(16, col).fg, 1);
        EXPECT_EQ(next.At(16, col).bg, 7);
      }
      EXPECT_EQ(ReadFileBytes(kNames), NamesFile({"", "Chevy", "", "Ford Taurus"}));
    } else {
      EXPECT_EQ(TextAt(next, 22, 4, 33), kClosing);
      EXPECT_EQ(ReadFileBytes(kNames), NamesFile({"", "Chevy"}));
    }
  }
}

TEST(SetupNames, ColoursInEachColourSet) {
  struct Scheme {
    const char* name;
    std::vector<std::string> start;  // up to the title's ENTER
    void (*writeSettings)();
    int backColor;
    Cell titleBar;  // colours of the window's title bar
    int promptFg;   // "Change another label? (y/n) ", on black
  };
  const Scheme schemes[] = {
      {"colour", {""}, testing::WriteColorSettings, 1, {' ', 7, 4}, 4},
      {"monochrome", {""}, testing::WriteMonochromeSettings, 0, {' ', 7, 0}, 7},
      // A colour question answered with neither yes nor no leaves all zero.
      {"all zero", {"x", ""}, nullptr, 0, {' ', 7, 0}, 0},
  };
  // The screen is found by its text and not by index, because the all-zero scheme needs one more
  // line at the start to answer the colour question.
  for (const Scheme& scheme : schemes) {
    SCOPED_TRACE(scheme.name);
    TempDir dir;
    if (scheme.writeSettings) scheme.writeSettings();
    std::vector<std::string> script = scheme.start;
    for (const char* line : {"3", "1", "Chevy", "n", ""}) script.push_back(line);
    const auto run = RunProgram(script);
    const Screen* another = run.FindSnapshot("Change another label? (y/n) ");
    ASSERT_NE(another, nullptr);
    const auto back = static_cast<std::uint8_t>(scheme.backColor);

    for (int col = 36; col <= 73; ++col) {
      EXPECT_EQ(another->At(13, col).fg, scheme.titleBar.fg) << col;
      EXPECT_EQ(another->At(13, col).bg, scheme.titleBar.bg) << col;
    }
    // The field bar: light grey blocks on the screen background; the slot's
    // prompt and typed label in BackColor on light grey.
    EXPECT_EQ(another->At(15, 36), (Cell{219, 7, back}));
    // The outer parentheses keep the commas of the braced Cell from splitting the macro's
    // arguments.
    EXPECT_EQ(another->At(15, 73), (Cell{219, 7, back}));
    for (int col = 37; col <= 44; ++col) {
      EXPECT_EQ(another->At(15, col).fg, back) << col;
      EXPECT_EQ(another->At(15, col).bg, 7) << col;
    }
    EXPECT_EQ(TextAt(*another, 15, 37, 8), "1. Chevy");
    for (int col = 4; col <= 31; ++col) {
      EXPECT_EQ(another->At(17, col).fg, scheme.promptFg) << col;
      EXPECT_EQ(another->At(17, col).bg, 0) << col;
    }
    // Row 18, columns 1 to 20, blanked to the background.
    for (int col = 1; col <= 20; ++col) EXPECT_EQ(another->At(18, col).fg, back) << col;
    // The names in the list are light grey on the background.
    EXPECT_EQ(another->At(16, 37), (Cell{'2', 7, back}));
  }
}

TEST(SetupNames, ARecordThatCannotBeWrittenIsReportedAndTheFileKept) {
  TempDir dir;
  testing::WriteColorSettings();
  testing::WriteFileBytes(kNames, NamesFile({"Chevy"}));
  ProgramRun run;
  {
    // Record 1 already fills the 33 bytes allowed, while record 3 would end at byte 99, so its
    // write must fail. The inner block confines the limit to the run itself.
    const FileSizeLimit limit(33);
    run = RunSetup({"3", "Ford", ""});
  }
  const auto& shots = run.Snapshots();
  ASSERT_EQ(shots.size(), 6u);
  const Screen& notice = shots[4];
  EXPECT_NE(notice.RowText(24).find("CARNAMES.001"), std::string::npos) << notice.RowText(24);
  EXPECT_EQ(TextAt(notice, 25, 1, 26), "Press ENTER to continue...");
  EXPECT_FALSE(AnySnapshotShows(run, "Change another label?"));
  EXPECT_FALSE(AnySnapshotShows(run, kClosing));
  EXPECT_EQ(TextAt(shots[5], 5, 10, 34), "         FUNCTION CHOICE          ");
  EXPECT_EQ(ReadFileBytes(kNames), NamesFile({"Chevy"}));
}

}  // namespace
}  // namespace odovant
