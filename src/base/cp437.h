#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace odovant {

// The UTF-8 form of a code page 437 glyph. Codes 0 and 32 are blanks, 1-31 and
// 127 are the IBM PC pictures, so no code ever yields a control character.
std::string_view GlyphUtf8(std::uint8_t code);

// The code page 437 code of a Unicode character, if it has one. Control
// characters have none.
std::optional<std::uint8_t> Cp437FromCodePoint(char32_t cp);

// A whole code page 437 text in UTF-8, glyph by glyph.
std::string Cp437ToUtf8(std::string_view cp437);
// The same, appended to out.
void AppendCp437AsUtf8(std::string_view cp437, std::string& out);

// A UTF-8 text in code page 437. Characters without a code page 437 form and
// malformed sequences become '?'.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace odovant
