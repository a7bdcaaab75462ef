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

}  // namespace
}  // namespace odovant
