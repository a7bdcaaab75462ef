#pragma once

#include <algorithm>
#include <array>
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
// open or write raises FileError with FileOp::kPrint. The file keeps whole
// lines: a line cut off by a full disk is taken back, and one left cut off
// by a run that was killed is ended before the next printout starts. The
// file may also be a FIFO read by a spooler, or a device: one that nobody
// reads, or that takes nothing for a few seconds, is a printer failure, not
// a wait without end.
class FilePrinterSink : public PrinterSink {
 public:
  explicit FilePrinterSink(std::string name);
  ~FilePrinterSink() override;
  void Line(std::string_view cp437) override;
  void Flush() override;
  void Close() override;

 private:
  void Open();
  void WriteOut();

  std::string name_;
  int fd_ = -1;
  // A regular file, as opposed to a FIFO or a device.
  bool regular_ = true;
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

  // The common case of each (the text fits the rest of the line, nothing
  // pending) is done here, inline; the rest by the rules of the screen.
  void Write(std::string_view cp437) {
    if (!wrapPending_ && cp437.size() < kColumns - size_) {
      cp437.copy(line_.data() + size_, cp437.size());
      size_ += cp437.size();
      return;
    }
    WriteAcross(cp437);
  }
  void WriteLine(std::string_view cp437) {
    Write(cp437);
    EndLine();
  }
  void EndLine() {
    // The line leaves the printer's buffer before it is delivered: a
    // printer that fails loses the line instead of offering it again with
    // whatever is printed next (or at every later close).
    const std::size_t size = size_;
    size_ = 0;
    wrapPending_ = false;
    sink_->Line(std::string_view(line_.data(), size));
  }
  void Tab(int col) {
    const auto to = static_cast<std::size_t>(col - 1);
    if (!wrapPending_ && col >= 1 && to > size_ && to < kColumns) {
      std::fill(line_.data() + size_, line_.data() + to, ' ');
      size_ = to;
      return;
    }
    TabAcross(col);
  }
  void Blanks(int count);
  // Makes every finished line reach the sink's destination.
  void Flush();
  // Ends one hard copy: its last line is out and it goes as one job.
  void EndJob();
  // Flushes and closes the destination; the next line opens it again.
  void Close();

  PrinterSink& Sink() { return *sink_; }

 private:
  static constexpr std::size_t kColumns = 80;
  void WriteAcross(std::string_view cp437);
  void TabAcross(int col);

  std::unique_ptr<PrinterSink> sink_;
  // The line being written: its first size_ characters.
  std::array<char, kColumns> line_{};
  std::size_t size_ = 0;
  bool wrapPending_ = false;
};

}  // namespace odovant
