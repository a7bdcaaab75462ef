#pragma once

#include "base/file_error.h"
#include "ui/session.h"

namespace odovant {

// The recovery steps of the maintenance log. Each gets the failure that
// reached it and returns where control goes next.
Step NewLogRecovery(Session& s, const FileError& error);
Step NoDataRecovery(Session& s, const FileError& error);
Step FileNotFoundRecovery(Session& s, const FileError& error);

// The failing write of a corrected record: the same failure, plus the number
// of the record that was not saved, so the notice can say so.
class RecordNotSavedError : public FileError {
 public:
  RecordNotSavedError(const FileError& cause, long long recordNumber)
      : FileError(cause), recordNumber_(recordNumber) {}
  long long RecordNumber() const { return recordNumber_; }

 private:
  long long recordNumber_;
};

}  // namespace odovant
