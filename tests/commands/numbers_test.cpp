#include "commands/numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace odovant {
namespace {

TEST(PlainDecimal, ShortestFixedFormThatReadsBack) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {19.95f, "19.95"},
      {45678, "45678"},
      {100000, "100000"},
      {46000.5f, "46000.5"},
      {0.5f, "0.5"},
      {0, "0"},
      {-0.0f, "0"},
      {-3, "-3"},
      {0.1f, "0.1"},
      {1e10f, "10000000000"},
      {12345.678f, "12345.678"},
      {0x1p126f, "85070591730234615865843651857942052864"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainDecimal(c.value), c.text) << c.value;
}

TEST(PlainDecimal, EveryStorableValueReadsBackExactly) {
  // Bit patterns drawn over the whole storable range, both signs, subnormals
  // apart (the record stores them as zero).
  std::mt19937 generator(20261222);
  std::uniform_int_distribution<std::uint32_t> bits(0x00800000u, 0x7EFFFFFFu);
  for (int i = 0; i < 20000; ++i) {
    float value = std::bit_cast<float>(bits(generator));
    if (i % 2) value = -value;
    const std::string text = PlainDecimal(value);
    EXPECT_EQ(text.find_first_of("eE+"), std::string::npos) << text;
    const NumberReading back = ReadPlainNumber(text, false);
    ASSERT_FALSE(back.problem) << text;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(back.value), std::bit_cast<std::uint32_t>(value))
        << text;
    // What export writes is stored again without a word: export then import
    // stays byte for byte.
    ASSERT_TRUE(back.exact) << text;
  }
}

TEST(ReadPlainNumber, Forms) {
  const struct {
    const char* text;
    bool decimalComma;
    float value;
  } good[] = {
      {"19.95", false, 19.95f}, {"  45678 ", false, 45678},
      {"", false, 0},           {"   ", false, 0},
      {"-3", false, -3},        {"+7", false, 7},
      {".5", false, 0.5f},      {"5.", false, 5},
      {"1.5e3", false, 1500},   {"2E-1", false, 0.2f},
      {"19,95", true, 19.95f},  {"-0", false, 0},
      {"1e-50", false, 0},      {"0.000000000000000000000000000000000000000000000001", false, 0},
  };
  for (const auto& c : good) {
    const NumberReading reading = ReadPlainNumber(c.text, c.decimalComma);
    EXPECT_FALSE(reading.problem) << c.text;
    EXPECT_EQ(reading.value, c.value) << c.text;
    if (c.value == 0) {
      EXPECT_FALSE(std::signbit(reading.value)) << c.text << ": a negative zero";
    }
  }
  const struct {
    const char* text;
    bool decimalComma;
    NumberProblem problem;
  } bad[] = {
      {"12a", false, NumberProblem::kNotANumber},
      {"1,234", false, NumberProblem::kNotANumber},
      {"19.95", true, NumberProblem::kNotANumber},
      {"$5", false, NumberProblem::kNotANumber},
      {"1 2", false, NumberProblem::kNotANumber},
      {"1.2.3", false, NumberProblem::kNotANumber},
      {"--1", false, NumberProblem::kNotANumber},
      {"+-1", false, NumberProblem::kNotANumber},
      {"-+1", false, NumberProblem::kNotANumber},
      {"e5", false, NumberProblem::kNotANumber},
      {"1e", false, NumberProblem::kNotANumber},
      {"inf", false, NumberProblem::kNotANumber},
      {"nan", false, NumberProblem::kNotANumber},
      {"0x10", false, NumberProblem::kNotANumber},
      {".", false, NumberProblem::kNotANumber},
      {"-", false, NumberProblem::kNotANumber},
      {"1e39", false, NumberProblem::kTooLarge},
      {"170141183460469231731687303715884105728", false, NumberProblem::kTooLarge},  // 2^127
  };
  for (const auto& c : bad) {
    const NumberReading reading = ReadPlainNumber(c.text, c.decimalComma);
    ASSERT_TRUE(reading.problem) << c.text;
    EXPECT_EQ(*reading.problem, c.problem) << c.text;
  }
}

