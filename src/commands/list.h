#pragma once

#include <iosfwd>
#include <string_view>

namespace odovant {

// The five vehicles as a table on out: number, name, record count and the
// mileage of the latest record. Creates no file. A vehicle whose files
// cannot be read keeps its number alone in the table, and why goes to err
// after the prefix; the status is then 1.
int RunList(std::ostream& out, std::ostream& err, std::string_view prefix);

}  // namespace odovant
