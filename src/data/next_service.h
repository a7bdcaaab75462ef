#pragma once

#include <optional>

namespace odovant {

// What became of the next-service figure.
enum class NextServiceOutcome {
  kFound,             // the first multiple above the latest mileage
  kNoInterval,        // an interval of 0 (a sheet never filled in)
  kNegativeInterval,  // no multiple of it ever passes the latest mileage
  kNotANumber,        // the stored interval is not a finite number
  // Adding the interval stops changing a single-precision sum before the
  // sum passes the latest mileage: repeated addition would never end. The
  // mileage is then the multiple worked out directly, which the history
  // viewer shows; the command line says it cannot be computed.
  kIntervalTooSmall,
};

struct NextService {
  std::optional<float> mileage;
  NextServiceOutcome outcome = NextServiceOutcome::kFound;
};

// The mileage at which the next service falls due, and why there is none
// when there is none. The one computation of the figure: NextServiceDue
// below and `odovant due` both come here.
NextService FindNextService(float latestMileage, float serviceInterval);

// The mileage at which the next service falls due: the first multiple of the
// interval, counted from mileage 0, above the latest mileage. Nothing when
// the interval is not positive (a sheet never filled in has 0), since no
// multiple of it ever passes the latest mileage. The history viewer's
// reminder and the report both show this figure.
std::optional<float> NextServiceDue(float latestMileage, float serviceInterval);

}  // namespace odovant
