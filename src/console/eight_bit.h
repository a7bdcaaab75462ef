#pragma once

#include <cstdint>
#include <optional>

namespace odovant {

// The character sets a terminal may take. Anything but UTF-8 is one byte a
// character. kAscii is the C and POSIX locales, where an 8-bit terminal sends
// ISO-8859-1 for the keys above ASCII; kOther is every other set this program
// has no table of (ISO-8859-2, KOI8-R, EUC-JP, ...): drawn as kAscii is, but
// the bytes its keys send above ASCII mean letters the program cannot tell,
// so none is read.
enum class Charset { kUtf8, kLatin1, kLatin9, kAscii, kOther };

// How a code page 437 glyph is sent in an 8-bit set: one byte, either of the
// set itself (G0 designated as ASCII, ESC ( B) or of the DEC line-drawing set
// (ESC ( 0). Box lines and blocks go through the line-drawing set, single
// lines standing for double ones; glyphs the set has are sent as themselves;
// the rest are one-character ASCII stand-ins (an accented letter its bare
// letter, an arrow > < ^ v, a face o, and so on). A blank is 0x20 in either.
// No byte is ever a control code.
struct EightBitGlyph {
  char byte;
  bool lineDrawing;
};
EightBitGlyph EightBitGlyphOf(Charset set, std::uint8_t code);

// The code page 437 code of a byte a terminal of an 8-bit set sends for a
// key, if it has one: ASCII as itself, 0xA0 to 0xFF by the set's letters
// (read as ISO-8859-1 in the ASCII case, which is what an 8-bit terminal
// sends there; none in kOther). Control bytes have none.
std::optional<std::uint8_t> Cp437FromEightBit(Charset set, std::uint8_t byte);

}  // namespace odovant
