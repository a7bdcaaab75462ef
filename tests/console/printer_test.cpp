/*
 * Checks the column and wrap rules of Printer against a sink that keeps its lines in memory, then
 * prints through FilePrinterSink to a real path that is in turn a plain file, a directory, a file
 * with a size limit and a FIFO. Text in code page 437 passes from Printer to the sink, which
 * appends it as UTF-8. A failure arrives as a FileError with kPrint, and most tests accept it from
 * either the write or the Flush that follows.
 */
#include "console/printer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>

#include "base/file_error.h"
#include "support/test_support.h"

namespace odovant {
namespace {

// The printer owns its sink, so the captured lines are reached through it. The static_cast in
// Lines holds only because the constructor puts in a CapturePrinterSink.
struct CapturedPrinter {
  CapturedPrinter() : printer(std::make_unique<CapturePrinterSink>()) {}
  const std::vector<std::string>& Lines() {
    return static_cast<CapturePrinterSink&>(printer.Sink()).Lines();
  }
  Printer printer;
};

TEST(Printer, ColumnsAndWrapFollowTheScreenRules) {
  CapturedPrinter p;
  p.printer.Write(std::string(80, '='));
  p.printer.EndLine();  // a full line ends once
  p.printer.Write("Maintenance");
  p.printer.Tab(70);
  p.printer.WriteLine("03-15-1991");
  p.printer.Write(std::string(75, 'x'));
  p.printer.Tab(10);  // past column 10: column 10 of the next line
  p.printer.WriteLine("y");
  p.printer.Write(std::string(82, 'w'));  // runs on to the next line
  p.printer.EndLine();
  p.printer.Blanks(3);
  p.printer.WriteLine("z");
  p.printer.EndLine();
  // "Maintenance" ends in column 11 and the date starts in column 70, so columns 12 to 69 are 58
  // blanks. The 82 w's split into 80 and 2, and the last EndLine, on an empty line, gives an empty
  // one.
  const std::vector<std::string> want = {
      std::string(80, '='),
      "Maintenance" + std::string(58, ' ') + "03-15-1991",
      std::string(75, 'x'),
      std::string(9, ' ') + "y",
      std::string(80, 'w'),
      "ww",
      "   z",
      "",
  };
  EXPECT_EQ(p.Lines(), want);
}

TEST(FilePrinter, AppendsUtf8LinesAndReportsAFailure) {
  testing::TempDir dir;
  {
    Printer printer(std::make_unique<FilePrinterSink>("Odovant.PRN"));
    printer.WriteLine("Citro\x89n \xCD\x01");  // code page 437: e diaeresis, double line, smiley
    printer.Close();
    // A second printer on the same path must add to the file: both lines are expected afterwards.
    Printer again(std::make_unique<FilePrinterSink>("Odovant.PRN"));
    again.WriteLine("second");
    again.Close();
  }
  EXPECT_EQ(testing::ReadLines("Odovant.PRN"), (std::vector<std::string>{"Citroën ═☺", "second"}));

  testing::TempDir blocked;
  // A directory of that name cannot be opened for writing even by root, whom file permissions
  // would not stop.
  std::filesystem::create_directory("Odovant.PRN");
  Printer printer(std::make_unique<FilePrinterSink>("Odovant.PRN"));
  try {
    printer.WriteLine("lost");
    printer.Flush();
    FAIL() << "a printer that cannot take the output must fail";
  } catch (const FileError& error) {
    EXPECT_EQ(error.Op(), FileOp::kPrint);
    EXPECT_EQ(error.File(), "Odovant.PRN");
  }
  EXPECT_NO_THROW(printer.Close()) << "the failed line is not offered again";
}

TEST(FilePrinter, FullDiskKeepsOnlyTheWholeLines) {
  testing::TempDir dir;
  testing::WriteFileBytes("Odovant.PRN", {'e', 'a', 'r', 'l', 'i', 'e', 'r', '\n'});
  // A child whose files may not grow past 20 bytes stands in for a full
  // disk: the second line stops part way.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Growing past the limit raises SIGXFSZ, which would kill the child; when it is ignored the
    // write fails with an error the sink can report.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{20, 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    // Stays 1 if nothing is thrown; 0 means a printer failure and 2 a FileError of another kind.
    int code = 1;
    try {
      Printer printer(std::make_unique<FilePrinterSink>("Odovant.PRN"));
      printer.WriteLine("first line");
      printer.WriteLine("second line, too long for the disk");
      printer.Flush();
    } catch (const FileError& error) {
      code = error.Op() == FileOp::kPrint ? 0 : 2;
    }
    // Leaves without running the exit handlers or flushing the stdio buffers copied from the test
    // process.
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure must be reported as a printer failure";
  EXPECT_EQ(testing::ReadLines("Odovant.PRN"), (std::vector<std::string>{"earlier", "first line"}));
  EXPECT_EQ(std::filesystem::file_size("Odovant.PRN"), 19u) << "no part of a line is left";
}

TEST(FilePrinter, APrintoutCutOffByAKilledRunIsEndedBeforeTheNext) {
  struct CutCase {
    std::string before;
    std::string after;
  };
  // Only a last line without its newline gets one before the new text; the cut text itself is
  // kept. An empty "before" means that no file exists yet.
  const CutCase cases[] = {
      {"", "next\n"},
      {"whole\n", "whole\nnext\n"},
      {"whole\ncut in the mid", "whole\ncut in the mid\nnext\n"},
  };
  for (const CutCase& c : cases) {
    testing::TempDir dir;
    if (!c.before.empty()) {
      testing::WriteFileBytes("Odovant.PRN",
                              std::vector<std::uint8_t>(c.before.begin(), c.before.end()));
    }
    Printer printer(std::make_unique<FilePrinterSink>("Odovant.PRN"));
    printer.WriteLine("next");
    printer.Close();
    const auto bytes = testing::ReadFileBytes("Odovant.PRN");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.after) << c.before;
  }
}

// The printer file is a FIFO, as for a print spooler.
struct PrinterFifo {
  // The members are built before this body runs, so the temporary directory is already in place
  // when the FIFO is made.
  PrinterFifo() { EXPECT_EQ(::mkfifo("Odovant.PRN", 0644), 0); }
  testing::TempDir dir;
};

TEST(FilePrinter, AFifoWithoutAReaderFailsAtOnce) {
  PrinterFifo fifo;
  // Opening a FIFO for writing normally blocks until a reader comes, so the time is measured to
  // show that the sink does not wait for one.
  const auto start = std::chrono::steady_clock::now();
  Printer printer(std::make_unique<FilePrinterSink>("Odovant.PRN"));
  try {
    printer.WriteLine("nobody reads this");
    printer.Flush();
    FAIL() << "a spooler that is not running is a printer failure";
  } catch (const FileError& error) {
    EXPECT_EQ(error.Op(), FileOp::kPrint);
    EXPECT_EQ(error.Reason(), "no program is reading from it");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(FilePrinter, AFifoWhoseReaderStopsOrGoesFailsTheFlush) {
  PrinterFifo fifo;
  // A reader that takes nothing: the pipe fills, and the printout fails
  // after a few seconds instead of waiting for ever.
  int reader = ::open("Odovant.PRN", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Printer printer(std::make_unique<FilePrinterSink>("Odovant.PRN"));
  const std::string line(79, 'x');
  const auto start = std::chrono::steady_clock::now();
  try {
    for (int i = 0; i < 100'000; ++i) printer.WriteLine(line);  // some MB, far past a pipe
    printer.Flush();
    FAIL() << "a printer that takes nothing must fail";
  } catch (const FileError& error) {
    EXPECT_EQ(error.Reason(), "it has taken nothing for 5 seconds");
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  // The message speaks of 5 seconds; the range from 4 to 30 leaves room for timer rounding and a
  // slow machine.
  EXPECT_GE(waited, std::chrono::seconds(4));
  EXPECT_LT(waited, std::chrono::seconds(30));
  printer.Close();

  // The reader goes away while the program prints: a failure, not the end
  // of the program by SIGPIPE.
  Printer again(std::make_unique<FilePrinterSink>("Odovant.PRN"));
  // The pipe is still full, as the reader took nothing. The reader is closed between this line and
  // the Flush, so the flush meets a FIFO that has lost its reader.
  again.WriteLine("first");
  ::close(reader);
  try {
    again.Flush();
    FAIL() << "a FIFO nobody reads any more must fail";
  } catch (const FileError& error) {
    EXPECT_EQ(error.Reason(), "no program is reading from it");
  }
}

}  // namespace
}  // namespace odovant
