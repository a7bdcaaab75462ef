#pragma once

#include "app/session.h"

namespace odovant {

// The vehicle sheet: drawn from disk under its header.
Step ShowSheet(Session& s);
// The action prompt under the sheet: print, edit or return.
Step RunSheetPrompt(Session& s);
// The editing pass over all 24 items, then the save.
Step EditSheet(Session& s);
// The printed sheet.
Step PrintSheet(Session& s);

}  // namespace odovant
