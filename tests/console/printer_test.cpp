#include "console/printer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "console/file_error.h"
#include "support/test_support.h"

namespace odovant {
namespace {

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
    Printer again(std::make_unique<FilePrinterSink>("Odovant.PRN"));
    again.WriteLine("second");
    again.Close();
  }
  EXPECT_EQ(testing::ReadLines("Odovant.PRN"),
            (std::vector<std::string>{"Citroën ═☺", "second"}));

  testing::TempDir blocked;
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

}  // namespace
}  // namespace odovant
