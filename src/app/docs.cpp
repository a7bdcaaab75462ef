#include "app/docs.h"

namespace odovant {

// Not built yet: back to the main menu.
Step ShowDocs(Session&) { return Step::kReturnPoint; }

}  // namespace odovant
