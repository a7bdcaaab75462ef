#include "console/command_printer.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace odovant {
namespace {

using namespace testing;
using std::chrono::milliseconds;

// Printed lines with glyphs outside ASCII, an empty line and a full one.
std::vector<std::string> SampleLines() {
  return {std::string(80, static_cast<char>(205)), "Maintenance/repair history for Caf\x82", "",
          std::string("miles:  12,000") + std::string(66, ' ')};
}

std::string FileText(const std::string& name) {
  const auto bytes = ReadFileBytes(name);
  return std::string(bytes.begin(), bytes.end());
}

// What the printer file receives for the same lines.
std::string PrinterFileBytes(const std::vector<std::string>& lines) {
  {
    FilePrinterSink file("expected.prn");
    for (const std::string& line : lines) file.Line(line);
    file.Close();
  }
  const std::string text = FileText("expected.prn");
  std::filesystem::remove("expected.prn");
  return text;
}

std::string FailureOf(CommandPrinterSink& sink, const std::vector<std::string>& lines) {
  try {
    for (const std::string& line : lines) sink.Line(line);
    sink.EndJob();
  } catch (const PrinterCommandError& error) {
    EXPECT_EQ(error.Op(), FileOp::kPrint);
    return error.Reason();
  }
  return "(no failure)";
}

constexpr CommandPrinterSink::Timeouts kShort{milliseconds(300), milliseconds(300)};

TEST(CommandPrinter, EachJobGetsExactlyThePrinterFileBytes) {
  TempDir dir;
  const std::vector<std::string> first = SampleLines();
  const std::vector<std::string> second = {"ODOVANT 2.1 hardcopy", "\x01\x1f\x7f\xff"};
  CommandPrinterSink sink("{ cat; echo '--end of job--'; } >> jobs.txt");
  // A flush inside a job (a page pause) keeps it one job.
  sink.Line(first[0]);
  sink.Line(first[1]);
  sink.Flush();
  sink.Line(first[2]);
  sink.Line(first[3]);
  sink.EndJob();
  for (const std::string& line : second) sink.Line(line);
  sink.EndJob();
  // Nothing printed since: no job.
  sink.EndJob();
  sink.Close();
  EXPECT_EQ(FileText("jobs.txt"), PrinterFileBytes(first) + "--end of job--\n" +
                                      PrinterFileBytes(second) + "--end of job--\n");
}

TEST(CommandPrinter, OutputOfTheCommandIsTakenInWithoutBlockingIt) {
  TempDir dir;
  // Far more output than a pipe holds, before and after reading its input.
  CommandPrinterSink sink("head -c 300000 /dev/zero; cat > job.txt; head -c 300000 /dev/zero >&2",
                          kShort);
  std::vector<std::string> lines(3000, std::string(79, 'x'));
  for (const std::string& line : lines) sink.Line(line);
  EXPECT_NO_THROW(sink.EndJob());
  EXPECT_EQ(FileText("job.txt"), PrinterFileBytes(lines));
}

TEST(CommandPrinter, FailuresSayWhy) {
  TempDir dir;
  const std::vector<std::string> few = SampleLines();
  // More than the pipe and the sink's buffer hold together.
  const std::vector<std::string> many(3000, std::string(79, 'x'));
  struct Case {
    std::string command;
    const std::vector<std::string>& lines;
    std::string reason;
  };
  const Case cases[] = {
      {"cat >/dev/null; echo 'lp: The printer or class does not exist.' >&2; exit 3", few,
       "the printer command exited with status 3: lp: The printer or class does not exist."},
      {"echo 'lpr: unknown queue'; exit 1", many,  // fails before reading, output only
       "the printer command exited with status 1: lpr: unknown queue"},
      // A path, so that the shell's message does not depend on PATH (a
      // directory of it the user may not enter makes it "Permission denied").
      {"/nonexistent/no-such-printer-command", few,
       "the printer command exited with status 127: sh: 1: /nonexistent/no-such-printer-command: "
       "not found"},
      {"kill -KILL $$", few, "the printer command was ended by signal 9 (Killed)"},
      {"exec 0<&-; sleep 0.1", few, "the printer command stopped reading the printed lines"},
      {"exec 0<&-; echo 'out of paper' >&2; sleep 0.1", many,
       "the printer command stopped reading the printed lines: out of paper"},
      {"sleep 30", many,
       "the printer command took none of the printed lines for 300 milliseconds and was ended"},
      {"cat >/dev/null; sleep 30", few,
       "the printer command was still running 300 milliseconds after the last printed line and "
       "was ended"},
  };
  for (const Case& c : cases) {
    CommandPrinterSink sink(c.command, kShort);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FailureOf(sink, c.lines), c.reason) << c.command;
    // Ended, not waited for: well before the sleeps would end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.command;
  }
}

TEST(CommandPrinter, EndingACommandEndsWhatItStarted) {
  TempDir dir;
  CommandPrinterSink sink("cat >/dev/null; sleep 30 & echo $! > sleeper.pid; wait", kShort);
  EXPECT_NE(FailureOf(sink, SampleLines()), "(no failure)");
  const pid_t sleeper = std::stoi(FileText("sleeper.pid"));
  // Ended and reaped by whoever inherited it.
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = ::kill(sleeper, 0) != 0;
    if (!gone) std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_TRUE(gone);
}

TEST(CommandPrinter, AfterAFailureTheNextHardCopyIsANewJob) {
  TempDir dir;
  CommandPrinterSink sink("test -f failed-once || { touch failed-once; exit 3; }; cat > job.txt",
                          kShort);
  EXPECT_EQ(FailureOf(sink, SampleLines()), "the printer command exited with status 3");
  const std::vector<std::string> second = {"second copy"};
  EXPECT_EQ(FailureOf(sink, second), "(no failure)");
  EXPECT_EQ(FileText("job.txt"), "second copy\n");
}

}  // namespace
}  // namespace odovant
