#pragma once

#include "ui/session.h"

namespace odovant {

// The main menu's return point: resets the screen, closes every file, opens
// the names file, draws the menu and dispatches on the answer.
Step RunReturnPoint(Session& s);
// "7": the farewell line, then the end of the program.
Step RunFarewell(Session& s);

}  // namespace odovant
