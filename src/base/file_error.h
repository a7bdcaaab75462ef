#pragma once

#include <stdexcept>
#include <string>

namespace odovant {

// What was being done when a file or printer operation failed.
enum class FileOp {
  kOpen,
  kRead,
  kReadRecordZero,  // record 0 does not exist: how an empty log is detected
  kWrite,
  kDelete,
  kPrint,
};

// The one error raised by every failing file or printer operation. It carries
// the file name, the operation and the system's reason, so that whichever
// recovery step is in force can report it.
class FileError : public std::runtime_error {
 public:
  FileError(std::string file, FileOp op, int errorNumber);
  FileError(std::string file, FileOp op, std::string reason);

  const std::string& File() const { return file_; }
  FileOp Op() const { return op_; }
  const std::string& Reason() const { return reason_; }
  // errno of the failure, 0 when it was not a system error.
  int ErrorNumber() const { return errorNumber_; }

 private:
  std::string file_;
  FileOp op_;
  std::string reason_;
  int errorNumber_ = 0;
};

std::string_view FileOpName(FileOp op);

}  // namespace odovant
