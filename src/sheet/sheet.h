#pragma once

#include <cstddef>

#include "ui/session.h"

namespace odovant {

// The vehicle sheet: drawn from disk under its header.
Step ShowSheet(Session& s);
// The action prompt under the sheet: print, edit or return.
Step RunSheetPrompt(Session& s);
// The editing pass over all 24 items, then the save.
Step EditSheet(Session& s);
// The printed sheet.
Step PrintSheet(Session& s);

// The editor's field bar of item `index` (0 for the first of the 24), in the
// current colours: item 1 always draws one, the others only on a monochrome
// screen. Returns whether a bar was drawn.
bool DrawEditBar(Session& s, std::size_t index);

}  // namespace odovant
