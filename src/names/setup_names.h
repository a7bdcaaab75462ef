#pragma once

#include "ui/session.h"

namespace odovant {

// The "SYSTEM SETUP" screen on which the five vehicles are named.
Step SetupNames(Session& s);

}  // namespace odovant
