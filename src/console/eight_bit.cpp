#include "console/eight_bit.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "base/cp437.h"

namespace odovant {
namespace {

// The Latin-9 letters that replaced eight Latin-1 signs, by their byte.
constexpr std::pair<std::uint8_t, char32_t> kLatin9Letters[] = {
    {0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
    {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178},
};

char32_t EightBitCodePoint(Charset set, std::uint8_t byte) {
  if (set == Charset::kLatin9) {
    for (const auto& [letterByte, cp] : kLatin9Letters) {
      if (letterByte == byte) return cp;
    }
  }
  return byte;
}

// The byte of a character in a Latin set, if the set has it.
std::optional<std::uint8_t> LatinByte(Charset set, char32_t cp) {
  if (set != Charset::kLatin1 && set != Charset::kLatin9) return std::nullopt;
  if (set == Charset::kLatin9) {
    for (const auto& [byte, letter] : kLatin9Letters) {
      if (letter == cp) return byte;
      if (byte == cp) return std::nullopt;  // a sign Latin-9 gave up
    }
  }
  if (cp >= 0xA0 && cp <= 0xFF) return static_cast<std::uint8_t>(cp);
  return std::nullopt;
}

// Box lines 179 to 218 in the DEC line-drawing set: j k l m are the corners
// (lower right, upper right, upper left, lower left), t u v w the tees
// (pointing right, left, up, down), n the cross, q and x the lines.
constexpr std::string_view kDecBoxes = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
static_assert(kDecBoxes.size() == 218 - 179 + 1);

// The DEC line-drawing character of a glyph, or 0.
char DecLineDrawing(std::uint8_t code) {
  if (code >= 179 && code <= 218) return kDecBoxes[code - 179];
  if ((code >= 176 && code <= 178) || (code >= 219 && code <= 223)) return 'a';  // the shade
  switch (code) {
    case 4:  // diamond
      return '`';
    case 7:  // bullet
    case 249:
    case 250:
      return '~';  // centred dot
    case 28:       // right angle
      return 'm';
    case 156:  // pound
      return '}';
    case 227:  // pi
      return '{';
    case 241:  // plus-minus
      return 'g';
    case 242:  // greater or equal
      return 'z';
    case 243:  // less or equal
      return 'y';
    case 248:  // degree
      return 'f';
    default:
      return 0;
  }
}

// One ASCII character for each glyph outside printable ASCII, for what no
// set has: codes 0-31, 127, 128-175 and 224-255.
constexpr std::string_view kStandInLow = " oo****o#o#oo***><|!PS-|^v><L-^v";
constexpr std::string_view kStandInAccented = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--//!<>";
constexpr std::string_view kStandInHigh = "aBGnEsutFOOd8fen=+><()/~o..vn2# ";
static_assert(kStandInLow.size() == 32 && kStandInAccented.size() == 48 &&
              kStandInHigh.size() == 32);

char StandIn(std::uint8_t code) {
  if (code < 32) return kStandInLow[code];
  if (code == 127) return '^';  // house
  if (code >= 128 && code < 176) return kStandInAccented[code - 128];
  if (code >= 224) return kStandInHigh[code - 224];
  return '#';
}

// The character a glyph stands for (its UTF-8 form is well formed, in at
// most three bytes).
char32_t GlyphCodePoint(std::uint8_t code) {
  const std::string_view utf8 = GlyphUtf8(code);
  const auto byte = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(utf8[i]));
  };
  switch (utf8.size()) {
    case 1:
      return byte(0);
    case 2:
      return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    default:
      return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
  }
}

std::array<EightBitGlyph, 256> MakeEightBitTable(Charset set) {
  std::array<EightBitGlyph, 256> table{};
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    if (c == 0 || (c >= ' ' && c < 0x7F)) {
      table[c] = {static_cast<char>(c == 0 ? ' ' : c), false};
    } else if (const auto byte = LatinByte(set, GlyphCodePoint(c))) {
      table[c] = {static_cast<char>(*byte), false};
    } else if (const char dec = DecLineDrawing(c)) {
      table[c] = {dec, true};
    } else {
      table[c] = {StandIn(c), false};
    }
  }
  return table;
}

}  // namespace

EightBitGlyph EightBitGlyphOf(Charset set, std::uint8_t code) {
  static const auto kLatin1 = MakeEightBitTable(Charset::kLatin1);
  static const auto kLatin9 = MakeEightBitTable(Charset::kLatin9);
  static const auto kAscii = MakeEightBitTable(Charset::kAscii);
  switch (set) {
    case Charset::kLatin1:
      return kLatin1[code];
    case Charset::kLatin9:
      return kLatin9[code];
    default:
      return kAscii[code];
  }
}

std::optional<std::uint8_t> Cp437FromEightBit(Charset set, std::uint8_t byte) {
  if (byte >= ' ' && byte < 0x7F) return byte;
  if (byte < 0xA0) return std::nullopt;  // C0 and C1 controls, DEL
  // A letter of a set without a table: the same byte is another letter in
  // ISO-8859-1, so reading it as one would store the wrong character.
  if (set == Charset::kOther) return std::nullopt;
  return Cp437FromCodePoint(EightBitCodePoint(set, byte));
}

}  // namespace odovant
