#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace odovant {

// The shortest plain decimal that reads back as the same single: no
// exponent, no grouping, no symbol ("19.95", "45678", "0.5", "-3").
void AppendPlainNumber(float value, std::string& out);
std::string PlainDecimal(float value);

// Why a number does not read.
enum class NumberProblem {
  kNotANumber,  // not one number in the accepted form
  kTooLarge,    // a number, but beyond what a record can store
};

// A number read into a single, rounded once to the nearest, and then to
// what a record can hold (magnitudes below 2^-126 are stored as zero). Outer
// blanks are ignored and an empty text reads as 0. The form: an optional
// sign, digits with at most one decimal mark ('.' or, with decimalComma,
// ','), and an optional exponent ("1.5e3"). Nothing else: no grouping, no
// symbol.
struct NumberReading {
  float value = 0;  // as it will be stored
  std::optional<NumberProblem> problem;
  // Whether the stored value, written as export writes it (PlainDecimal),
  // is the number read: "19.950", "1e3" and "0.10" are, 16777217 and
  // 1000000.01 are not (they are stored as 16777216 and 1000000).
  bool exact = true;
};
NumberReading ReadPlainNumber(std::string_view text, bool decimalComma);

// An amount as other programs and people write it: the plain form, and also
// a currency symbol or code before or after it ("$1,234.50", "1234.50 EUR",
// "-$5"), thousands separators in groups of three (',' or, with
// decimalComma, '.'; blanks and no-break spaces with either), no exponent.
NumberReading ReadAmount(std::string_view text, bool decimalComma);

// Whether the decimal "[-]digits[.digits][e[+-]digits]" has the same value
// as PlainDecimal(stored) (values compared, not spellings).
bool SameDecimalValue(std::string_view decimal, float stored);

// The value a record stores for a single: zero below 2^-126.
float StoredSingle(float value);

// A whole number, halves away from zero, from the float's exact value
// ("46001" for 46000.5).
std::string WholeNumber(float value);
// Two decimals, halves away from zero, from the float's exact value ("0.50").
std::string TwoDecimals(float value);

}  // namespace odovant
