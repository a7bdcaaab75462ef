/*
 * Checks how a start settles the colour set: read from the settings file, or asked for and then
 * stored. The tests plant or omit that file in a fresh directory, run the program with scripted
 * answers, and compare the question's screen, the colours in use and the bytes left on disk.
 * Several tests run the program twice in one directory, because what the first run stores decides
 * whether the second one asks.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "data/records.h"
#include "support/test_support.h"

namespace odovant {
namespace {

using namespace odovant::testing;

// Values take two bytes, low byte first. The second value is HiliteColor, here 4, and it decides
// whether a later start asks again.
const RecordBytes kColorBytes{1, 0, 4, 0, 23, 0, 20, 0, 16, 0};
const RecordBytes kMonoBytes{0, 0, 7, 0, 7, 0, 0, 0, 0, 0};
// What an answer that is neither yes nor no stores. Its HiliteColor is 0, so the next start asks
// again.
const RecordBytes kZeroBytes(10, 0);

// The script answers the question, the title and the menu in turn.
TEST(StartUp, FirstStartAsksAtRow5Column25AndSavesTheAnswer) {
  TempDir dir;
  const ProgramRun run = RunProgram({"y", "", "7"});
  ASSERT_GE(run.Snapshots().size(), 1u);
  const Screen& question = run.Snapshots()[0];
  EXPECT_EQ(TextAt(question, 5, 25, 36), "Are you using a color monitor? (Y/n)");
  EXPECT_EQ(question.CursorRow(), 5);
  // The prompt's 36 characters fill columns 25 to 60.
  EXPECT_EQ(question.CursorCol(), 61) << "the answer is typed right after the prompt";
  EXPECT_EQ(question.At(1, 1).bg, 0) << "asked in the initial light grey on black";
  EXPECT_EQ(question.At(5, 25).fg, 7);
  EXPECT_EQ(ReadFileBytes("Odovant.INI"), kColorBytes);
  EXPECT_EQ(ReadFileBytes("CARNAMES.001").size(), 0u);
  EXPECT_TRUE(std::filesystem::exists("CARNAMES.001"));
  EXPECT_EQ(run.status, 0);

  // The next start asks nothing: the first input is the title screen's.
  const ProgramRun again = RunProgram({"", "7"});
  EXPECT_EQ(again.FindSnapshot("Are you using a color monitor?"), nullptr);
  EXPECT_EQ(again.Final().At(1, 1).bg, 1) << "the stored colour set is used";
}

TEST(StartUp, InputEndingAtTheColourQuestionMakesNoFile) {
  // Nothing answered, nothing stored: not even an empty settings file.
  TempDir dir;
  const ProgramRun run = RunProgram({});
  EXPECT_EQ(run.status, 0);
  ASSERT_NE(run.FindSnapshot("Are you using a color monitor?"), nullptr);
  EXPECT_FALSE(std::filesystem::exists("Odovant.INI"));
  // The question is asked again at the next start, and its answer stored.
  const ProgramRun again = RunProgram({"n"});
  ASSERT_NE(again.FindSnapshot("Are you using a color monitor?"), nullptr);
  // The script ends with this answer, so the choice is stored without waiting for the title's
  // ENTER.
  EXPECT_EQ(ReadFileBytes("Odovant.INI"), kMonoBytes);
}

// Answers are matched as whole strings: "yes" and "YES" count, but "Yes", "No" and " y" are in
// neither list and store zeros. An empty answer means yes.
TEST(StartUp, AnswerListsOfTheColourQuestion) {
  struct Case {
    const char* answer;
    const RecordBytes& stored;
  };
  const Case cases[] = {
      {"", kColorBytes},    {"Y", kColorBytes}, {"y", kColorBytes},  {"yes", kColorBytes},
      {"YES", kColorBytes}, {"N", kMonoBytes},  {"n", kMonoBytes},   {"no", kMonoBytes},
      {"NO", kMonoBytes},   {"No", kZeroBytes}, {"Yes", kZeroBytes}, {" y", kZeroBytes},
      {"x", kZeroBytes},
  };
  for (const Case& c : cases) {
    TempDir dir;
    RunProgram({c.answer, "", "7"});
    EXPECT_EQ(ReadFileBytes("Odovant.INI"), c.stored) << "answer \"" << c.answer << "\"";
  }
}

// The zero set written by "maybe" has the second start ask again, and "n" then replaces it on
// disk.
TEST(StartUp, UnansweredQuestionComesBackAndZeroColoursRunInColourBranch) {
  TempDir dir;
  const ProgramRun first = RunProgram({"maybe", "", "7"});
  EXPECT_EQ(first.Final().At(1, 1).bg, 0) << "all colours are 0 for the rest of the run";
  const ProgramRun second = RunProgram({"n", "", "7"});
  ASSERT_FALSE(second.Snapshots().empty());
  EXPECT_EQ(TextAt(second.Snapshots()[0], 5, 25, 36), "Are you using a color monitor? (Y/n)");
  EXPECT_EQ(ReadFileBytes("Odovant.INI"), kMonoBytes);
}

// The question depends on HiliteColor and not on the file's length: four bytes that give it 9 are
// enough, while a full ten bytes with 0 there are not.
TEST(StartUp, StoredSetsDecideWhetherToAsk) {
  struct Case {
    RecordBytes stored;
    bool asks;
  };
  const Case cases[] = {
      {kMonoBytes, false},
      {kColorBytes, false},
      {{1, 0, 0, 0, 23, 0, 20, 0, 16, 0}, true},  // HiliteColor 0
      {{}, true},                                 // empty file
      {{0, 0, 9, 0}, false},                      // short but HiliteColor 9: used as read
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFileBytes("Odovant.INI", c.stored);
    // One script serves both outcomes. If the question comes, "n" answers it and the empty line
    // passes the title. If not, "n" passes the title and the empty line makes the menu ask again
    // before "7" ends the run.
    const ProgramRun run = RunProgram({"n", "", "7"});
    EXPECT_EQ(run.FindSnapshot("Are you using a color monitor?") != nullptr, c.asks);
  }
  // The answer must also overwrite the stored set that caused the question.
  TempDir dir;
  WriteFileBytes("Odovant.INI", {1, 0, 0, 0, 23, 0, 20, 0, 16, 0});
  RunProgram({"n", "", "7"});
  EXPECT_EQ(ReadFileBytes("Odovant.INI"), kMonoBytes);
}

TEST(StartUp, UnreadableSettingsAskAndUnsavableChoiceIsReported) {
  TempDir dir;
  std::filesystem::create_directory("Odovant.INI");  // cannot be opened as a file
  // One answer more than a usual first start needs: the additional ENTER dismisses the notice.
  const ProgramRun run = RunProgram({"y", "", "", "7"});
  ASSERT_GE(run.Snapshots().size(), 2u);
  EXPECT_EQ(TextAt(run.Snapshots()[0], 5, 25, 36), "Are you using a color monitor? (Y/n)");
  const Screen* notice = run.FindSnapshot("The colour choice could not be saved");
  ASSERT_NE(notice, nullptr);
  EXPECT_NE(notice->RowText(24).find("Odovant.INI"), std::string::npos);
  EXPECT_EQ(TextAt(*notice, 25, 1, 26), "Press ENTER to continue...");
  // A failed save costs the stored choice, not the run: the colours apply and the exit status
  // stays 0.
  EXPECT_EQ(run.Final().At(1, 1).bg, 1) << "the chosen colours are used for this run";
  EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace odovant
