#pragma once

#include <string>

namespace odovant {

// The file in the current directory that a name denotes, matched without
// regard to case: an exact match wins, then the first entry that differs
// only by case. With no match the name is returned as given, so a file
// created from it carries the caller's spelling.
std::string ResolveFileName(const std::string& name);

}  // namespace odovant
