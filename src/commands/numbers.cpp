#include "commands/numbers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "base/format.h"

namespace odovant {
namespace {

// The largest magnitude a stored number can hold is just under 2^127.
constexpr float kStoredLimit = 0x1p127f;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view TrimBlanks(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A decimal "[-]digits[.digits][e[+-]digits]" as its value: the sign, the
// significant digits (no leading or trailing zeros; none for zero) and the
// power of ten of the last of them.
struct DecimalValue {
  bool negative = false;
  std::string digits;
  long long exponent = 0;
};

DecimalValue ValueOf(std::string_view text) {
  DecimalValue value;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) value.negative = text[i++] == '-';
  bool afterPoint = false;
  long long fraction = 0;  // digits after the point
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    const char c = text[i];
    if (c == '.') {
      afterPoint = true;
      continue;
    }
    if (afterPoint) ++fraction;
    if (c != '0' || !value.digits.empty()) value.digits += c;
  }
  long long power = 0;
  if (i < text.size()) {
    ++i;
    bool minus = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) minus = text[i++] == '-';
    // An exponent past any stored magnitude only needs to stay past it.
    for (; i < text.size(); ++i) power = std::min(power * 10 + (text[i] - '0'), 1'000'000'000LL);
    if (minus) power = -power;
  }
  std::size_t trailing = 0;
  while (trailing < value.digits.size() &&
         value.digits[value.digits.size() - 1 - trailing] == '0') {
    ++trailing;
  }
  value.digits.resize(value.digits.size() - trailing);
  value.exponent = power - fraction + static_cast<long long>(trailing);
  return value;
}

// How many significant digits a decimal has (from its first non-zero digit
// to its last), counted without building them.
std::size_t SignificantDigits(std::string_view text) {
  std::size_t seen = 0;  // digits from the first non-zero one on
  std::size_t last = 0;  // ... up to the last non-zero one
  for (const char c : text) {
    if (c == 'e' || c == 'E') break;
    if (!IsDigit(c) || (c == '0' && seen == 0)) continue;
    ++seen;
    if (c != '0') last = seen;
  }
  return last;
}

// Reads a number already shaped as "[-]digits[.digits][e[+-]digits]".
// Whether a decimal "[-]digits[.digits][e...]" is a whole number as written:
// no exponent, and zeros alone after the point.
bool WholeDecimal(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view after = point == std::string_view::npos ? "" : text.substr(point + 1);
  if (text.find_first_of("eE") != std::string_view::npos) return false;
  return after.find_first_not_of('0') == std::string_view::npos;
}

NumberReading Convert(const std::string& shaped) {
  NumberReading reading;
  float value = 0;
  const char* end = shaped.data() + shaped.size();
  const auto [ptr, error] = std::from_chars(shaped.data(), end, value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // Too small: zero is the nearest the record holds, and it is not the
    // number read; too large fails.
    if (std::fabs(std::strtod(shaped.c_str(), nullptr)) < 1) {
      reading.exact = false;
      return reading;
    }
    reading.problem = NumberProblem::kTooLarge;
    return reading;
  }
  if (error != std::errc() || ptr != end) {
    reading.problem = NumberProblem::kNotANumber;
    return reading;
  }
  if (!std::isfinite(value) || std::fabs(value) >= kStoredLimit) {
    reading.problem = NumberProblem::kTooLarge;
    return reading;
  }
  reading.value = StoredSingle(value);
  // A whole number below 2^24 is held exactly and written back as itself.
  if (std::fabs(reading.value) < 0x1p24f && reading.value == std::trunc(reading.value) &&
      WholeDecimal(shaped)) {
    reading.exact = true;
    return reading;
  }
  // Up to six significant digits, a number below 2^24 comes back as
  // itself; zero is exact when the text is. From 2^24 on every digit of the
  // whole number is written back (89794300 is held as 89794304), so the
  // value kept decides.
  const std::size_t digits = SignificantDigits(shaped);
  reading.exact = digits == 0 ||
                  (digits <= 6 && reading.value != 0 && std::fabs(reading.value) < 0x1p24f) ||
                  SameDecimalValue(shaped, reading.value);
  return reading;
}

// Room for a sign and the 39 digits of the largest stored magnitude, so that
// no value is ever too wide for its pattern.
const std::string_view kAmountPattern = "########################################";
const std::string_view kCentsPattern = "########################################.##";

std::string Unpadded(std::string text) {
  const std::size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? text : text.substr(start);
}

// A currency symbol or a three-letter code at the start of text; its length.
std::size_t CurrencyAt(std::string_view text) {
  static constexpr std::string_view kSymbols[] = {"US$",    "$",      "\u20AC", "\u00A3", "\u00A5",
                                                  "\u20A9", "\u20B9", "\u20BD", "\u20BA", "\u20AA",
                                                  "\u00A2", "\u20A3", "\u20B1"};
  for (const std::string_view symbol : kSymbols) {
    if (text.substr(0, symbol.size()) == symbol) return symbol.size();
  }
  if (text.size() >= 3) {
    bool letters = true;
    for (std::size_t i = 0; i < 3; ++i) letters = letters && text[i] >= 'A' && text[i] <= 'Z';
    if (letters && (text.size() == 3 || !(text[3] >= 'A' && text[3] <= 'Z'))) return 3;
  }
  return 0;
}

// A blank or a no-break space (plain or narrow) at the start of text; its
// length.
std::size_t SpaceAt(std::string_view text) {
  if (!text.empty() && text[0] == ' ') return 1;
  if (text.substr(0, 2) == "\u00A0") return 2;
  if (text.substr(0, 3) == "\u202F") return 3;
  return 0;
}

std::string_view TrimSpaces(std::string_view text) {
  for (;;) {
    if (const std::size_t n = SpaceAt(text)) {
      text.remove_prefix(n);
    } else if (!text.empty() && text[0] == '\t') {
      text.remove_prefix(1);
    } else {
      break;
    }
  }
  for (;;) {
    if (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
      text.remove_suffix(1);
    } else if (text.size() >= 2 && text.substr(text.size() - 2) == "\u00A0") {
      text.remove_suffix(2);
    } else if (text.size() >= 3 && text.substr(text.size() - 3) == "\u202F") {
      text.remove_suffix(3);
    } else {
      break;
    }
  }
  return text;
}

// A number "[-+]digits[mark digits]" (its form checked) of at most fifteen
// digits read straight from them: that whole (below 2^53) and the power of
// ten are exact doubles, so their quotient is
// the nearest double to the number, and rounding it to a single gives the
// nearest single unless it falls on a midpoint between two (then the long
// way decides). Exact as Convert judges it. False where the number is not of
// that kind.
bool QuickNumber(std::string_view text, std::size_t markAt, std::size_t digits,
                 NumberReading& reading) {
  // Fifteen digits make less than 2^53.
  if (digits > 15) return false;
  std::uint64_t whole = 0;
  int index = 0;                // the digits read
  int first = -1;               // the first that is not 0
  int lastNonZero = -1;         // ... and the last
  int after = 0;                // the digits after the mark
  int places = 0;               // ... up to the last that is not 0
  std::uint32_t lastDigit = 0;  // ... and that digit
  const bool negative = text[0] == '-';
  const std::size_t point = markAt == std::string_view::npos ? text.size() : markAt;
  for (std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0; i < point; ++i, ++index) {
    const auto digit = static_cast<std::uint32_t>(text[i] - '0');
    whole = whole * 10 + digit;
    if (digit != 0) {
      if (first < 0) first = index;
      lastNonZero = index;
    }
  }
  for (std::size_t i = point + 1; i < text.size(); ++i, ++index) {
    const auto digit = static_cast<std::uint32_t>(text[i] - '0');
    whole = whole * 10 + digit;
    ++after;
    if (digit != 0) {
      if (first < 0) first = index;
      lastNonZero = index;
      places = after;
      lastDigit = digit;
    }
  }
  const bool fraction = places > 0;                          // a digit other than 0 after the mark
  const int last = first < 0 ? 0 : lastNonZero - first + 1;  // the significant digits
  static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const double nearest =
      after == 0 ? static_cast<double>(whole) : static_cast<double>(whole) / kTens[after];
  const auto single = static_cast<float>(nearest);
  if (static_cast<double>(single) != nearest) {
    // The single on the other side of the number (both are above 0).
    const auto bits = std::bit_cast<std::uint32_t>(single);
    const float other =
        std::bit_cast<float>(static_cast<double>(single) < nearest ? bits + 1 : bits - 1);
    if (2 * nearest == static_cast<double>(single) + static_cast<double>(other)) {
      return false;
    }
  }
  reading.value = StoredSingle(negative ? -single : single);
  // A whole number below 2^24 is held exactly; up to six significant digits
  // one below 2^24 comes back as itself (as Convert has it).
  if (single < 0x1p24f && (!fraction || (last > 0 && last <= 6))) {
    reading.exact = true;
    return true;
  }
  // The single is the number itself (as 1000009.5 is), and every decimal
  // with fewer places (the digits after the point up to the last that is
  // not 0, d) lies more than half a step from it: those nearest it are
  // min(d, 10 - d) / 10^places away. Then it writes back as itself. Both
  // products are exact in a double (24 bits by at most 29; a power of two by
  // a power of ten).
  if (after <= 12 && static_cast<double>(single) * kTens[after] == static_cast<double>(whole)) {
    const float step = std::bit_cast<float>(std::bit_cast<std::uint32_t>(single) + 1) - single;
    const auto nearestShorter = std::min(lastDigit, 10 - lastDigit);
    if (static_cast<double>(step) * kTens[places] < 2.0 * nearestShorter) {
      reading.exact = true;
      return true;
    }
  }
  std::string shaped(text.substr(text[0] == '+' ? 1 : 0));
  if (markAt != std::string_view::npos) shaped[markAt - (text[0] == '+' ? 1 : 0)] = '.';
  reading.exact = SameDecimalValue(shaped, reading.value);
  return true;
}

}  // namespace

