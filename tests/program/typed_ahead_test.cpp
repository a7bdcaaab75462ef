// Answers typed ahead of the screens: where nothing is seen until the final
// screen, the long screens pass over the pages that the next page covers.
// Every visit here runs twice, once with the answers arriving one at a time
// and once typed ahead, and must end on the same screen in every cell.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log_test_support.h"

namespace odovant {
namespace {

using namespace testing;

// A scripted backend whose answers have all arrived: each one is there
// before its prompt.
class TypedAheadBackend : public ScriptedBackend {
 public:
  using ScriptedBackend::ScriptedBackend;
  bool AnswerTypedAhead() override { return LinesLeft() > 0; }
};

struct Visit {
  Screen final;
  int status = 0;
  int passedOver = 0;  // pauses whose page shows no record or row of its own
};

template <typename TestBackend>
Visit RunVisit(const std::vector<std::string>& lines) {
  TestBackend backend(lines);
  Visit visit;
  {
    Console con(backend, std::make_unique<CapturePrinterSink>());
    visit.status = RunOdovant(con);
  }
  visit.final = backend.FinalScreen();
  for (const Screen& screen : backend.Snapshots()) {
    if (screen.RowText(screen.CursorRow()).rfind("ENTER for more...", 0) == 0 &&
        !ScreenHas(screen, "record #") && !ScreenHas(screen, "01/02/90")) {
      ++visit.passedOver;
    }
  }
  return visit;
}

// The first cell that differs, or nothing.
std::string Difference(const Screen& a, const Screen& b) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      if (!(a.At(row, col) == b.At(row, col))) {
        return "row " + std::to_string(row) + " col " + std::to_string(col) + ": \"" +
               a.RowText(row) + "\" against \"" + b.RowText(row) + "\"";
      }
    }
  }
  if (a.CursorRow() != b.CursorRow() || a.CursorCol() != b.CursorCol()) return "the cursor";
  if (a.Foreground() != b.Foreground() || a.Background() != b.Background()) return "the colours";
  if (a.WindowTop() != b.WindowTop() || a.WindowBottom() != b.WindowBottom()) return "the window";
  return "";
}

// Every cut of the script from the chooser's answer on (the input ending at
// each prompt in turn), and the whole of it, gives the same final screen
// either way.
void ExpectSameAtEveryCut(const std::vector<std::string>& script, std::size_t step,
                          const std::string& what, int* passedOver = nullptr) {
  // (The pauses passed over show in the snapshots of the typed-ahead run:
  // nobody would have seen them.)
  for (std::size_t length = 3; length <= script.size(); length += step) {
    const std::vector<std::string> lines(script.begin(),
                                         script.begin() + static_cast<std::ptrdiff_t>(length));
    const Visit oneByOne = RunVisit<ScriptedBackend>(lines);
    const Visit ahead = RunVisit<TypedAheadBackend>(lines);
    EXPECT_EQ(oneByOne.status, ahead.status) << what << ", " << length << " lines";
    const std::string difference = Difference(oneByOne.final, ahead.final);
    EXPECT_EQ(difference, "") << what << ", " << length << " lines";
    EXPECT_EQ(oneByOne.passedOver, 0) << what;
    if (passedOver != nullptr) *passedOver += ahead.passedOver;
    if (!difference.empty()) return;
  }
}

std::vector<MaintenanceRecord> LogWithZeroMileageAt(long long count, long long zeroAt) {
  std::vector<MaintenanceRecord> records = NumberedRecords(count);
  if (zeroAt > 0) {
    records[static_cast<std::size_t>(zeroAt - 1)].SetNumber(MaintenanceRecord::kMileage, 0.0f);
  }
  return records;
}

// The viewer's pages, its two questions, the cost analysis's pages and its
// questions, then the menu's way out; the pages answered with answer.
std::vector<std::string> HistoryAndCostScript(int menuChoice, long long count,
                                              const std::string& answer) {
  std::vector<std::string> lines = Script({std::to_string(menuChoice), "2"});
  for (long long page = 0; page < count / 5; ++page) lines.push_back(answer);
  for (const char* line : {"n", "y"}) lines.emplace_back(line);
  for (long long page = 0; page < count / 15; ++page) lines.push_back(answer);
  for (const char* line : {"n", "y", "5000", "", "7"}) lines.emplace_back(line);
  return lines;
}

TEST(TypedAhead, TheViewerAndTheCostAnalysisEndOnTheSameScreens) {
  struct Case {
    long long count;
    long long zeroAt;  // a record with a zero mileage, or 0
    std::string answer;
    bool monochrome;
  };
  const std::string longAnswer(70, 'x');  // wraps past the prompt's row
  const Case cases[] = {
      {9, 0, "", false},   {10, 0, "", false},  {11, 0, "", false},   {20, 0, "", false},
      {29, 0, "", false},  {30, 0, "", false},  {31, 0, "", false},   {45, 0, "", false},
      {46, 0, "", true},   {61, 0, "", false},  {61, 0, "ok", false}, {61, 0, longAnswer, true},
      {61, 1, "", false},  {61, 15, "", false}, {61, 16, "", false},  {61, 30, "", false},
      {61, 31, "", false}, {61, 45, "", false}, {61, 46, "", false},  {61, 61, "", false},
      {76, 44, "", true},
  };
  int passedOver = 0;
  for (const Case& c : cases) {
    TempDir dir;
    if (c.monochrome) {
      WriteMonochromeSettings();
    } else {
      WriteColorSettings();
    }
    WriteNames({"", "Blue Sedan"});
    WriteLog(2, LogWithZeroMileageAt(c.count, c.zeroAt));
    WriteSheet(2, 3000, 500);
    const std::string what = std::to_string(c.count) + " records, zero at " +
                             std::to_string(c.zeroAt) + ", answer \"" + c.answer + "\"";
    ExpectSameAtEveryCut(HistoryAndCostScript(2, c.count, c.answer), 1, what, &passedOver);
  }
  EXPECT_GT(passedOver, 0) << "no page was passed over";
}

TEST(TypedAhead, TheCorrectionsListEndsOnTheSameScreens) {
  TempDir dir;
  WriteColorSettings();
  WriteNames({"", "Blue Sedan"});
  WriteNumberedLog(2, 23);
  std::vector<std::string> script = HistoryAndCostScript(5, 23, "");
  script.resize(3 + 23 / 5);
  for (const char* line : {"12", "y", "", "", "", "", "", "", "", "", "7"})
    script.emplace_back(line);
  ExpectSameAtEveryCut(script, 1, "corrections");
}

TEST(TypedAhead, LogsLongerThanAReadRunEndOnTheSameScreens) {
  // Runs of 455 records after a first one: pages near a run's end are shown
  // whatever the answers.
  for (const long long count : {1000LL, 1003LL}) {
    TempDir dir;
    WriteColorSettings();
    WriteNames({"", "Blue Sedan"});
    WriteLog(2, LogWithZeroMileageAt(count, count == 1003 ? 981 : 0));
    WriteSheet(2, 3000, 500);
    ExpectSameAtEveryCut(HistoryAndCostScript(2, count, ""), 7, std::to_string(count) + " records");
  }
}

}  // namespace
}  // namespace odovant
