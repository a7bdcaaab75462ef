#include "log/entry_form.h"

namespace odovant {

// Not built yet: back to the main menu.
Step RunEntryForm(Session&) { return Step::kReturnPoint; }

// Not built yet: back to the main menu.
Step RunEntryFormNext(Session&) { return Step::kReturnPoint; }

}  // namespace odovant
