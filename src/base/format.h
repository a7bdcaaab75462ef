#pragma once

#include <array>
#include <cstddef>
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
