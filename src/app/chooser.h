#pragma once

#include <string>

#include "ui/session.h"

namespace odovant {

// Lists the five vehicles over the menu, reads a vehicle number, opens the
// vehicle's files and hands over by MenuChoice.
Step RunChooser(Session& s);

// The numeric value of an answer: its leading number, blanks ignored, 0 when
// it has none ("2", " 2", "2.0" and "2abc" all give 2; "2E1" gives 20).
float LeadingNumber(const std::string& text);

}  // namespace odovant
