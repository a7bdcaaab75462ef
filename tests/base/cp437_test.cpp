#include "base/cp437.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace odovant {
namespace {

std::string GlyphByGlyph(const std::string& cp437) {
  std::string out;
  for (const char c : cp437) out += GlyphUtf8(static_cast<std::uint8_t>(c));
  return out;
}

// The whole-text conversion takes runs of plain ASCII eight bytes at a time;
// every code at every place of such a block, and random texts, come out as
// their glyphs one by one.
TEST(Cp437ToUtf8, AgreesWithTheGlyphTableWhereverACodeStands) {
  for (int code = 0; code < 256; ++code) {
    for (std::size_t at = 0; at < 17; ++at) {
      std::string text(17, 'a');
      text[at] = static_cast<char>(code);
      ASSERT_EQ(Cp437ToUtf8(text), GlyphByGlyph(text)) << "code " << code << " at " << at;
    }
  }
  std::mt19937 random(20240614);
  for (int round = 0; round < 2000; ++round) {
    std::string text(std::uniform_int_distribution<std::size_t>(0, 90)(random), ' ');
    // Mostly printable, so that long plain runs meet the odd other code.
    for (char& c : text) {
      const int pick = std::uniform_int_distribution<int>(0, 19)(random);
      c = static_cast<char>(pick == 0 ? std::uniform_int_distribution<int>(0, 255)(random)
                                      : std::uniform_int_distribution<int>(32, 126)(random));
    }
    ASSERT_EQ(Cp437ToUtf8(text), GlyphByGlyph(text)) << round;
  }
}

// Every glyph goes to an 8-bit terminal as one byte that the set shows as a
// character: never a control code, line drawing only where the DEC set has a
// picture, and a byte of the set itself comes back as the same code when
// typed.
TEST(EightBitGlyph, EveryCodeIsOneShowableByte) {
  for (const Charset set : {Charset::kLatin1, Charset::kLatin9, Charset::kAscii, Charset::kOther}) {
    for (int code = 0; code < 256; ++code) {
      const auto glyph = EightBitGlyphOf(set, static_cast<std::uint8_t>(code));
      const auto byte = static_cast<unsigned char>(glyph.byte);
      if (glyph.lineDrawing) {
        ASSERT_TRUE(byte >= 0x5F && byte <= 0x7E) << code;
        continue;
      }
      const bool printable = byte >= 0x20 && byte < 0x7F;
      const bool latin = (set == Charset::kLatin1 || set == Charset::kLatin9) && byte >= 0xA0;
      ASSERT_TRUE(printable || latin) << "code " << code << " byte " << int(byte);
      if (latin || (code > ' ' && code < 0x7F)) {
        ASSERT_EQ(Cp437FromEightBit(set, byte), code) << "code " << code;
      }
    }
  }
}

TEST(EightBitGlyph, BoxesAndBlocksGoThroughLineDrawing) {
  struct GlyphCase {
    Charset set;
    std::uint8_t code;
    char byte;
    bool lineDrawing;
  };
  const GlyphCase cases[] = {
      {Charset::kAscii, 201, 'l', true},       // double upper left corner
      {Charset::kLatin1, 205, 'q', true},      // double horizontal
      {Charset::kLatin9, 186, 'x', true},      // double vertical
      {Charset::kAscii, 188, 'j', true},       // double lower right corner
      {Charset::kAscii, 197, 'n', true},       // single cross
      {Charset::kAscii, 177, 'a', true},       // medium shade
      {Charset::kAscii, 219, 'a', true},       // a full block that must stay a glyph
      {Charset::kLatin1, 137, '\xEB', false},  // e diaeresis as itself
      {Charset::kAscii, 137, 'e', false},      // and its stand-in
      {Charset::kLatin1, 248, '\xB0', false},  // degree as itself
      {Charset::kAscii, 248, 'f', true},       // degree in the DEC set
      {Charset::kLatin1, 171, '\xBD', false},  // one half
      {Charset::kLatin9, 171, '/', false},     // Latin-9 has the OE ligature there
      {Charset::kAscii, 16, '>', false},       // right-pointing triangle
      {Charset::kAscii, 0, ' ', false},
  };
  for (const auto& c : cases) {
    const auto glyph = EightBitGlyphOf(c.set, c.code);
    EXPECT_EQ(glyph.byte, c.byte) << int(c.code);
    EXPECT_EQ(glyph.lineDrawing, c.lineDrawing) << int(c.code);
  }
}

}  // namespace
}  // namespace odovant
