#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace odovant {

// The box and block glyphs the screens draw with, by their code page 437
// codes.
constexpr std::uint8_t kLightShade = 176;         // ░
constexpr std::uint8_t kMediumShade = 177;        // ▒
constexpr std::uint8_t kDarkShade = 178;          // ▓
constexpr std::uint8_t kSingleVertical = 179;     // │
constexpr std::uint8_t kSingleHorizontal = 196;   // ─
constexpr std::uint8_t kDoubleVertical = 186;     // ║
constexpr std::uint8_t kDoubleTopRight = 187;     // ╗
constexpr std::uint8_t kDoubleBottomRight = 188;  // ╝
constexpr std::uint8_t kDoubleBottomLeft = 200;   // ╚
constexpr std::uint8_t kDoubleTopLeft = 201;      // ╔
constexpr std::uint8_t kDoubleTeeUp = 202;        // ╩, the line going up
constexpr std::uint8_t kDoubleTeeDown = 203;      // ╦, the line going down
constexpr std::uint8_t kDoubleHorizontal = 205;   // ═
constexpr std::uint8_t kFullBlock = 219;          // █
constexpr std::uint8_t kLowerHalfBlock = 220;     // ▄
constexpr std::uint8_t kLeftHalfBlock = 221;      // ▌
constexpr std::uint8_t kRightHalfBlock = 222;     // ▐
constexpr std::uint8_t kUpperHalfBlock = 223;     // ▀
constexpr std::uint8_t kSmallSquare = 254;        // ■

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

// Why a UTF-8 text has no code page 437 form: where, and what is there.
struct Cp437Failure {
  enum class Kind { kMalformed, kNoGlyph };
  Kind kind;
  std::size_t offset;  // of the first byte that fails
  char32_t codePoint;  // kNoGlyph: the character without a glyph
};

// Appends the code page 437 form of a whole UTF-8 text to out, or tells the
// first place where there is none: a malformed sequence, or a character
// without a glyph (control characters included; code 0 is never made).
std::optional<Cp437Failure> AppendUtf8AsCp437(std::string_view utf8, std::string& out);

// The offset of the first byte that is not part of a well-formed UTF-8
// sequence, if any.
std::optional<std::size_t> FindMalformedUtf8(std::string_view text);

// A UTF-8 text in code page 437. Characters without a code page 437 form and
// malformed sequences become '?'.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace odovant
