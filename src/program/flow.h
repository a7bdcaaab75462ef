#pragma once

#include "base/file_error.h"
#include "ui/session.h"

namespace odovant {

// Runs the program from start-up to its end on the given console and
// returns the exit status.
int RunOdovant(Console& con);

// Runs one step and returns the next (exposed for tests).
Step RunStep(Session& s, Step step);

// Hands a failure to the recovery step in force; returns where to go next.
Step Recover(Session& s, const FileError& error);

}  // namespace odovant
