#pragma once

#include <string_view>

#include "console/eight_bit.h"

namespace odovant {

// The character set a codeset name (as nl_langinfo(CODESET) gives it, or the
// part of a locale name after the dot) stands for: UTF-8, the two Latin sets
// the program has tables of, ASCII (the C and POSIX locales' set), and
// kOther for every other.
Charset CharsetNamed(std::string_view codeset);

// Takes the character type from the environment (LC_CTYPE alone: the number
// format stays the C one, so typed numbers keep their point) and says which
// character set the terminal uses. The C and POSIX locales are ASCII. A
// locale the system does not have is judged by its name.
Charset SetUpTerminalCharset();

}  // namespace odovant
