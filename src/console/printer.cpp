#include "console/printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/cp437.h"
#include "base/file_error.h"
#include "base/file_name.h"
#include "console/cell.h"

namespace odovant {

FilePrinterSink::FilePrinterSink(std::string name) : name_(std::move(name)) {}

FilePrinterSink::~FilePrinterSink() {
  try {
    Close();
  } catch (const FileError&) {
    // Nothing more can be done with the printer at this point.
  }
}

void FilePrinterSink::Line(std::string_view cp437) {
  if (fd_ < 0) {
    const std::string path = ResolveFileName(name_);
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) throw FileError(name_, FileOp::kPrint, errno);
  }
  AppendCp437AsUtf8(cp437, buffer_);
  buffer_.push_back('\n');
  if (buffer_.size() >= 64 * 1024) Flush();
}

void FilePrinterSink::Flush() {
  if (buffer_.empty()) return;
  // Where this output starts, so that a line cut off part way (a full disk)
  // can be taken back: the file keeps only whole lines.
  const off_t start = ::lseek(fd_, 0, SEEK_END);
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      if (start >= 0 && done > 0) {
        const std::size_t lastEnd = buffer_.rfind('\n', done - 1);
        const std::size_t whole = lastEnd == std::string::npos ? 0 : lastEnd + 1;
        if (whole < done && ::ftruncate(fd_, start + static_cast<off_t>(whole)) != 0) {
          // Nothing more can be done; the failure below is still reported.
        }
      }
      buffer_.clear();
      throw FileError(name_, FileOp::kPrint, error);
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void FilePrinterSink::Close() {
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (...) {
    ::close(fd_);
    fd_ = -1;
    throw;
  }
  ::close(fd_);
  fd_ = -1;
}

Printer::Printer(std::unique_ptr<PrinterSink> sink) : sink_(std::move(sink)) {}

void Printer::Write(std::string_view cp437) {
  // Character by character as on the screen, a line's worth at a time.
  while (!cp437.empty()) {
    if (wrapPending_) EndLine();
    const std::size_t room = static_cast<std::size_t>(kScreenCols) - line_.size();
    const std::size_t part = std::min(room, cp437.size());
    line_.append(cp437.substr(0, part));
    cp437.remove_prefix(part);
    if (line_.size() == static_cast<std::size_t>(kScreenCols)) wrapPending_ = true;
  }
}

void Printer::WriteLine(std::string_view cp437) {
  Write(cp437);
  EndLine();
}

void Printer::EndLine() {
  // The line leaves the printer's buffer before it is delivered: a printer
  // that fails loses the line instead of offering it again with whatever is
  // printed next (or at every later close).
  delivered_.swap(line_);
  line_.clear();
  wrapPending_ = false;
  sink_->Line(delivered_);
}

void Printer::Tab(int col) {
  const int here = wrapPending_ ? kScreenCols + 1 : static_cast<int>(line_.size()) + 1;
  if (here < col) {
    Blanks(col - here);
  } else if (here > col) {
    EndLine();
    Blanks(col - 1);
  }
}

void Printer::Blanks(int count) {
  while (count > 0) {
    if (wrapPending_) EndLine();
    const int room = kScreenCols - static_cast<int>(line_.size());
    const int part = std::min(room, count);
    line_.append(static_cast<std::size_t>(part), ' ');
    count -= part;
    if (line_.size() == static_cast<std::size_t>(kScreenCols)) wrapPending_ = true;
  }
}

void Printer::Flush() {
  sink_->Flush();
}

void Printer::EndJob() {
  if (!line_.empty()) EndLine();
  sink_->EndJob();
}

void Printer::Close() {
  if (!line_.empty()) EndLine();
  sink_->Close();
}

}  // namespace odovant
