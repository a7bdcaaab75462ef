#pragma once

#include "ui/session.h"

namespace odovant {

// The seven documentation pages, paged with ENTER.
Step ShowDocs(Session& s);

}  // namespace odovant
