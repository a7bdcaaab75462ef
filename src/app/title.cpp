#include "app/title.h"

namespace odovant {

// Not built yet: back to the main menu.
Step ShowTitle(Session&) { return Step::kReturnPoint; }

}  // namespace odovant
