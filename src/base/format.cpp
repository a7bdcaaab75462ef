#include "base/format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace odovant {
namespace {

using FieldKind = FormatPattern::Kind;

}  // namespace

// Splits a pattern into the literal text around its field and the field's
// shape.
class FormatPatternParser {
 public:
  // Reads a numeric field starting at pattern[pos] (a "#", or a "."
  // followed by "#") and returns the position just after it.
  static std::size_t ReadNumberField(std::string_view pattern, std::size_t pos,
                                     FormatPattern& out) {
    const std::size_t size = pattern.size();
    while (pos < size) {
      if (pattern[pos] == '#') {
        ++out.wholePositions_;
        ++pos;
      } else if (pattern[pos] == ',' && out.wholePositions_ > 0) {
        // Commas belong to the field only when another "#" follows them.
        std::size_t next = pos;
        while (next < size && pattern[next] == ',') ++next;
        if (next == size || pattern[next] != '#') break;
        out.wholePositions_ += static_cast<int>(next - pos);
        out.hasCommas_ = true;
        pos = next;
      } else {
        break;
      }
    }
    if (pos + 1 < size && pattern[pos] == '.' && pattern[pos + 1] == '#') {
      out.hasPoint_ = true;
      ++pos;
      while (pos < size && pattern[pos] == '#') {
        ++out.decimals_;
        ++pos;
      }
    }
    return pos;
  }

  static void Parse(std::string_view pattern, FormatPattern& result) {
    std::string* literal = &result.prefix_;
    const std::size_t size = pattern.size();
    std::size_t pos = 0;
    while (pos < size) {
      const char c = pattern[pos];
      if (c == '_') {
        // "_" makes the next character literal; a trailing "_" is itself literal.
        *literal += pos + 1 < size ? pattern[pos + 1] : '_';
        pos += 2;
        continue;
      }
      if (result.kind_ == FieldKind::kNone) {
        if (c == '#' || (c == '.' && pos + 1 < size && pattern[pos + 1] == '#')) {
          result.kind_ = FieldKind::kNumber;
          pos = ReadNumberField(pattern, pos, result);
          literal = &result.suffix_;
          continue;
        }
        if (c == '\\') {
          std::size_t close = pos + 1;
          while (close < size && pattern[close] == ' ') ++close;
          if (close < size && pattern[close] == '\\') {
            result.kind_ = FieldKind::kText;
            result.textWidth_ = static_cast<int>(close - pos + 1);
            pos = close + 1;
            literal = &result.suffix_;
            continue;
          }
        }
      }
      *literal += c;
      ++pos;
    }
  }

  static const std::string& Text(const FormatPattern& pattern) { return pattern.text_; }
};

FormatPattern::FormatPattern(std::string_view pattern) : text_(pattern) {
  FormatPatternParser::Parse(pattern, *this);
}

void FormatPattern::Require(Kind kind) const {
  if (kind_ == kind) return;
  const char* what = kind == Kind::kNumber ? "numeric" : "text";
  throw std::invalid_argument("format pattern \"" + text_ + "\" has no " + what + " field");
}

namespace {

// The parsed form of a pattern given as text. The program formats with a
// handful of patterns, over and over: the last few parsed are kept, so a
// row of a long report does not parse its patterns again.
const FormatPattern& ShapeOf(std::string_view pattern) {
  static constexpr std::size_t kKept = 16;
  thread_local std::array<std::optional<FormatPattern>, kKept> kept;
  thread_local std::size_t used = 0;
  thread_local std::size_t next = 0;
  // Where each pattern was last found, by a hint of its text: a report's
  // handful of patterns are each found at the first look.
  thread_local std::array<std::uint8_t, 64> lastAt{};
  const std::size_t hint =
      pattern.empty() ? 0
                      : (pattern.size() * 7 + static_cast<unsigned char>(pattern.back()) * 3 +
                         static_cast<unsigned char>(pattern[pattern.size() / 2])) %
                            lastAt.size();
  const auto same = [&](std::size_t at) { return FormatPatternParser::Text(*kept[at]) == pattern; };
  if (const std::size_t at = lastAt[hint]; at < used && same(at)) return *kept[at];
  for (std::size_t i = 0; i < used; ++i) {
    if (same(i)) {
      lastAt[hint] = static_cast<std::uint8_t>(i);
      return *kept[i];
    }
  }
  kept[next].emplace(pattern);
  const FormatPattern& parsed = *kept[next];
  lastAt[hint] = static_cast<std::uint8_t>(next);
  next = (next + 1) % kKept;
  if (used < kKept) ++used;
  return parsed;
}

// An unsigned integer of up to kLimbCount * 9 decimal digits, held as base
// 10^9 limbs, least significant first. The largest value it has to hold is a
// 24-bit float mantissa times 5^149 (112 digits) for the smallest subnormal.
class Decimal {
 public:
  explicit Decimal(std::uint32_t value) {
    limbs_[0] = value % kBase;
    limbs_[1] = value / kBase;
    used_ = limbs_[1] != 0 ? 2 : 1;
  }

