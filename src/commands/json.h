#pragma once

#include <string>
#include <string_view>

namespace odovant {

// A JSON string: the UTF-8 text in quotes, with quotes, backslashes and
// control characters escaped.
void AppendJsonString(std::string_view utf8, std::string& out);

}  // namespace odovant
