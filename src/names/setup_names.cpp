#include "names/setup_names.h"

namespace odovant {

// Not built yet: back to the main menu.
Step SetupNames(Session&) { return Step::kReturnPoint; }

}  // namespace odovant
