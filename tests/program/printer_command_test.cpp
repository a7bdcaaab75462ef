// The hard copies of the history, the cost analysis and the sheet through a
// printer command: one job each, the printer file's bytes, and the screens'
// failure paths with the command's reason.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "console/command_printer.h"
#include "log/log_test_support.h"
#include "program/printer_choice.h"

namespace odovant {
namespace {

using namespace testing;

constexpr const char* kFailing =
    "cat >/dev/null; echo 'lp: The printer or class does not exist.' >&2; exit 3";
// Its reason ("the printer command exited with status 3: lp: The printer or
// class does not exist.") on two rows, broken between words.
constexpr std::string_view kReasonRow1 =
    "the printer command exited with status 3: lp: The printer or class does not";
constexpr std::string_view kReasonRow2 = "exist.";

std::unique_ptr<PrinterSink> Command(const std::string& command) {
  return std::make_unique<CommandPrinterSink>(command);
}

std::string FileText(const std::string& name) {
  const auto bytes = ReadFileBytes(name);
  return std::string(bytes.begin(), bytes.end());
}

void WriteVehicle(long long records) {
  testing::WriteVehicle("Van", NumberedRecords(records), 3000, 500);
}

// History hard copy of 14 records (a page pause inside), then the printed
// cost analysis, then the menu's "7".
std::vector<std::string> PrintBothScript() {
  return Script({"2", "1", "", "", "y", "", "", "y", "y", "", "n", "7"});
}

TEST(PrinterCommand, EachHardCopyIsOneJobWithThePrinterFileBytes) {
  TempDir dir;
  WriteVehicle(14);
  const auto byFile = RunProgram(PrintBothScript());
  const std::string printed = FileText(kPrinterFileName);
  std::filesystem::remove(kPrinterFileName);

  const auto byCommand =
      RunProgram(PrintBothScript(), Command("{ cat; echo '--end of job--'; } >> jobs.txt"));
  EXPECT_FALSE(std::filesystem::exists(kPrinterFileName));
  // The history's closing line ends the first job, the analysis's the second.
  const std::string mark = "ODOVANT 2.1 hardcopy\n";
  const std::size_t historyEnd = printed.find(mark) + mark.size();
  ASSERT_NE(printed.find(mark, historyEnd), std::string::npos);
  EXPECT_EQ(FileText("jobs.txt"), printed.substr(0, historyEnd) + "--end of job--\n" +
                                      printed.substr(historyEnd) + "--end of job--\n");
  // The same screens throughout.
  ASSERT_EQ(byCommand.Snapshots().size(), byFile.Snapshots().size());
  for (std::size_t i = 0; i < byFile.Snapshots().size(); ++i) {
    EXPECT_TRUE(byCommand.Snapshots()[i].Cells() == byFile.Snapshots()[i].Cells()) << i;
  }
}

std::string Rows(const Screen& screen, int first, int count) {
  std::string text;
  for (int row = first; row < first + count; ++row) text += RowText(screen, row);
  return text;
}

std::string Padded(std::string_view text, std::size_t width) {
  std::string padded(text);
  padded.resize(width, ' ');
  return padded;
}

TEST(PrinterCommand, FailedHistoryOrAnalysisCopyShowsTheNoDataNoticeAndTheReason) {
  struct Case {
    const char* what;
    std::vector<std::string> script;
  };
  const Case cases[] = {
      {"history", Script({"2", "1", "y", "", ""})},
      {"analysis", Script({"2", "1", "n", "y", "y", "", ""})},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteVehicle(2);
    const auto run = RunProgram(c.script, Command(kFailing));
    const Screen* notice = run.FindSnapshot("No data entered for");
    ASSERT_NE(notice, nullptr) << c.what;
    EXPECT_EQ(TextAt(*notice, 6, 4, 55), "  No data entered for " + Stored("Van")) << c.what;
    EXPECT_EQ(Rows(*notice, 11, 2), Padded(kReasonRow1, 80) + Padded(kReasonRow2, 80)) << c.what;
    // Then the menu, as after any failure of the printer.
    EXPECT_TRUE(ScreenHas(run.Snapshots().back(), "FUNCTION CHOICE")) << c.what;
    EXPECT_FALSE(std::filesystem::exists(kPrinterFileName)) << c.what;
  }
}

TEST(PrinterCommand, FailedSheetCopyShowsTheReasonAboveTheSheetNotice) {
  TempDir dir;
  WriteVehicle(1);
  const auto run = RunProgram(Script({"6", "1", "P", "", ""}), Command(kFailing));
  const Screen* notice = run.FindSnapshot("was not printed in full");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(Rows(*notice, 22, 2), Padded(kReasonRow1, 80) + Padded(kReasonRow2, 80));
  EXPECT_EQ(RowText(*notice, 24), Padded("The vehicle sheet was not printed in full.", 80));
  // The sheet again, with its action prompt.
  EXPECT_TRUE(ScreenHas(run.Snapshots().back(), "[P]rint"));
}

TEST(PrinterCommand, ChosenByTheOptionThenTheVariableAndEmptyCountsAsUnset) {
  struct Case {
    const char* option;
    const char* variable;  // nullptr: not set
    const char* chosen;
  };
  const Case cases[] = {
      {"", nullptr, ""},
      {"", "", ""},
      {"", "lp -d office", "lp -d office"},
      {"lpr", "lp -d office", "lpr"},
      {"lpr", nullptr, "lpr"},
  };
  const char* before = std::getenv("ODOVANT_PRINTER");
  const std::string saved = before ? before : "";
  for (const Case& c : cases) {
    if (c.variable) {
      ::setenv("ODOVANT_PRINTER", c.variable, 1);
    } else {
      ::unsetenv("ODOVANT_PRINTER");
    }
    EXPECT_EQ(ChosenPrinterCommand(c.option), c.chosen) << c.option << " / " << c.variable;
    const auto sink = MakePrinterSink(c.option);
    const auto* command = dynamic_cast<const CommandPrinterSink*>(sink.get());
    EXPECT_EQ(command ? command->Command() : std::string(), c.chosen);
    EXPECT_EQ(command == nullptr, dynamic_cast<const FilePrinterSink*>(sink.get()) != nullptr);
  }
  if (before) {
    ::setenv("ODOVANT_PRINTER", saved.c_str(), 1);
  } else {
    ::unsetenv("ODOVANT_PRINTER");
  }
}

}  // namespace
}  // namespace odovant