TEST(ReadPlainNumber, RoundsOnceToTheNearestSingle) {
  // Just above the midpoint between 1 and the next single: the nearest
  // single is the upper one. Going through a double first would land on the
  // midpoint itself and then round to even, down to 1.
  const NumberReading reading = ReadPlainNumber("1.000000059604644775390625000001", false);
  EXPECT_EQ(reading.value, std::nextafter(1.0f, 2.0f));
  EXPECT_EQ(ReadPlainNumber("1.000000059604644775390625", false).value, 1.0f);  // tie: even
}

TEST(ReadPlainNumber, DecimalsReadAsTheNearestSingleAndJudgedAsAnAmountIs) {
  // Decimals of up to seventeen digits, up to all of them after the point:
  // the short ones are read straight from their digits, the others the long
  // way. Each is the nearest single, exact as the same text read as an
  // amount (always the long way) is, and exact exactly where it writes back
  // as itself.
  std::mt19937 random(23);
  for (int n = 0; n < 300000; ++n) {
    const int length = 1 + static_cast<int>(random() % (n % 4 == 0 ? 17 : 9));
    std::string text = n % 3 == 0 ? "-" : "";
    for (int i = 0; i < length; ++i) text += static_cast<char>('0' + random() % 10);
    const auto point = static_cast<std::size_t>(random() % (static_cast<unsigned>(length) + 1));
    if (point < static_cast<std::size_t>(length)) text.insert(text.size() - point, ".");
    if (n % 5 == 0 && text.find('.') == std::string::npos) {
      text = "0.00" + text.substr(text[0] == '-' ? 1 : 0);
    }
    float nearest = 0;
    std::from_chars(text.data(), text.data() + text.size(), nearest);
    if (nearest == 0) nearest = 0;  // no negative zero is stored
    const NumberReading reading = ReadPlainNumber(text, false);
    const NumberReading amount = ReadAmount(text, false);
    ASSERT_FALSE(reading.problem) << text;
    ASSERT_EQ(reading.value, nearest) << text;
    ASSERT_EQ(amount.value, nearest) << text;
    ASSERT_EQ(reading.exact, amount.exact) << text;
    ASSERT_EQ(reading.exact, SameDecimalValue(text, reading.value)) << text;
    if (n % 7 == 0) {
      std::string comma = text;
      if (const std::size_t at = comma.find('.'); at != std::string::npos) comma[at] = ',';
      const NumberReading withComma = ReadPlainNumber(comma, true);
      ASSERT_EQ(withComma.value, reading.value) << comma;
      ASSERT_EQ(withComma.exact, reading.exact) << comma;
      ASSERT_TRUE(ReadPlainNumber(comma, false).problem || comma == text) << comma;
    }
  }
  // Singles that are the number itself, their steps a half, a quarter, an
  // eighth: exact as the long way judges them.
  for (const char* text : {"1900490.5", "3800490.5", "7600490.5", "8388607.5", "2097152.25",
                           "2097152.75", "1048576.125", "4194304.5", "1234567.8", "6000000.25"}) {
    const NumberReading reading = ReadPlainNumber(text, false);
    const NumberReading amount = ReadAmount(text, false);
    EXPECT_EQ(reading.value, amount.value) << text;
    EXPECT_EQ(reading.exact, amount.exact) << text;
  }
  // On the midpoint between two singles, and just either side of it.
  for (const char* text : {"16777217", "16777217.000000001", "16777216.999999999", "8388608.5",
                           "1.000000059604644775390625", "1.00000005960464477539062500001"}) {
    float nearest = 0;
    std::from_chars(text, text + std::char_traits<char>::length(text), nearest);
    EXPECT_EQ(ReadPlainNumber(text, false).value, nearest) << text;
  }
}

