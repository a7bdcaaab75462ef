#pragma once

#include <iosfwd>

namespace odovant {

// The five vehicles as a table on out: number, name, record count and the
// mileage of the latest record. Creates no file.
int RunList(std::ostream& out);

}  // namespace odovant
