#include "data/next_service.h"

#include <cmath>
#include <limits>

namespace odovant {

NextService FindNextService(float latestMileage, float serviceInterval) {
  if (serviceInterval == 0) return {std::nullopt, NextServiceOutcome::kNoInterval};
  if (std::isnan(serviceInterval)) return {std::nullopt, NextServiceOutcome::kNotANumber};
  if (serviceInterval < 0) return {std::nullopt, NextServiceOutcome::kNegativeInterval};
  // The first multiple of the interval above the latest mileage, formed by
  // repeated addition. When an addition no longer changes the sum (an
  // interval tiny against the mileage), the multiple is worked out directly
  // instead. An addition stops changing the sum at the latest once the sum
  // is 2^25 intervals, which takes fewer than 1.5 * 2^25 additions, so the
  // limit below is only a guard and never cuts the additions short.
  constexpr long long kMostAdditions = 1LL << 26;
  float nextDue = serviceInterval;
  for (long long additions = 0; latestMileage >= nextDue; ++additions) {
    const float raised = nextDue + serviceInterval;
    if (raised == nextDue || additions >= kMostAdditions) {
      if (std::isinf(nextDue)) return {nextDue, NextServiceOutcome::kNotANumber};
      const double multiples =
          std::floor(static_cast<double>(latestMileage) / serviceInterval) + 1.0;
      float direct = static_cast<float>(multiples * serviceInterval);
      if (!(direct > latestMileage) || !std::isfinite(direct)) {
        direct = std::nextafter(latestMileage, std::numeric_limits<float>::infinity());
      }
      return {direct, NextServiceOutcome::kIntervalTooSmall};
    }
    nextDue = raised;
  }
  if (std::isinf(nextDue)) return {nextDue, NextServiceOutcome::kNotANumber};
  return {nextDue, NextServiceOutcome::kFound};
}

std::optional<float> NextServiceDue(float latestMileage, float serviceInterval) {
  return FindNextService(latestMileage, serviceInterval).mileage;
}

}  // namespace odovant
