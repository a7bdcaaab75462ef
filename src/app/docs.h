#pragma once

#include "app/session.h"

namespace odovant {

// The seven documentation pages, paged with ENTER.
Step ShowDocs(Session& s);

}  // namespace odovant
