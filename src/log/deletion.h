#pragma once

#include "ui/session.h"

namespace odovant {

// Deletion of a vehicle's log and sheet after a confirmation.
Step RunDeletion(Session& s);

}  // namespace odovant
