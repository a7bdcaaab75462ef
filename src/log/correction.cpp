#include "log/correction.h"

namespace odovant {

// Not built yet: back to the main menu.
Step RunCorrection(Session&) { return Step::kReturnPoint; }

}  // namespace odovant
