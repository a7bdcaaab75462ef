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

// The one convention for failures below FileError, in base/ and data/: an
// operation that can fail returns an Errno, the errno value of its failure
// or 0 when it worked, and hands what it produces back through its
// out-parameters; the global errno is never its answer. The caller that
// knows the file's name and what was being done turns a failure into a
// FileError. Operations that know both themselves (an opening, a lock)
// raise FileError directly.
struct [[nodiscard]] Errno {
  int value = 0;
  // True when the operation failed.
  explicit operator bool() const { return value != 0; }
};

}  // namespace odovant
