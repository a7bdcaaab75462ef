#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace odovant {

// Format patterns: literal characters around one field into which one value
// is rendered.
//   "#"            a digit position of a numeric field
//   ","            (between the "#" left of the point) one more position;
//                  the whole part is written with thousands commas
//   "." then "#"   the decimal point; the "#" after it are the decimals
//   "\" n blanks "\"  a text field n + 2 wide
//   "_"            the next character is literal ("_#" writes "#")
//   anything else  literal ("$" included: it does not float)
// A number is rounded to the field's decimals, halves away from zero, from
// the exact value of the float. A result wider than the field is written as
// "%" and the whole result. A value that is not finite is written as "%" and
// the field's width of "*". A text is cut or blank-filled to the field.
std::string FormatNumber(std::string_view pattern, float value);

// |value| * 10^decimals rounded to a whole number, halves away from zero,
// when that can be worked out exactly in 64 bits: the float is
// mantissa * 2^exponent, so the product is mantissa * 10^decimals shifted by
// the exponent, and the bits shifted out decide the rounding. Nothing when
// the value or the decimals are too large for that. Inline, so that writers
// of a fixed pattern have their powers of ten as constants.
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline std::optional<std::uint64_t>
RoundedMagnitude(float value, int decimals) {
  constexpr std::array<std::uint64_t, 10> kPowersOfTen = {
      1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000};
  if (decimals < 0 || decimals >= static_cast<int>(kPowersOfTen.size())) return std::nullopt;
  const auto bits = std::bit_cast<std::uint32_t>(value) & 0x7FFF'FFFFu;
  const std::uint32_t biased = bits >> 23;
  const std::uint32_t fraction = bits & 0x7F'FFFFu;
  // Subnormals have no hidden bit and the exponent of the smallest normal.
  const std::uint64_t mantissa = biased == 0 ? fraction : (fraction | 0x80'0000u);
  const int exponent = (biased == 0 ? 1 : static_cast<int>(biased)) - 150;
  // Below 2^24 * 10^9 < 2^54.
  const std::uint64_t scaled = mantissa * kPowersOfTen[static_cast<std::size_t>(decimals)];
  if (exponent >= 0) {
    if (exponent > 9) return std::nullopt;  // would pass 2^63
    return scaled << exponent;
  }
  const int shift = -exponent;
  // Less than half a unit: scaled < 2^54 <= 2^(shift - 1).
  if (shift > 55) return 0;
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  const std::uint64_t rest = scaled & ((half << 1) - 1);
  return (scaled >> shift) + (rest >= half ? 1 : 0);
}
std::string FormatText(std::string_view pattern, std::string_view text);

// A whole number written without a pattern: a blank (or "-") for the sign,
// the digits, one blank after them ("Entry " then 7 gives "Entry  7 ").
std::string PlainNumber(long long value);

// A result of the above held in place, for the figures of long reports: no
// allocation for the short texts every column is (a longer one, which no
// pattern of the program makes, takes a string). View() is valid while the
// result lives.
class FormatPattern;

class FormattedText {
 public:
  std::string_view View() const {
    return !large_ ? std::string_view(chars_.data(), size_) : std::string_view(text_);
  }
  operator std::string_view() const { return View(); }

  // How the results are put together: Reserve the whole size first.
  void Reserve(std::size_t size);
  void Append(std::string_view text) {
    if (large_) {
      text_ += text;
      return;
    }
    text.copy(chars_.data() + size_, text.size());
    size_ += text.size();
  }
  void Fill(char c, std::size_t count) {
    if (large_) {
      text_.append(count, c);
      return;
    }
    for (std::size_t i = 0; i < count; ++i) chars_[size_++] = c;
  }

 private:
  friend FormattedText FormatNumberInPlace(const FormatPattern& pattern, float value);
  friend FormattedText FormatTextInPlace(const FormatPattern& pattern, std::string_view text);
  friend FormattedText PlainNumberInPlace(long long value);
  static constexpr std::size_t kInPlace = 64;
  std::array<char, kInPlace> chars_;
  std::size_t size_ = 0;
  bool large_ = false;  // the text is in text_
  std::string text_;
};

// A pattern parsed once, for a screen or report that formats with the same
// pattern row after row: the results are those of the same pattern given as
// text.
class FormatPattern {
 public:
  explicit FormatPattern(std::string_view pattern);
  enum class Kind { kNone, kNumber, kText };

 private:
  friend FormattedText FormatNumberInPlace(const FormatPattern& pattern, float value);
  friend FormattedText FormatTextInPlace(const FormatPattern& pattern, std::string_view text);
  friend class FormatPatternParser;
  int NumberWidth() const { return wholePositions_ + (hasPoint_ ? 1 : 0) + decimals_; }
  void Require(Kind kind) const;

  std::string text_;
  // The literal text around the field, and the field's shape. Only the
  // first field counts; field characters after it are literal.
  std::string prefix_;
  std::string suffix_;
  Kind kind_ = Kind::kNone;
  int wholePositions_ = 0;  // "#" and "," left of the point
  int decimals_ = 0;
  bool hasPoint_ = false;
  bool hasCommas_ = false;
  int textWidth_ = 0;
};

FormattedText FormatNumberInPlace(std::string_view pattern, float value);
FormattedText FormatTextInPlace(std::string_view pattern, std::string_view text);
FormattedText FormatNumberInPlace(const FormatPattern& pattern, float value);
FormattedText FormatTextInPlace(const FormatPattern& pattern, std::string_view text);
FormattedText PlainNumberInPlace(long long value);

}  // namespace odovant