void AppendPlainNumber(float value, std::string& out) {
  char digits[64];
  // Below 2^24 a whole number is its own shortest form (the usual mileage).
  if (std::fabs(value) < 0x1p24f && value == std::trunc(value)) {
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<long>(value)).ptr;
    out.append(digits, end);
    return;
  }
  // A stored number is below 2^127 (39 digits); the fixed form of the
  // smallest ones takes more than 64 characters and needs the long way.
  const auto result = std::to_chars(digits, digits + sizeof digits, value == 0 ? 0.0f : value,
                                    std::chars_format::fixed);
  if (result.ec == std::errc()) {
    out.append(digits, result.ptr);
    return;
  }
  char longer[256];
  const auto again = std::to_chars(longer, longer + sizeof longer, value, std::chars_format::fixed);
  out.append(longer, again.ptr);
}

std::string PlainDecimal(float value) {
  std::string out;
  AppendPlainNumber(value, out);
  return out;
}

NumberReading ReadPlainNumber(std::string_view text, bool decimalComma) {
  // The usual amount or mileage: digits with a mark among them perhaps,
  // nothing else, its form known in one pass. Up to seven digits both
  // numbers of the division are exact singles (below 2^24), so the quotient
  // is the nearest single to the number, as QuickNumber finds it; a whole
  // number or one of up to six digits is exact. Longer ones go to
  // QuickNumber at once, the others the usual way.
  if (!text.empty() && text.size() <= 16) {
    const char mark = decimalComma ? ',' : '.';
    std::uint64_t whole = 0;
    std::size_t markAt = std::string_view::npos;
    bool plain = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto digit = static_cast<std::uint32_t>(text[i] - '0');
      if (digit <= 9) {
        whole = whole * 10 + digit;
      } else if (text[i] == mark && markAt == std::string_view::npos) {
        markAt = i;
      } else {
        plain = false;
        break;
      }
    }
    const std::size_t digits = text.size() - (markAt == std::string_view::npos ? 0 : 1);
    const std::size_t after = markAt == std::string_view::npos ? 0 : text.size() - 1 - markAt;
    if (plain && digits >= 1 && digits <= 7 && (after == 0 || digits <= 6)) {
      static constexpr float kTens[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f};
      NumberReading reading;
      reading.value = StoredSingle(static_cast<float>(whole) / kTens[after]);
      return reading;
    }
    NumberReading quick;
    if (plain && digits >= 1 && QuickNumber(text, markAt, digits, quick)) return quick;
  }
  text = TrimBlanks(text);
  if (text.empty()) return {};
  NumberReading bad;
  bad.problem = NumberProblem::kNotANumber;
  // The form is checked here; the conversion then reads exactly it.
  std::size_t pos = text[0] == '-' || text[0] == '+' ? 1 : 0;
  const char mark = decimalComma ? ',' : '.';
  std::size_t digits = 0;
  std::size_t markAt = std::string_view::npos;
  for (; pos < text.size(); ++pos) {
    if (IsDigit(text[pos])) {
      ++digits;
    } else if (text[pos] == mark && markAt == std::string_view::npos) {
      markAt = pos;
    } else {
      break;
    }
  }
  if (digits == 0) return bad;
  if (pos == text.size()) {
    NumberReading quick;
    if (QuickNumber(text, markAt, digits, quick)) return quick;
  }
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    if (pos == start) return bad;
  }
  if (pos != text.size()) return bad;
  std::string shaped(text.substr(text[0] == '+' ? 1 : 0));
  if (markAt != std::string_view::npos) shaped[markAt - (text[0] == '+' ? 1 : 0)] = '.';
  return Convert(shaped);
}

