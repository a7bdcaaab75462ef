/*
 * Checks that the report's figure writers, which fill a caller's buffer, produce the same text as
 * the formatters that return strings. Both sides are worked out at run time from the same float,
 * so no expected text is spelled out and a change in a formatter moves the expectation with it.
 * The inputs are a hand-picked list of edge values plus sweeps over float bit patterns. The short
 * decimal writer may also decline a value, and then the test checks that it had a reason to.
 */
#include "commands/report_figures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/format.h"
#include "commands/chart.h"
#include "commands/numbers.h"

namespace odovant {
namespace {

// The length comes from the returned end, so the writer need not end its text with a null. The
// checks are EXPECT, not ASSERT, because a fatal assertion can't stand in a function that returns
// a value.
std::string Written(const FigureShape& shape, float value, bool trimmed) {
  // Marked room, to see that nothing is written past the room.
  std::string room(kFigureRoom + 8, '\x7f');
  const char* end = WriteFigure(shape, value, room.data(), trimmed);
  const auto size = static_cast<std::size_t>(end - room.data());
  EXPECT_LE(size, kFigureRoom);
  // The eight bytes past kFigureRoom must still hold their marks; this catches a write past the
  // room even when the returned end lies inside it.
  EXPECT_EQ(room.substr(kFigureRoom), std::string(8, '\x7f'));
  return room.substr(0, size);
}

std::string Expected(const FigureShape& shape, float value, bool trimmed) {
  std::string text = FormatNumber(shape.pattern, value);
  // If the text were all blanks, find_first_not_of would give npos and erase would empty the whole
  // string.
  if (trimmed) text.erase(0, text.find_first_not_of(' '));
  return text;
}

std::string Amount(float value) {
  char room[kFigureRoom];
  // The amount is written while the constructor's arguments are evaluated, so the room is filled
  // before the string copies from it.
  return std::string(room, WriteAmount(value, room));
}

// Edge cases of the rounding and of the field: halves (exactly and just
// below, in binary), zero and negative zero, figures that round to zero,
// figures just inside and just past the pattern, the largest and the
// smallest floats, and the ones that are not finite.
std::vector<float> EdgeValues() {
  // 0.49999997f is the float just below a half, and 0.125f is an exact tie at two decimals, while
  // 0.005f lies slightly under its tie in binary. 16777217 has no float of its own and becomes
  // 16777216.
  std::vector<float> values = {0.0f,
                               -0.0f,
                               0.5f,
                               -0.5f,
                               1.5f,
                               2.5f,
                               0.49999997f,
                               0.125f,
                               0.005f,
                               0.015f,
                               0.025f,
                               -0.004f,
                               0.0000005f,
                               0.00000049f,
                               1.0f,
                               9.995f,
                               19.99f,
                               38.99f,
                               999.99f,
                               1049.93f,
                               9999.995f,
                               99999.99f,
                               100000.0f,
                               -99999.99f,
                               509.5f,
                               510.5f,
                               999.5f,
                               9999999.0f,
                               10000000.0f,
                               -9999999.0f,
                               12345678.0f,
                               16777216.0f,
                               16777217.0f,
                               4825952.0f,
                               50.819824f,
                               11.893684f,
                               1e9f,
                               8.5e9f,
                               1e10f,
                               1e15f,
                               -1e15f,
                               1e20f,
                               std::numeric_limits<float>::max(),
                               -std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::denorm_min(),
                               -std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
  // Seventeen steps from 0.001 up, each tried with its negative and with its neighbour one float
  // nearer zero.
  for (float v = 0.001f; v < 2e6f; v *= 3.7f) {
    values.push_back(v);
    values.push_back(-v);
    values.push_back(std::nextafter(v, 0.0f));
  }
  return values;
}

TEST(ReportFigures, EveryShapeWritesWhatFormatNumberWrites) {
  const FigureShape shapes[] = {kHistoryMileageShape, kRowMileageShape,     kRowMilesShape,
                                kRowCostShape,        kRowCostPerMileShape, kAmountShape};
  for (const FigureShape& shape : shapes) {
    for (const float value : EdgeValues()) {
      for (const bool trimmed : {false, true}) {
        // Expected strips blanks only from the very start of the text, so shapes with a prefix are
        // compared untrimmed only.
        if (trimmed && !shape.prefix.empty()) continue;
        const std::string expected = Expected(shape, value, trimmed);
        EXPECT_EQ(Written(shape, value, trimmed), expected)
            << shape.pattern << " " << value << (trimmed ? " trimmed" : "");
        EXPECT_EQ(FigureLength(shape, value, trimmed), expected.size())
            << shape.pattern << " " << value << (trimmed ? " trimmed" : "");
      }
    }
  }
}

TEST(ReportFigures, AgreeWithFormatNumberAcrossTheFloats) {
  // Every 4099th float of either sign: each exponent, a spread of mantissas.
  const FigureShape shapes[] = {kRowMileageShape, kRowCostShape, kRowCostPerMileShape,
                                kAmountShape};
  // The step is 250,039 bit patterns, so the 8,388,608 patterns of each exponent get about 33
  // samples, infinities' and NaNs' exponent included. The counter has 64 bits because a 32-bit one
  // could never reach the bound and the loop would not end.
  for (std::uint64_t bits = 0; bits < 0x1'0000'0000u; bits += 4099 * 61) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    for (const FigureShape& shape : shapes) {
      ASSERT_EQ(Written(shape, value, false), Expected(shape, value, false))
          << shape.pattern << " bits " << bits;
    }
  }
}

TEST(ReportFigures, AmountsAndCountsAreTheReportsTexts) {
  for (const float value : EdgeValues()) {
    EXPECT_EQ(Amount(value), AmountText(value)) << value;
  }
  // The largest count, 16,777,215, is 2 to the 24th less one, so each count converts to float
  // exactly and MilesText sees the same number.
  for (const unsigned long long count :
       {0ULL, 1ULL, 12ULL, 999ULL, 1000ULL, 65536ULL, 999999ULL, 1000000ULL, 16777215ULL}) {
    char room[32];
    EXPECT_EQ(std::string(room, WriteGroupedCount(count, room)),
              MilesText(static_cast<float>(count)))
        << count;
  }
}

// Where it writes a decimal, it is PlainDecimal's; where not, the float is
// one it leaves to PlainDecimal (a whole number, a large or a long one).
void ExpectShortDecimal(float value) {
  char room[16];
  char* const end = WriteShortDecimal(value, room);
  const std::string plain = PlainDecimal(value);
  if (end != nullptr) {
    ASSERT_EQ(std::string(room, static_cast<std::size_t>(end - room)), plain) << value;
  } else {
    const std::size_t point = plain.find('.');
    // More than three characters from the point on means more than two decimals: "38.99" has three
    // and must be written, "0.125" has four and may be declined. The comparison is negated so that
    // a NaN would count as out of range too.
    ASSERT_TRUE(point == std::string::npos || plain.size() - point > 3 ||
                !(std::fabs(value) < 0x1p17f))
        << "left out " << plain;
  }
}

TEST(ReportFigures, ShortDecimalsArePlainDecimals) {
  // Every cent and tenth up to 2,000 either way, the edges of the range,
  // and a spread of floats across the binades below it.
  for (int cents = -200000; cents <= 200000; ++cents) {
    ExpectShortDecimal(static_cast<float>(cents) / 100.0f);
    // The integer division drops the last digit, so each tenth comes up several times.
    ExpectShortDecimal(static_cast<float>(cents / 10) / 10.0f);
  }
  for (const float value : {0.01f, -0.01f, 0.05f, 0.1f, 0.15f, 0.995f, 130000.5f, 131071.99f,
                            131072.5f, 65536.01f, 1e-3f, 1e-30f, 0.0f, -0.0f, 509.5f, 38.99f}) {
    ExpectShortDecimal(value);
  }
  // 0x48000000 is the bit pattern of 131,072, the 0x1p17 limit used above, so the sweep stays
  // below it and the sign is added by negation.
  for (std::uint32_t bits = 0; bits < 0x4800'0000u; bits += 3001) {
    ExpectShortDecimal(std::bit_cast<float>(bits));
    ExpectShortDecimal(-std::bit_cast<float>(bits));
  }
}

}  // namespace
}  // namespace odovant