TEST(ReadPlainNumber, ExactOnlyWhereTheStoredValueWritesBackAsTheNumberRead) {
  // Values are compared, not spellings: trailing zeros, an exponent or a
  // leading zero change nothing.
  const struct {
    const char* text;
    bool exact;
    float stored;
  } cases[] = {
      {"19.950", true, 19.95f},
      {"1e3", true, 1000},
      {"0.10", true, 0.1f},
      {"000045678.000", true, 45678},
      {"-0.0", true, 0},
      {"0e-99", true, 0},
      {"1.5E+3", true, 1500},
      {"12345.678", true, 12345.678f},
      {"16777216", true, 16777216},
      {"123456792", true, 123456792},
      {"16777217", false, 16777216},
      // Whole numbers of seven and eight digits, up to 2^24 and past it.
      {"9500500", true, 9500500},
      {"16777215", true, 16777215},
      {"-16777215.000", true, -16777215},
      {"8388609.0", true, 8388609},
      {"8388608.5", false, 8388608},
      {"16777215.5", false, 16777216},
      {"4194304.25", false, 4194304},
      {"4194304.5", true, 4194304.5f},
      {"1000000.01", false, 1000000},
      {"123456789", false, 123456792},
      // From 2^24 on a whole number is written back with every digit: six
      // significant digits are exact only where the single is the number.
      {"89794300", false, 89794304},
      {"1234560000", true, 1234560000},
      {"1e20", false, 1e20f},
      {"-4.5e7", true, -45000000},
      {"99999999999999999999", false, 1e20f},
      {"0.1000000001", false, 0.1f},
      // Below 2^-126 the record holds zero; the smallest it holds, 2^-126,
      // reads back as its shortest decimal, not as its exact expansion.
      {"1e-39", false, 0},
      {"1e-50", false, 0},
      {"1.1754944e-38", true, 0x1p-126f},
      {"0.0000000000000000000000000000000000000117549435082228750796873653722224567781866555677"
       "20875215087517062784172594547271728515625",
       false, 0x1p-126f},
  };
  for (const auto& c : cases) {
    const NumberReading reading = ReadPlainNumber(c.text, false);
    ASSERT_FALSE(reading.problem) << c.text;
    EXPECT_EQ(reading.exact, c.exact) << c.text;
    EXPECT_EQ(reading.value, c.stored) << c.text;
  }
  // Amounts the same way, through their grouping and symbols.
  EXPECT_TRUE(ReadAmount("$1,234.50", false).exact);
  EXPECT_FALSE(ReadAmount("$1,000,000.01", false).exact);
  EXPECT_TRUE(ReadAmount("1.234,50", true).exact);
}

TEST(ReadAmount, SymbolsAndThousandsSeparators) {
  const struct {
    const char* text;
    bool decimalComma;
    float value;
  } good[] = {
      {"$1,234.50", false, 1234.5f},
      {"1234.50", false, 1234.5f},
      {"1.234,50", true, 1234.5f},
      {"1 234,50", true, 1234.5f},
      {"\u20AC 12,00", true, 12},
      {"12.00 EUR", false, 12},
      {"-$5", false, -5},
      {"$-5", false, -5},
      {"1,234,567", false, 1234567},
      {"  $0.50 ", false, 0.5f},
      {"", false, 0},
      {"\u00A3999", false, 999},
      {"1\u00A0234.5", false, 1234.5f},
      {"1'234.5", false, 1234.5f},
  };
  for (const auto& c : good) {
    const NumberReading reading = ReadAmount(c.text, c.decimalComma);
    EXPECT_FALSE(reading.problem) << c.text;
    EXPECT_EQ(reading.value, c.value) << c.text;
  }
  const struct {
    const char* text;
    bool decimalComma;
  } bad[] = {
      {"1,23.5", false},   {"12,34", false},     {"1,2345", false},  {",123", false},
      {"1.234,50", false}, {"$", false},         {"5$5", false},     {"1e5", false},
      {"--5", false},      {"12 apples", false}, {"1.2345,5", true},
  };
  for (const auto& c : bad) {
    EXPECT_TRUE(ReadAmount(c.text, c.decimalComma).problem) << c.text;
  }
}

TEST(RoundedNumbers, WholeAndTwoDecimalsHalvesAwayFromZero) {
  const struct {
    float value;
    const char* whole;
    const char* cents;
  } cases[] = {
      {46000.5f, "46001", "46000.50"},
      {-46000.5f, "-46001", "-46000.50"},
      {0.5f, "1", "0.50"},
      {19.95f, "20", "19.95"},
      {0.125f, "0", "0.13"},
      {0, "0", "0.00"},
      {-0.001f, "0", "0.00"},
      {45678, "45678", "45678.00"},
      {1e30f, "1000000015047466219876688855040", "1000000015047466219876688855040.00"},
      // The largest stored magnitude, 39 digits, with a sign before them.
      {-0x1.fffffep126f, "-170141173319264429905852091742258462720",
       "-170141173319264429905852091742258462720.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WholeNumber(c.value), c.whole) << c.value;
    EXPECT_EQ(TwoDecimals(c.value), c.cents) << c.value;
  }
}

}  // namespace
}  // namespace odovant
