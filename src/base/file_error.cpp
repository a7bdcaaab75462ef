/*
 * Builds the message of a FileError from operation, file name and reason, as in: cannot read "X":
 * reason.
 */
#include "base/file_error.h"

#include <cstring>

namespace odovant {
namespace {

std::string Describe(const std::string& file, FileOp op, const std::string& reason) {
  return std::string(FileOpName(op)) + " \"" + file + "\": " + reason;
}

}  // namespace

FileError::FileError(std::string file, FileOp op, int errorNumber)
    : FileError(std::move(file), op, std::string(std::strerror(errorNumber))) {
  // Set in the body because a delegating constructor can initialise no members itself.
  errorNumber_ = errorNumber;
}

// The base class is initialised first, so Describe reads both strings before they are moved from.
FileError::FileError(std::string file, FileOp op, std::string reason)
    : std::runtime_error(Describe(file, op, reason)),
      file_(std::move(file)),
      op_(op),
      reason_(std::move(reason)) {}

std::string_view FileOpName(FileOp op) {
  switch (op) {
    case FileOp::kOpen:
      return "cannot open";
    case FileOp::kRead:
      return "cannot read";
    case FileOp::kReadRecordZero:
      return "no record 0 in";
    case FileOp::kWrite:
      return "cannot write";
    case FileOp::kDelete:
      return "cannot delete";
    case FileOp::kPrint:
      return "cannot print to";
  }
  // Reached only by a value outside the enumerators.
  return "cannot use";
}

}  // namespace odovant
