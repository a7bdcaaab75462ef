#pragma once

#include "app/session.h"
#include "console/file_error.h"

namespace odovant {

// The recovery steps of the maintenance log. Each gets the failure that
// reached it and returns where control goes next.
Step NewLogRecovery(Session& s, const FileError& error);
Step NoDataRecovery(Session& s, const FileError& error);
Step FileNotFoundRecovery(Session& s, const FileError& error);

}  // namespace odovant