  void MultiplyByPowerOf(std::uint32_t factor, int exponent) {
    // Multiply by the largest power of factor that keeps every partial
    // product within 64 bits (factor^chunk < 2^32), then by the rest.
    std::uint32_t chunkFactor = 1;
    int chunk = 0;
    while (chunkFactor <= UINT32_MAX / factor) {
      chunkFactor *= factor;
      ++chunk;
    }
    for (; exponent >= chunk; exponent -= chunk) MultiplyBy(chunkFactor);
    std::uint32_t rest = 1;
    for (; exponent > 0; --exponent) rest *= factor;
    if (rest != 1) MultiplyBy(rest);
  }

  // The decimal digits without leading zeros ("0" for zero).
  std::string Digits() const {
    std::string digits = std::to_string(limbs_[used_ - 1]);
    for (int i = used_ - 2; i >= 0; --i) {
      char group[9];
      std::uint32_t limb = limbs_[i];
      for (int k = 8; k >= 0; --k) {
        group[k] = static_cast<char>('0' + limb % 10);
        limb /= 10;
      }
      digits.append(group, sizeof group);
    }
    return digits;
  }

 private:
  static constexpr std::uint32_t kBase = 1'000'000'000;
  static constexpr int kLimbCount = 14;

  void MultiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < used_; ++i) {
      const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    while (carry != 0) {
      if (used_ == kLimbCount) throw std::logic_error("Decimal overflow");
      limbs_[used_++] = static_cast<std::uint32_t>(carry % kBase);
      carry /= kBase;
    }
  }

  std::array<std::uint32_t, kLimbCount> limbs_{};
  int used_ = 1;
};

// Adds one to a string of decimal digits.
void Increment(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

// The digits of |value| * 10^decimals rounded to a whole number, halves away
// from zero, computed from the float's exact binary value in decimal digits.
// Returns "" for a result of zero; otherwise there are no leading zeros.
std::string SlowRoundedDigits(float value, int decimals) {
  // |value| == mantissa * 2^exponent with a 24-bit integer mantissa.
  int exponent = 0;
  const float fraction = std::frexp(std::fabs(value), &exponent);
  auto mantissa = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
  exponent -= 24;
  while ((mantissa & 1) == 0) {
    mantissa >>= 1;
    ++exponent;
  }

  // The exact value is digits * 10^-scale: m * 2^-k == m * 5^k / 10^k.
  Decimal exact(mantissa);
  int scale = 0;
  if (exponent >= 0) {
    exact.MultiplyByPowerOf(2, exponent);
  } else {
    scale = -exponent;
    exact.MultiplyByPowerOf(5, scale);
  }
  std::string digits = exact.Digits();

  if (scale <= decimals) return digits.append(static_cast<std::size_t>(decimals - scale), '0');

  // Drop the digits beyond the wanted decimals; the first dropped digit
  // decides: 5 or more is at least half a unit, so the kept part rounds up.
  const auto dropped = static_cast<std::size_t>(scale - decimals);
  if (dropped > digits.size()) return "";  // below a tenth of a unit
  const std::size_t kept = digits.size() - dropped;
  const bool roundUp = digits[kept] >= '5';
  digits.erase(kept);
  if (roundUp) Increment(digits);
  return digits;
}

// "00" to "99", for writing numbers two digits at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The same digits, worked out in 64 bits when they fit there (the usual
// case, without any allocation) and held in small, or else in large.
class RoundedDigits {
 public:
  RoundedDigits(float value, int decimals) {
    if (value == 0.0f) return;
    if (const auto magnitude = RoundedMagnitude(value, decimals)) {
      if (*magnitude == 0) return;
      const auto end = std::to_chars(small_.data(), small_.data() + small_.size(), *magnitude).ptr;
      digits_ = std::string_view(small_.data(), static_cast<std::size_t>(end - small_.data()));
      return;
    }
    large_ = SlowRoundedDigits(value, decimals);
    digits_ = large_;
  }
  RoundedDigits(const RoundedDigits&) = delete;
  RoundedDigits& operator=(const RoundedDigits&) = delete;

  std::string_view View() const { return digits_; }

 private:
  std::array<char, 24> small_{};
  std::string large_;
  std::string_view digits_;
};

}  // namespace

