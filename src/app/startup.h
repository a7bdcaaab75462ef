#pragma once

#include "ui/session.h"

namespace odovant {

// Start-up: loads the colour set from the settings file or asks whether the
// screen is a colour one, then goes on to the title screen.
Step RunStartUp(Session& s);

}  // namespace odovant
