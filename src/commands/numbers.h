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

// A number read into a single, rounded once to the nearest. Outer blanks are
// ignored and an empty text reads as 0. The form: an optional sign, digits
// with at most one decimal mark ('.' or, with decimalComma, ','), and an
// optional exponent ("1.5e3"). Nothing else: no grouping, no symbol.
struct NumberReading {
  float value = 0;
  std::optional<NumberProblem> problem;
};
NumberReading ReadPlainNumber(std::string_view text, bool decimalComma);

// An amount as other programs and people write it: the plain form, and also
// a currency symbol or code before or after it ("$1,234.50", "1234.50 EUR",
// "-$5"), thousands separators in groups of three (',' or, with
// decimalComma, '.'; blanks and no-break spaces with either), no exponent.
NumberReading ReadAmount(std::string_view text, bool decimalComma);

// A whole number, halves away from zero, from the float's exact value
// ("46001" for 46000.5).
std::string WholeNumber(float value);
// Two decimals, halves away from zero, from the float's exact value ("0.50").
std::string TwoDecimals(float value);

}  // namespace odovant
