#pragma once

#include <string>

namespace odovant {

// Today's local date as MM-DD-YYYY, as the screens and the printed reports
// show it.
std::string LocalDate();

}  // namespace odovant
