#include "base/format.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace odovant {
namespace {

using namespace std::string_view_literals;

struct NumberCase {
  const char* pattern;
  float value;
  const char* expected;
};

struct TextCase {
  const char* pattern;
  std::string_view text;
  std::string_view expected;
};

std::string Describe(float value) {
  std::ostringstream out;
  out << std::setprecision(9) << value << " (exactly " << std::fixed << std::setprecision(40)
      << static_cast<double>(value) << ")";
  return out.str();
}

void ExpectNumbers(const std::vector<NumberCase>& cases) {
  for (const NumberCase& c : cases) {
    EXPECT_EQ(FormatNumber(c.pattern, c.value), c.expected)
        << "pattern \"" << c.pattern << "\", value " << Describe(c.value);
  }
}

void ExpectTexts(const std::vector<TextCase>& cases) {
  for (const TextCase& c : cases) {
    EXPECT_EQ(FormatText(c.pattern, c.text), c.expected)
        << "pattern \"" << c.pattern << "\", text \"" << c.text << "\"";
  }
}

// Every example of the patterns the program uses, with the blanks spelled out.
TEST(FormatNumber, PatternsInUse) {
  ExpectNumbers({
      {"$#,###.##", 45.0f, "$   45.00"},
      {"$#,###.##", 1234.5f, "$1,234.50"},
      {"$#,###.##", 0.5f, "$    0.50"},
      {"$#,###.##", -45.0f, "$  -45.00"},
      {"$#,###.##", 12345.678f, "$%12,345.68"},
      {"$#,###.##", 0.0f, "$    0.00"},
      {"miles:####,###", 45678.0f, "miles:  45,678"},
      {"miles:####,###", 999999.0f, "miles: 999,999"},
      {"miles:####,###", 999999.5f, "miles:%1,000,000"},
      {"###,###", 12000.0f, " 12,000"},
      {"###,###", 500.0f, "    500"},
      {"###,###", 0.0f, "      0"},
      {"###,###", -1234.0f, " -1,234"},
      {"###,###", 7500.5f, "  7,501"},
      {"###,###", 1234567.0f, "%1,234,567"},
      {"###,###", 999999.0f, "999,999"},
      {"###,###", -999999.0f, "%-999,999"},
      {"    ####,###", 45678.0f, "      45,678"},
      {"    ####,###", 1234567.0f, "    %1,234,567"},
      {"$#####.##", 1234.5f, "$ 1234.50"},
      {"$#####.##", 99999.99f, "$99999.99"},
      {"$#####.##", 123456.0f, "$%123456.00"},
      {"$#.######", 0.0456f, "$0.045600"},
      {"$#.######", 0.0f, "$0.000000"},
      {"$#.######", 0.1234567f, "$0.123457"},
      {"$#.######", 12.5f, "$%12.500000"},
      {"miles:###,###", 45678.0f, "miles: 45,678"},
      {"miles:###,###", 1234567.0f, "miles:%1,234,567"},
      {"$####.##", 123.4f, "$ 123.40"},
      {"$####.##", 12345.0f, "$%12345.00"},
      {"$###,###.##", 15995.0f, "$ 15,995.00"},
      {"$###,###.##", 0.0f, "$      0.00"},
      {"$###,###.##", 1234567.5f, "$%1,234,567.50"},
      {"###,### mi.", 7500.0f, "  7,500 mi."},
      {"###,### mi.", 0.0f, "      0 mi."},
  });
}

TEST(FormatText, PatternsInUse) {
  ExpectTexts({
      {"_#\\     \\", "A12345", "#A12345 "},
      {"_#\\     \\", "77", "#77     "},
      {"date: \\      \\", "03/15/91", "date: 03/15/91"},
      {"  date: \\      \\", "03/15/91", "  date: 03/15/91"},
  });
}

// Exact halves round away from zero (the C library would round them to even),
// and a float that only looks like a half decides by its exact binary value.
TEST(FormatNumber, RoundsHalvesAwayFromZeroFromTheExactValue) {
  ExpectNumbers({
      {"###,###", 0.5f, "      1"},
      {"###,###", 2.5f, "      3"},
      {"###,###", -0.5f, "     -1"},
      {"###,###", -2.5f, "     -3"},
      {"###,###", 8500.5f, "  8,501"},
      {"###,###", 0.49999997f, "      0"},
      {"###,###", 8388607.5f, "%8,388,608"},
      {"$####.##", 0.125f, "$   0.13"},
      {"$####.##", 0.375f, "$   0.38"},
      {"$####.##", -0.125f, "$  -0.13"},
      {"$####.##", 1.005f, "$   1.00"},       // 1.00499999523...
      {"$####.##", 2.675f, "$   2.67"},       // 2.67499995231...
      {"$####.##", 0.015f, "$   0.01"},       // 0.01499999966...
      {"$####.##", 0.045f, "$   0.05"},       // 0.04500000178...
      {"$####.##", 99.995f, "$ 100.00"},      // 99.99500274..., carries into a new digit
      {"$####.##", 9999.995f, "$%10000.00"},  // carries out of the field
      {"$#.######", 0.1f, "$0.100000"},
      {"$#.######", 9.9999995f, "$9.999999"},  // 9.99999904632...
      // Enough decimals show the float's exact binary value.
      {"#.##############################", 0.1f, "0.100000001490116119384765625000"},
      {"#.##############################", 1e-30f, "0.000000000000000000000000000001"},
  });
}

// Around the limits of the 64-bit working: the largest whole values and the
// most decimals it takes, and the first ones past them.
TEST(FormatNumber, ExactOnBothSidesOfTheSixtyFourBitWorking) {
  ExpectNumbers({
      {"#", 16777215.0f * 512.0f, "%8589934080"},
      {"#", 17179869184.0f, "%17179869184"},
      {"#.#########", 9.5f, "9.500000000"},
      {"#.#########", std::ldexp(1.0f, -31), "0.000000000"},
      {"#.#########", std::ldexp(1.0f, -30) * 1.0000001f, "0.000000001"},
      {"#.##########", 0.1f, "0.1000000015"},
  });
}

// A value that rounds to zero is written as zero, with no minus sign.
TEST(FormatNumber, NegativeValuesRoundingToZeroHaveNoSign) {
  ExpectNumbers({
      {"$#,###.##", -0.001f, "$    0.00"},
      {"$#,###.##", -0.0f, "$    0.00"},
      {"$#,###.##", -0.005f, "$    0.00"},  // -0.00499999988...
      {"$#,###.##", 0.005f, "$    0.00"},
      {"$#,###.##", -0.015f, "$   -0.01"},
      {"###,###", -0.4f, "      0"},
      {"$#.######", -std::numeric_limits<float>::denorm_min(), "$0.000000"},
  });
}

// The largest floats have 39 whole digits; they are written in full.
TEST(FormatNumber, WritesTheWholeOfTheLargestFloats) {
  const float twoTo127 = std::ldexp(1.0f, 127);
  ExpectNumbers({
      {"###,###", twoTo127, "%170,141,183,460,469,231,731,687,303,715,884,105,728"},
      {"###,###", -twoTo127, "%-170,141,183,460,469,231,731,687,303,715,884,105,728"},
      {"$#####.##", FLT_MAX, "$%340282346638528859811704183484516925440.00"},
      {"$###,###.##", -FLT_MAX, "$%-340,282,346,638,528,859,811,704,183,484,516,925,440.00"},
      {"$#.######", 16777216.0f, "$%16777216.000000"},
      {"$#.######", FLT_MIN, "$0.000000"},
      {"$#.######", std::numeric_limits<float>::denorm_min(), "$0.000000"},
  });
}

TEST(FormatNumber, NonFiniteValuesFillTheFieldWithStars) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ExpectNumbers({
      {"$#,###.##", inf, "$%********"},
      {"$#,###.##", -inf, "$%********"},
      {"###,### mi.", nan, "%******* mi."},
      {"    ####,###", -nan, "    %********"},
      {"$#.######", inf, "$%********"},
  });
}

