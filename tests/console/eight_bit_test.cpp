#include "console/eight_bit.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace odovant {
namespace {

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
