#include "console/format.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace odovant {
namespace {

enum class FieldKind { kNone, kNumber, kText };

// A pattern split into the literal text around its field and the field's
// shape. Only the first field counts; field characters after it are literal.
struct Pattern {
  std::string prefix_;
  std::string suffix_;
  FieldKind kind_ = FieldKind::kNone;
  int wholePositions_ = 0;  // "#" and "," left of the point
  int decimals_ = 0;
  bool hasPoint_ = false;
  bool hasCommas_ = false;
  int textWidth_ = 0;

  int NumberWidth() const { return wholePositions_ + (hasPoint_ ? 1 : 0) + decimals_; }
};

// Reads a numeric field starting at pattern[pos] (a "#", or a "." followed
// by "#") and returns the position just after it.
std::size_t ReadNumberField(std::string_view pattern, std::size_t pos, Pattern& out) {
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

Pattern ParsePattern(std::string_view pattern) {
  Pattern result;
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
  return result;
}

Pattern ParsePatternExpecting(std::string_view pattern, FieldKind kind) {
  Pattern result = ParsePattern(pattern);
  if (result.kind_ != kind) {
    const char* what = kind == FieldKind::kNumber ? "numeric" : "text";
    throw std::invalid_argument("format pattern \"" + std::string(pattern) + "\" has no " + what +
                                " field");
  }
  return result;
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
// from zero, computed from the float's exact binary value. Returns "" for a
// result of zero; otherwise there are no leading zeros.
std::string RoundedDigits(float value, int decimals) {
  if (value == 0.0f) return "";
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

void AppendGrouped(std::string& out, std::string_view whole) {
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i != 0 && (whole.size() - i) % 3 == 0) out += ',';
    out += whole[i];
  }
}

}  // namespace

std::string FormatNumber(std::string_view pattern, float value) {
  const Pattern shape = ParsePatternExpecting(pattern, FieldKind::kNumber);
  const int width = shape.NumberWidth();
  std::string out = shape.prefix_;

  if (!std::isfinite(value)) {
    out += '%';
    out.append(static_cast<std::size_t>(width), '*');
    return out + shape.suffix_;
  }

  const std::string digits = RoundedDigits(value, shape.decimals_);
  const auto decimals = static_cast<std::size_t>(shape.decimals_);
  std::string body;
  // A value that rounds to zero is written without a sign.
  if (std::signbit(value) && !digits.empty()) body += '-';
  if (digits.size() <= decimals) {
    body += '0';
    if (shape.hasPoint_) {
      body += '.';
      body.append(decimals - digits.size(), '0');
      body += digits;
    }
  } else {
    const std::string_view all = digits;
    const std::string_view whole = all.substr(0, all.size() - decimals);
    if (shape.hasCommas_) {
      AppendGrouped(body, whole);
    } else {
      body += whole;
    }
    if (shape.hasPoint_) {
      body += '.';
      body += all.substr(whole.size());
    }
  }

  if (body.size() > static_cast<std::size_t>(width)) {
    out += '%';
  } else {
    out.append(static_cast<std::size_t>(width) - body.size(), ' ');
  }
  out += body;
  return out + shape.suffix_;
}

std::string FormatText(std::string_view pattern, std::string_view text) {
  const Pattern shape = ParsePatternExpecting(pattern, FieldKind::kText);
  const auto width = static_cast<std::size_t>(shape.textWidth_);
  std::string out = shape.prefix_;
  out += text.substr(0, width);
  if (text.size() < width) out.append(width - text.size(), ' ');
  return out + shape.suffix_;
}

std::string PlainNumber(long long value) {
  // Negate in unsigned arithmetic so the most negative value has a magnitude.
  const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
  std::string out(1, value < 0 ? '-' : ' ');
  out += std::to_string(magnitude);
  out += ' ';
  return out;
}

}  // namespace odovant