void FormattedText::Reserve(std::size_t size) {
  if (size <= kInPlace) return;
  large_ = true;
  text_.reserve(size);
}

FormattedText FormatNumberInPlace(const FormatPattern& shape, float value) {
  shape.Require(FieldKind::kNumber);
  const auto width = static_cast<std::size_t>(shape.NumberWidth());
  FormattedText out;

  if (!std::isfinite(value)) {
    out.Reserve(shape.prefix_.size() + 1 + width + shape.suffix_.size());
    out.Append(shape.prefix_);
    out.Fill('%', 1);
    out.Fill('*', width);
    out.Append(shape.suffix_);
    return out;
  }

  const std::optional<std::uint64_t> magnitude =
      value == 0.0f ? std::optional<std::uint64_t>(0) : RoundedMagnitude(value, shape.decimals_);
  if (magnitude) {
    // The usual case: the digits written from the right, the decimals
    // (zeros on the left of a result below one unit), the point, the whole
    // part with its commas ("0" at least) and the sign; then the whole
    // result straight into place.
    std::array<char, 40> body;
    char* const end = body.data() + body.size();
    char* at = end;
    std::uint64_t rest = *magnitude;
    // Two digits at a time where they can be.
    const auto pair = [&at](std::uint64_t value) {
      at -= 2;
      std::memcpy(at, kDigitPairs.data() + 2 * value, 2);
    };
    const auto digit = [&at](std::uint64_t value) { *--at = static_cast<char>('0' + value); };
    if (shape.hasPoint_) {
      int left = shape.decimals_;
      for (; left >= 2; left -= 2) {
        pair(rest % 100);
        rest /= 100;
      }
      if (left == 1) {
        digit(rest % 10);
        rest /= 10;
      }
      *--at = '.';
    }
    if (shape.hasCommas_) {
      for (; rest >= 1000; rest /= 1000) {
        const std::uint64_t group = rest % 1000;
        digit(group % 10);
        pair(group / 10);
        *--at = ',';
      }
    } else {
      for (; rest >= 100; rest /= 100) pair(rest % 100);
    }
    // The leading one to three digits ("0" for a whole part of zero).
    if (rest >= 100) {
      digit(rest % 10);
      pair(rest / 10);
    } else if (rest >= 10) {
      pair(rest);
    } else {
      digit(rest);
    }
    // A value that rounds to zero is written without a sign.
    if (std::signbit(value) && *magnitude != 0) *--at = '-';
    const auto bodySize = static_cast<std::size_t>(end - at);
    const std::size_t fill = bodySize > width ? 1 : width - bodySize;
    const std::size_t size = shape.prefix_.size() + fill + bodySize + shape.suffix_.size();
    if (size <= FormattedText::kInPlace) {
      char* to = out.chars_.data();
      to = std::copy(shape.prefix_.begin(), shape.prefix_.end(), to);
      to = std::fill_n(to, fill, bodySize > width ? '%' : ' ');
      to = std::copy(at, end, to);
      std::copy(shape.suffix_.begin(), shape.suffix_.end(), to);
      out.size_ = size;
      return out;
    }
  }

  const RoundedDigits rounded(value, shape.decimals_);
  const std::string_view digits = rounded.View();
  const auto decimals = static_cast<std::size_t>(shape.decimals_);
  // A value that rounds to zero is written without a sign.
  const bool minus = std::signbit(value) && !digits.empty();
  // A result below one unit is written as "0" and, with a point, the
  // decimals filled with zeros on the left.
  const bool belowOne = digits.size() <= decimals;
  const std::string_view whole = belowOne ? "0" : digits.substr(0, digits.size() - decimals);
  const std::string_view fraction = belowOne ? digits : digits.substr(whole.size());
  const std::size_t commas = shape.hasCommas_ && !belowOne ? (whole.size() - 1) / 3 : 0;
  const std::size_t bodySize =
      (minus ? 1 : 0) + whole.size() + commas + (shape.hasPoint_ ? 1 + decimals : 0);
  const std::size_t fill = bodySize > width ? 1 : width - bodySize;
  const std::size_t size = shape.prefix_.size() + fill + bodySize + shape.suffix_.size();

  if (size <= FormattedText::kInPlace) {
    // The usual case: written straight into the result, no allocation.
    char* at = out.chars_.data();
    const auto put = [&at](std::string_view text) { at = std::copy(text.begin(), text.end(), at); };
    put(shape.prefix_);
    std::memset(at, bodySize > width ? '%' : ' ', fill);
    at += fill;
    if (minus) *at++ = '-';
    if (commas > 0) {
      // The first group holds one to three digits, the others three each.
      std::size_t group = whole.size() - 3 * commas;
      put(whole.substr(0, group));
      for (; group < whole.size(); group += 3) {
        *at++ = ',';
        put(whole.substr(group, 3));
      }
    } else {
      put(whole);
    }
    if (shape.hasPoint_) {
      *at++ = '.';
      std::memset(at, '0', decimals - fraction.size());
      at += decimals - fraction.size();
      put(fraction);
    }
    put(shape.suffix_);
    out.size_ = size;
    return out;
  }

  out.Reserve(size);
  out.Append(shape.prefix_);
  out.Fill(bodySize > width ? '%' : ' ', fill);
  if (minus) out.Fill('-', 1);
  if (commas > 0) {
    for (std::size_t i = 0; i < whole.size(); ++i) {
      if (i != 0 && (whole.size() - i) % 3 == 0) out.Fill(',', 1);
      out.Fill(whole[i], 1);
    }
  } else {
    out.Append(whole);
  }
  if (shape.hasPoint_) {
    out.Fill('.', 1);
    out.Fill('0', decimals - fraction.size());
    out.Append(fraction);
  }
  out.Append(shape.suffix_);
  return out;
}

