/*
 * Pins the stored byte forms of floats, 16-bit integers and fixed-width text against the functions
 * that produce them. For numbers the same table drives the encoder and the decoder, so a mistake
 * shared by both still shows against the literal bytes. Random round trips then cover floats that
 * no table lists, and edge cases fix what happens outside the range the format holds. The tests
 * share no state.
 */
#include "data/encoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace odovant {
namespace {

TEST(Mbf, KnownValuesEncodeAndDecode) {
  struct Case {
    float value;
    MbfBytes bytes;
  };
  // Byte 3 is the exponent, biased so that 0x81 means 2^0; byte 2 holds the sign in bit 7, above
  // the top mantissa bits, whose leading 1 is implied. 7.0 is 1.75 * 4: exponent 0x81 + 2 = 0x83,
  // fraction 0.75 * 128 = 0x60.
  const Case cases[] = {
      {0.0f, {0x00, 0x00, 0x00, 0x00}},    {0.5f, {0x00, 0x00, 0x00, 0x80}},
      {1.0f, {0x00, 0x00, 0x00, 0x81}},    {-1.0f, {0x00, 0x00, 0x80, 0x81}},
      {7.0f, {0x00, 0x00, 0x60, 0x83}},    {23.0f, {0x00, 0x00, 0x38, 0x85}},
      {7000.0f, {0x00, 0xC0, 0x5A, 0x8D}}, {12345.0f, {0x00, 0xE4, 0x40, 0x8E}},
      {19.95f, {0x9A, 0x99, 0x1F, 0x85}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeMbf(c.value), c.bytes) << c.value;
    EXPECT_EQ(DecodeMbf(c.bytes.data()), c.value) << c.value;
  }
}

TEST(Mbf, ExponentZeroIsZeroWhateverTheMantissa) {
  const MbfBytes bytes{0x00, 0x00, 0x60, 0x00};
  EXPECT_EQ(DecodeMbf(bytes.data()), 0.0f);
  const MbfBytes junk{0xFF, 0xFF, 0xFF, 0x00};
  EXPECT_EQ(DecodeMbf(junk.data()), 0.0f);
}

TEST(Mbf, EveryExponentDecodesToAFiniteFloat) {
  for (int e = 1; e <= 255; ++e) {
    for (const std::uint8_t top : {0x00, 0x7F, 0x80, 0xFF}) {
      const MbfBytes bytes{0xFF, 0xFF, top, static_cast<std::uint8_t>(e)};
      const float value = DecodeMbf(bytes.data());
      ASSERT_TRUE(std::isfinite(value)) << "exponent " << e;
      EXPECT_NE(value, 0.0f) << "exponent " << e;
      EXPECT_EQ(std::signbit(value), (top & 0x80) != 0);
    }
  }
  // Exponent 0xFF means 2^126, so a full mantissa gives the last float below 2^127.
  const MbfBytes largest{0xFF, 0xFF, 0x7F, 0xFF};
  EXPECT_EQ(DecodeMbf(largest.data()), std::nextafter(0x1p127f, 0.0f));
}

TEST(Mbf, RoundTripOfRandomFloatsIsExact) {
  std::mt19937 random(1991);
  std::uniform_int_distribution<std::uint32_t> bits;
  int checked = 0;
  while (checked < 100000) {
    const std::uint32_t pattern = bits(random);
    float value;
    std::memcpy(&value, &pattern, sizeof value);
    // Subnormals can become zero and values from 2^127 up are clamped, so they need not come back
    // exactly; skipped patterns do not count towards the 100000.
    if (!std::isfinite(value) || std::fabs(value) < 0x1p-126f || std::fabs(value) >= 0x1p127f) {
      continue;
    }
    const MbfBytes stored = EncodeMbf(value);
    ASSERT_EQ(DecodeMbf(stored.data()), value) << std::hexfloat << value;
    ++checked;
  }
}

TEST(Mbf, TooSmallBecomesZeroTooLargeIsClamped) {
  EXPECT_EQ(EncodeMbf(0x1p-127f), (MbfBytes{0, 0, 0, 0}));
  EXPECT_EQ(EncodeMbf(-0.0f), (MbfBytes{0, 0, 0, 0}));
  const MbfBytes huge = EncodeMbf(0x1p127f);
  EXPECT_EQ(huge[3], 0xFF);
  EXPECT_EQ(DecodeMbf(huge.data()), std::nextafter(0x1p127f, 0.0f));
}

TEST(Int16, LittleEndianTwosComplement) {
  struct Case {
    int value;
    std::array<std::uint8_t, 2> bytes;
  };
  const Case cases[] = {{23, {0x17, 0x00}},     {7, {0x07, 0x00}},     {-1, {0xFF, 0xFF}},
                        {-32768, {0x00, 0x80}}, {32767, {0xFF, 0x7F}}, {256, {0x00, 0x01}}};
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeInt16(c.value), c.bytes) << c.value;
    EXPECT_EQ(DecodeInt16(c.bytes.data()), c.value) << c.value;
  }
}

TEST(StoreText, CutsAndFillsBothWays) {
  EXPECT_EQ(StoreText("ABC", 6, Justify::kLeft), "ABC   ");
  EXPECT_EQ(StoreText("ABC", 6, Justify::kRight), "   ABC");
  EXPECT_EQ(StoreText("ABCDEFGH", 6, Justify::kLeft), "ABCDEF");
  // Right justification moves only the padding: text that is too long loses its end either way.
  EXPECT_EQ(StoreText("ABCDEFGH", 6, Justify::kRight), "ABCDEF");
  EXPECT_EQ(StoreText("", 6, Justify::kLeft), "      ");
  EXPECT_EQ(StoreText("", 6, Justify::kRight), "      ");
}

}  // namespace
}  // namespace odovant
