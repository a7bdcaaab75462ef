#pragma once

#include <optional>

namespace odovant {

// The mileage at which the next service falls due: the first multiple of the
// interval, counted from mileage 0, above the latest mileage. Nothing when
// the interval is not positive (a sheet never filled in has 0), since no
// multiple of it ever passes the latest mileage. The history viewer's
// reminder and the report both show this figure.
std::optional<float> NextServiceDue(float latestMileage, float serviceInterval);

}  // namespace odovant
