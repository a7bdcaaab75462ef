#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace odovant {

// Where printed lines go. Lines arrive as code page 437 text without line
// ends; a sink may hold them until Flush.
class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  virtual void Line(std::string_view cp437) = 0;
  virtual void Flush() = 0;
  // The end of one hard copy. A destination that takes whole print jobs
  // ends the job here; the others take no notice (their lines reach them
  // at the flushes as ever).
  virtual void EndJob() {}
  virtual void Close() = 0;
};

// Appends lines in UTF-8 with LF endings to a text file ("Odovant.PRN" in the
// current directory). The file is opened at the first line; a failure to
// open or write raises FileError with FileOp::kPrint.
class FilePrinterSink : public PrinterSink {
 public:
  explicit FilePrinterSink(std::string name);
  ~FilePrinterSink() override;
  void Line(std::string_view cp437) override;
  void Flush() override;
  void Close() override;

 private:
  std::string name_;
  int fd_ = -1;
  std::string buffer_;
};

// Keeps printed lines in memory, for tests.
class CapturePrinterSink : public PrinterSink {
 public:
  void Line(std::string_view cp437) override { lines_.emplace_back(cp437); }
  void Flush() override {}
  void Close() override {}
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// The line printer: 80 columns, written with the same write, end-of-line, tab
// and blank rules as the screen, without colours or control codes.
class Printer {
 public:
  explicit Printer(std::unique_ptr<PrinterSink> sink);

  void Write(std::string_view cp437);
  void WriteLine(std::string_view cp437);
  void EndLine();
  void Tab(int col);
  void Blanks(int count);
  // Makes every finished line reach the sink's destination.
  void Flush();
  // Ends one hard copy: its last line is out and it goes as one job.
  void EndJob();
  // Flushes and closes the destination; the next line opens it again.
  void Close();

  PrinterSink& Sink() { return *sink_; }

 private:
  std::unique_ptr<PrinterSink> sink_;
  std::string line_;
  // The line being handed to the sink; kept so that its room is used again.
  std::string delivered_;
  bool wrapPending_ = false;
};

}  // namespace odovant
