#include "log/recovery.h"

#include "app/notice.h"

namespace odovant {

// Not built yet: every failure is reported and leads back to the main menu.
Step NewLogRecovery(Session& s, const FileError& error) {
  ShowFailureNotice(s, error);
  return Step::kReturnPoint;
}

Step NoDataRecovery(Session& s, const FileError& error) {
  ShowFailureNotice(s, error);
  return Step::kReturnPoint;
}

Step FileNotFoundRecovery(Session& s, const FileError& error) {
  ShowFailureNotice(s, error);
  return Step::kReturnPoint;
}

}  // namespace odovant
