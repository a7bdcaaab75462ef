#pragma once

#include <signal.h>

#include <string>
#include <string_view>

#include "commands/output.h"

namespace odovant {

// An output to a file descriptor the command does not own (standard output,
// a pager's pipe), written in large pieces.
class DescriptorOutput final : public Output {
 public:
  DescriptorOutput(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

 private:
  void Emit(std::string_view bytes) override { WriteAll(fd_, bytes, name_); }
  int fd_;
  std::string name_;
};

// The pager the user asked for, as git chooses it: $PAGER, or `less -FRX`
// when it is not set. An empty PAGER, or "cat", is no pager (empty).
std::string ChosenPager();

// A pager reading what the command writes: the command (run by /bin/sh)
// gets the read end of a pipe as its standard input and keeps the
// terminal. While it runs, a closed pipe (the user quit the pager) is an
// error of the write (EPIPE, raised as BrokenPipe), not a signal that ends
// the program.
class Pager {
 public:
  // Starts `command`. A pipe or a process that cannot be made raises
  // FileError; a command that does not run ends as soon as it starts, and
  // the first write then raises BrokenPipe.
  explicit Pager(const std::string& command);
  Pager(const Pager&) = delete;
  Pager& operator=(const Pager&) = delete;
  ~Pager();

  int Fd() const { return fd_; }
  // Closes the pipe and waits for the pager to end (the user reads to the
  // end, or quits).
  void Finish();

 private:
  int fd_ = -1;
  int pid_ = -1;
  bool restorePipeSignal_ = false;
  struct sigaction oldPipeAction_ {};
};

// Whether the file descriptor is a terminal, and its width in columns (0
// when it is not a terminal or does not say).
bool IsTerminal(int fd);
int TerminalColumns(int fd);

}  // namespace odovant
