#pragma once

#include "ui/session.h"

namespace odovant {

// The cumulative cost-per-mile table on the screen.
Step RunCostAnalysis(Session& s);
// The same table on the printer.
Step PrintCostAnalysis(Session& s);
// "Figure current cost/mile (y/N)?" and the current cost per mile.
Step RunCurrentCost(Session& s);

}  // namespace odovant
