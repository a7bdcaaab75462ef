#pragma once

#include "ui/session.h"

namespace odovant {

// The opening screen, shown once per run; waits for ENTER.
Step ShowTitle(Session& s);

}  // namespace odovant
