#pragma once

#include "ui/session.h"

namespace odovant {

// Correction of one stored record, by number or after a review.
Step RunCorrection(Session& s);

}  // namespace odovant
