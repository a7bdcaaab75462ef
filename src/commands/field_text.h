#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "data/encoding.h"

namespace odovant {

// A stored text as it leaves the program: code page 437 to UTF-8, less the
// blanks that pad it on the side its writer pads (trailing blanks for a
// left-justified field, leading blanks for a right-justified one). A zero
// byte, which only a never-written place holds, goes out as the blank the
// screens show for it, and counts as padding where it stands at that side.
void AppendFieldText(std::string_view stored, Justify justify, std::string& out);
std::string FieldText(std::string_view stored, Justify justify);

// The stored name of a vehicle as the commands show it: UTF-8, less the
// trailing blanks.
std::string DisplayName(std::string_view storedName);

// A text coming in for a field of the given width: UTF-8 to code page 437,
// its blanks on the padding side dropped (they would only be padding).
struct IncomingText {
  std::string cp437;
  std::optional<Cp437Failure> failure;  // no code page 437 form (offset in the text as given)
  bool tooLong = false;                 // longer than the field
};
IncomingText ReadFieldText(std::string_view utf8, std::size_t width, Justify justify);
// The same into `into`, whose room is used again.
void ReadFieldText(std::string_view utf8, std::size_t width, Justify justify, IncomingText& into);
// The usual case of the above without a copy: the text less its blanks on
// the padding side when it is printable ASCII alone (the same bytes in both
// encodings) and fits the width; nothing otherwise.
std::optional<std::string_view> PlainFieldText(std::string_view utf8, std::size_t width,
                                               Justify justify);

}  // namespace odovant