// Shapes beyond the ones in use, to pin down how the one field is found.
TEST(FormatNumber, ReadsFieldsLiteralsAndEscapes) {
  ExpectNumbers({
      {"#", 7.0f, "7"},
      {"#", 10.0f, "%10"},
      {".##", 0.25f, "%0.25"},  // the whole part is always written, even without a position
      {"##.##", 0.25f, " 0.25"},
      {"###,", 12.0f, " 12,"},         // a comma not followed by "#" is literal
      {"##,,##", 12345.0f, "12,345"},  // both commas are positions
      {"##. each", 5.0f, " 5. each"},  // a point not followed by "#" is literal
      {"#_#", 5.0f, "5#"},
      {"_##", 5.0f, "#5"},
      {"__#", 5.0f, "_5"},
      {"#_", 5.0f, "5_"},        // a trailing "_" is itself literal
      {"## ##", 5.0f, " 5 ##"},  // only the first field is a field
      {"+#,###-", 1000.0f, "+1,000-"},
      {"\\x\\ ##", 42.0f, "\\x\\ 42"},  // backslashes enclosing more than blanks are literal
  });
}

TEST(FormatText, CutsFillsAndPassesEveryByte) {
  const std::string allBytes = [] {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
  }();
  ExpectTexts({
      {"_#\\     \\", "", "#       "},
      {"_#\\     \\", "1234567", "#1234567"},
      {"_#\\     \\", "12345678", "#1234567"},
      {"date: \\      \\", "March 15, 1991", "date: March 15"},
      {"\\\\", "abc", "ab"},
      {"[\\ \\]", "a", "[a  ]"},
      {"_#\\ \\_#", "xyz", "#xyz#"},
      {"\\ \\", "\x00\xB3\xFF"sv, "\x00\xB3\xFF"sv},
  });
  std::string fieldOf256(256, ' ');
  fieldOf256.front() = fieldOf256.back() = '\\';
  EXPECT_EQ(FormatText(fieldOf256, allBytes), allBytes);
  EXPECT_EQ(FormatText("<\\   \\>", allBytes.substr(0xB0, 6)), "<\xB0\xB1\xB2\xB3\xB4>");
}

