#include "log/history.h"

namespace odovant {

// Not built yet: back to the main menu.
Step RunHistory(Session&) { return Step::kReturnPoint; }

// Not built yet: back to the main menu.
Step RunCostQuestion(Session&) { return Step::kReturnPoint; }

// Not built yet: back to the main menu.
Step PrintHistory(Session&) { return Step::kReturnPoint; }

}  // namespace odovant