FormattedText FormatTextInPlace(const FormatPattern& shape, std::string_view text) {
  shape.Require(FieldKind::kText);
  const auto width = static_cast<std::size_t>(shape.textWidth_);
  FormattedText out;
  const std::size_t size = shape.prefix_.size() + width + shape.suffix_.size();
  if (size <= FormattedText::kInPlace) {
    const std::string_view kept = text.substr(0, width);
    char* to = std::copy(shape.prefix_.begin(), shape.prefix_.end(), out.chars_.data());
    to = std::copy(kept.begin(), kept.end(), to);
    to = std::fill_n(to, width - kept.size(), ' ');
    std::copy(shape.suffix_.begin(), shape.suffix_.end(), to);
    out.size_ = size;
    return out;
  }
  out.Reserve(size);
  out.Append(shape.prefix_);
  out.Append(text.substr(0, width));
  if (text.size() < width) out.Fill(' ', width - text.size());
  out.Append(shape.suffix_);
  return out;
}

FormattedText FormatNumberInPlace(std::string_view pattern, float value) {
  return FormatNumberInPlace(ShapeOf(pattern), value);
}

FormattedText FormatTextInPlace(std::string_view pattern, std::string_view text) {
  return FormatTextInPlace(ShapeOf(pattern), text);
}

FormattedText PlainNumberInPlace(long long value) {
  // Negate in unsigned arithmetic so the most negative value has a magnitude.
  const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
  // A sign, at most 20 digits and a blank: always in place.
  FormattedText out;
  char* const first = out.chars_.data();
  first[0] = value < 0 ? '-' : ' ';
  char* const end = std::to_chars(first + 1, first + FormattedText::kInPlace - 1, magnitude).ptr;
  *end = ' ';
  out.size_ = static_cast<std::size_t>(end + 1 - first);
  return out;
}

std::string FormatNumber(std::string_view pattern, float value) {
  return std::string(FormatNumberInPlace(pattern, value).View());
}

std::string FormatText(std::string_view pattern, std::string_view text) {
  return std::string(FormatTextInPlace(pattern, text).View());
}

std::string PlainNumber(long long value) {
  return std::string(PlainNumberInPlace(value).View());
}

}  // namespace odovant
