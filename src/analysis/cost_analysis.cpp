#include "analysis/cost_analysis.h"

namespace odovant {

// Not built yet: back to the main menu.
Step RunCostAnalysis(Session&) { return Step::kReturnPoint; }

// Not built yet: back to the main menu.
Step PrintCostAnalysis(Session&) { return Step::kReturnPoint; }

// Not built yet: back to the main menu.
Step RunCurrentCost(Session&) { return Step::kReturnPoint; }

}  // namespace odovant
