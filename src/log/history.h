#pragma once

#include "ui/session.h"

namespace odovant {

// The history viewer: every record newest first, five to a page, then the
// next-service reminder and the print and cost analysis questions.
Step RunHistory(Session& s);
// The viewer's second entry, after the printed history.
Step RunCostQuestion(Session& s);
// The printed history, oldest first.
Step PrintHistory(Session& s);

}  // namespace odovant