TEST(Format, RejectsPatternsWithoutTheRightField) {
  EXPECT_THROW(FormatNumber("date: \\      \\", 1.0f), std::invalid_argument);
  EXPECT_THROW(FormatNumber("total", 1.0f), std::invalid_argument);
  EXPECT_THROW(FormatNumber("_#", 1.0f), std::invalid_argument);
  EXPECT_THROW(FormatText("###,###", "x"), std::invalid_argument);
  EXPECT_THROW(FormatText("\\ x\\", "x"), std::invalid_argument);
  EXPECT_THROW(FormatText("#\\ \\", "x"), std::invalid_argument);  // the first field is numeric
}

TEST(PlainNumber, SignDigitsAndOneBlank) {
  const struct {
    long long value;
    const char* expected;
  } cases[] = {
      {0, " 0 "},
      {7, " 7 "},
      {12, " 12 "},
      {-3, "-3 "},
      {LLONG_MAX, " 9223372036854775807 "},
      {LLONG_MIN, "-9223372036854775808 "},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainNumber(c.value), c.expected) << "value " << c.value;
  EXPECT_EQ("Entry " + PlainNumber(7), "Entry  7 ");
}

// The exact decimal expansion of |value|: the C library prints the exact
// binary value of a float when asked for enough digits (at most 149 decimals).
std::string ExactExpansion(float value) {
  char exact[512];
  std::snprintf(exact, sizeof exact, "%.160f", std::fabs(static_cast<double>(value)));
  return exact;
}

// Whether |value| lies exactly halfway between two steps of `decimals` decimals.
bool IsHalf(float value, int decimals) {
  const std::string exact = ExactExpansion(value);
  const std::size_t first = exact.find('.') + 1 + static_cast<std::size_t>(decimals);
  return exact[first] == '5' && exact.find_first_not_of('0', first + 1) == std::string::npos;
}

// Reference rounding built on the C library, which rounds in the current
// rounding direction: an exact half is rounded away from zero by printing the
// magnitude with rounding upward, anything else by rounding to nearest.
std::string ReferenceRounding(float value, int decimals) {
  const bool half = IsHalf(value, decimals);
  char rounded[512];
  if (half) std::fesetround(FE_UPWARD);
  std::snprintf(rounded, sizeof rounded, "%.*f", decimals, std::fabs(static_cast<double>(value)));
  if (half) std::fesetround(FE_TONEAREST);
  std::string result = rounded;
  if (std::signbit(value) && result.find_first_not_of("0.") != std::string::npos) {
    result.insert(result.begin(), '-');
  }
  return result;
}

std::string Trimmed(const std::string& text) {
  return text.substr(text.find_first_not_of(' '));
}

// Floats from every binade, and floats that are exact halves at the field's
// decimals, against the reference above.
TEST(FormatNumber, AgreesWithExactReferenceRounding) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::uint32_t> anyBits;
  std::uniform_int_distribution<int> sign(0, 1);
  int halvesSeen = 0;
  for (int decimals : {0, 1, 2, 3, 6, 9, 10, 25, 60}) {
    const std::string pattern = std::string(45, '#') + (decimals > 0 ? "." : "") +
                                std::string(static_cast<std::size_t>(decimals), '#');
    // A half at d decimals that a float holds exactly is 5^d * odd / 2^(d+1),
    // so there are halves only while 5^d fits the 24-bit mantissa.
    std::uint32_t fivePower = 1;
    for (int k = 0; k < decimals && fivePower < (1u << 24); ++k) fivePower *= 5;
    const bool halvesExist = fivePower < (1u << 24);
    std::uniform_int_distribution<std::uint32_t> oddIndex(
        0, halvesExist ? ((1u << 24) / fivePower - 1) / 2 : 0);
    for (int i = 0; i < 4000; ++i) {
      float value = 0;
      if (i % 2 == 0 || !halvesExist) {
        const std::uint32_t bits = anyBits(random);
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) continue;
      } else {
        const std::uint32_t odd = 2 * oddIndex(random) + 1;
        value = std::ldexp(static_cast<float>(fivePower * odd), -(decimals + 1));
        if (sign(random) == 1) value = -value;
      }
      if (IsHalf(value, decimals)) ++halvesSeen;
      ASSERT_EQ(Trimmed(FormatNumber(pattern, value)), ReferenceRounding(value, decimals))
          << decimals << " decimals, value " << Describe(value);
    }
  }
  // The sweep only proves the rounding of halves if it met plenty of them.
  EXPECT_GT(halvesSeen, 10000);
}

}  // namespace
}  // namespace odovant
