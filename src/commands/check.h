#pragma once

#include <iosfwd>
#include <optional>
#include <string_view>
#include <vector>

namespace odovant {

// Runs the plausibility rules over the stored logs of the vehicles given
// (every vehicle with a log when none is), like a linter: each finding on
// out as "Car1File.001:RECORD 12: Mileage: what", nothing when all is well.
// Reads beside other runs and creates no file. Returns 0 when nothing is
// found, 1 when something is, or a log cannot be read (told on err after
// the prefix).
int RunCheck(const std::vector<int>& slots, std::optional<float> maxGap, std::ostream& out,
             std::ostream& err, std::string_view prefix);

}  // namespace odovant
