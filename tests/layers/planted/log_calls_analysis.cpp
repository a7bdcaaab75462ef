// A planted fault for layers.link_refuses_screen_calling_screen: a log screen
// calling the analysis screen directly instead of naming the next Step.
#include "ui/session.h"

namespace odovant {

Step RunCostAnalysis(Session& s);

Step PlantedHistoryEnd(Session& s) {
  return RunCostAnalysis(s);
}

}  // namespace odovant
