#include "log/deletion.h"

namespace odovant {

// Not built yet: back to the main menu.
Step RunDeletion(Session&) { return Step::kReturnPoint; }

}  // namespace odovant
