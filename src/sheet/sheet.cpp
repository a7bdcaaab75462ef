#include "sheet/sheet.h"

namespace odovant {

// Not built yet: back to the main menu.
Step ShowSheet(Session&) { return Step::kReturnPoint; }

// Not built yet: back to the main menu.
Step RunSheetPrompt(Session&) { return Step::kReturnPoint; }

// Not built yet: back to the main menu.
Step EditSheet(Session&) { return Step::kReturnPoint; }

// Not built yet: back to the main menu.
Step PrintSheet(Session&) { return Step::kReturnPoint; }

}  // namespace odovant
