#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

#include "base/file_error.h"
#include "console/printer.h"

namespace odovant {

// A printer command that failed. Reason() says why in words the screens can
// show as they are ("the printer command exited with status 3: lp: The
// printer or class does not exist.").
class PrinterCommandError : public FileError {
 public:
  PrinterCommandError(std::string command, std::string reason)
      : FileError(std::move(command), FileOp::kPrint, std::move(reason)) {}
};

// Sends each hard copy as one print job to a shell command (`lp -d office`):
// the command is started at the job's first line, through `/bin/sh -c`, and
// gets the printed lines on its standard input, in exactly the bytes the
// printer file would hold (UTF-8, LF endings). The job ends at EndJob (or
// Close), when its input is closed and the command must finish with status
// 0. The command's output and errors are captured, never shown; their first
// line serves as the reason when it fails.
//
// It never hangs the program: a write the command takes nothing of for the
// write timeout, or a command still running the finish timeout after its
// input ended, is a failure, and the command (its whole process group) is
// ended. Every failure raises PrinterCommandError, after which the job is
// over and the next line starts a new one.
class CommandPrinterSink : public PrinterSink {
 public:
  struct Timeouts {
    std::chrono::milliseconds write{10000};
    std::chrono::milliseconds finish{10000};
  };

  explicit CommandPrinterSink(std::string command);
  CommandPrinterSink(std::string command, Timeouts timeouts);
  ~CommandPrinterSink() override;
  CommandPrinterSink(const CommandPrinterSink&) = delete;
  CommandPrinterSink& operator=(const CommandPrinterSink&) = delete;

  void Line(std::string_view cp437) override;
  void Flush() override;
  void EndJob() override;
  void Close() override;

  const std::string& Command() const { return command_; }

 private:
  void Start();
  void WriteOut();
  bool DrainOutput(int timeoutMs);
  void Finish();
  [[noreturn]] void Fail(const std::string& reason);
  std::string ExitReason(int status) const;
  std::string FirstOutputLine() const;
  void EndCommand();
  void CloseFds();

  std::string command_;
  Timeouts timeouts_;
  std::string buffer_;
  pid_t pid_ = -1;
  int input_ = -1;   // the command's standard input, written here
  int output_ = -1;  // its standard output, read here
  int errors_ = -1;  // its standard error, read here
  std::string outputText_;
  std::string errorText_;
  bool reaped_ = false;
  int status_ = 0;
};

}  // namespace odovant