NumberReading ReadAmount(std::string_view text, bool decimalComma) {
  NumberReading bad;
  bad.problem = NumberProblem::kNotANumber;
  text = TrimSpaces(text);
  if (text.empty()) return {};

  // One sign, before or after a leading symbol ("-$5", "$-5").
  bool minus = false;
  bool hasSign = false;
  const auto takeSign = [&] {
    if (hasSign || text.empty() || (text[0] != '-' && text[0] != '+')) return;
    minus = text[0] == '-';
    hasSign = true;
    text.remove_prefix(1);
  };
  takeSign();
  bool currency = false;
  if (const std::size_t n = CurrencyAt(text)) {
    currency = true;
    text = TrimSpaces(text.substr(n));
    takeSign();
  }
  // A symbol or code after the number.
  if (!currency) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (IsDigit(text[i]) || text[i] == '.' || text[i] == ',' || SpaceAt(text.substr(i)) ||
          text[i] == '\'') {
        continue;
      }
      const std::string_view tail = text.substr(i);
      if (CurrencyAt(tail) == tail.size()) {
        text = TrimSpaces(text.substr(0, i));
        currency = true;
      }
      break;
    }
  }

  const char mark = decimalComma ? ',' : '.';
  const char group = decimalComma ? '.' : ',';
  std::string shaped = minus ? "-" : "";
  std::size_t pos = 0;
  int groupDigits = -1;  // digits since the last separator; -1 before any
  int leadDigits = 0;
  bool any = false;
  while (pos < text.size()) {
    const char c = text[pos];
    if (IsDigit(c)) {
      shaped += c;
      any = true;
      if (groupDigits >= 0) {
        ++groupDigits;
      } else {
        ++leadDigits;
      }
      ++pos;
      continue;
    }
    std::size_t separator = 0;
    if (c == group || c == '\'') {
      separator = 1;
    } else {
      separator = SpaceAt(text.substr(pos));
    }
    if (separator == 0) break;
    // Each separator follows a whole group: 1 to 3 digits first, then 3.
    if ((groupDigits < 0 && (leadDigits < 1 || leadDigits > 3)) ||
        (groupDigits >= 0 && groupDigits != 3)) {
      return bad;
    }
    groupDigits = 0;
    pos += separator;
  }
  if (groupDigits >= 0 && groupDigits != 3) return bad;
  if (pos < text.size() && text[pos] == mark) {
    shaped += '.';
    ++pos;
    while (pos < text.size() && IsDigit(text[pos])) {
      shaped += text[pos++];
      any = true;
    }
  }
  if (!any || pos != text.size()) return bad;
  return Convert(shaped);
}

float StoredSingle(float value) {
  if (std::fabs(value) < 0x1p-126f) return 0.0f;  // no negative zero either
  return value;
}

bool SameDecimalValue(std::string_view decimal, float stored) {
  const DecimalValue read = ValueOf(decimal);
  const DecimalValue kept = ValueOf(PlainDecimal(stored));
  if (read.digits.empty() || kept.digits.empty()) return read.digits.empty() && kept.digits.empty();
  return read.negative == kept.negative && read.digits == kept.digits &&
         read.exponent == kept.exponent;
}

std::string WholeNumber(float value) {
  return Unpadded(FormatNumber(kAmountPattern, value));
}

std::string TwoDecimals(float value) {
  return Unpadded(FormatNumber(kCentsPattern, value));
}

}  // namespace odovant
