#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/format.h"

namespace odovant {

// The report's figures written straight into its output, a row's worth at a
// time, with no pattern to read and nothing allocated: the same text as
// FormatNumber gives for the pattern a shape is made from (and, for the
// trimmed ones, as the report's trimming of that text gives), from the same
// rounding of the float's exact value.

// A numeric pattern as FormatNumber reads it, for the patterns of the
// report's tables: literal text before the field, none after it.
struct FigureShape {
  std::string_view pattern;  // for the rare figure worked out the long way
  std::string_view prefix;
  int whole = 0;  // positions left of the point, the commas' included
  int decimals = 0;
  bool point = false;
  bool commas = false;

  int Width() const { return whole + (point ? 1 + decimals : 0); }
};

// The most a figure takes, whatever the value (a float's 39 digits with
// their commas, a sign, the decimals and the fill).
inline constexpr std::size_t kFigureRoom = 96;
static_assert(kFigureRoom >= 4 + 24 + 48);

// "####,###": the history's mileage, less the blanks before it.
inline constexpr FigureShape kHistoryMileageShape{"####,###", "", 8, 0, false, true};
// "    ####,###", "###,###", "$#####.##", "$#.######": the analysis row's.
inline constexpr FigureShape kRowMileageShape{"    ####,###", "    ", 8, 0, false, true};
inline constexpr FigureShape kRowMilesShape{"###,###", "", 7, 0, false, true};
inline constexpr FigureShape kRowCostShape{"$#####.##", "$", 5, 2, true, false};
inline constexpr FigureShape kRowCostPerMileShape{"$#.######", "$", 1, 6, true, false};
// "###,###,###,###.##": an amount (AmountText), trimmed, its dollar sign
// before the digits.
inline constexpr FigureShape kAmountShape{"###,###,###,###.##", "", 15, 2, true, true};

namespace figure_detail {

inline constexpr std::uint64_t kPowersOfTen[10] = {
    1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000};

// The figure the long way (FormatNumber), for a value beyond 64 bits or
// not finite.
char* WriteFigureSlowly(const FigureShape& shape, float value, char* to, bool trimmed);

}  // namespace figure_detail

// Writes FormatNumber(shape.pattern, value) at `to`, which has kFigureRoom
// bytes of room, and returns the end (the room after it may have been
// written to as well). With `trimmed` (for a shape without
// a prefix), the blanks that fill the field before the figure are left out.
// Inline, so that each shape's widths and powers of ten are constants.
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline char*
WriteFigure(const FigureShape& shape, float value, char* to, bool trimmed = false) {
  using figure_detail::kPowersOfTen;
  const std::optional<std::uint64_t> rounded =
      std::isfinite(value) ? RoundedMagnitude(value, shape.decimals) : std::nullopt;
  if (!rounded) {
    return figure_detail::WriteFigureSlowly(shape, value, to, trimmed);
  }
  const std::uint64_t magnitude = *rounded;
  // The body, right to left: the decimals, the point, the whole part with
  // its commas, the sign. A figure below one unit has the whole part "0".
  // Room after the body too: it is copied as 48 bytes, of which its own count.
  char body[96];
  char* const end = body + 48;
  char* at = end;
  std::uint64_t whole = magnitude;
  if (shape.point) {
    whole = magnitude / kPowersOfTen[shape.decimals];
    std::uint64_t fraction = magnitude % kPowersOfTen[shape.decimals];
    for (int i = 0; i < shape.decimals; ++i) {
      *--at = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    *--at = '.';
  }
  int inGroup = 0;
  do {
    if (shape.commas && inGroup == 3) {
      *--at = ',';
      inGroup = 0;
    }
    *--at = static_cast<char>('0' + whole % 10);
    whole /= 10;
    ++inGroup;
  } while (whole != 0);
  // A value that rounds to zero is written without a sign.
  if (std::signbit(value) && magnitude != 0) *--at = '-';
  const auto bodySize = static_cast<std::size_t>(end - at);
  const auto width = static_cast<std::size_t>(shape.Width());
  std::memcpy(to, shape.prefix.data(), shape.prefix.size());
  to += shape.prefix.size();
  if (bodySize > width) {
    *to++ = '%';
  } else if (!trimmed) {
    // Blanks for the widest field, of which the field's count.
    std::memcpy(to, "                        ", 24);
    to += width - bodySize;
  }
  std::memcpy(to, at, 48);
  return to + bodySize;
}

// The length of WriteFigure's text, without writing it.
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline std::size_t
FigureLength(const FigureShape& shape, float value, bool trimmed = false) {
  const std::optional<std::uint64_t> rounded =
      std::isfinite(value) ? RoundedMagnitude(value, shape.decimals) : std::nullopt;
  if (!rounded) {
    char text[kFigureRoom];
    return static_cast<std::size_t>(figure_detail::WriteFigureSlowly(shape, value, text, trimmed) -
                                    text);
  }
  const std::uint64_t magnitude = *rounded;
  std::uint64_t whole = magnitude / figure_detail::kPowersOfTen[shape.decimals];
  std::size_t digits = 1;
  for (; whole >= 10; whole /= 10) ++digits;
  const std::size_t bodySize = (std::signbit(value) && magnitude != 0 ? 1 : 0) + digits +
                               (shape.commas ? (digits - 1) / 3 : 0) +
                               (shape.point ? 1 + static_cast<std::size_t>(shape.decimals) : 0);
  const auto width = static_cast<std::size_t>(shape.Width());
  return shape.prefix.size() + (bodySize > width ? 1 + bodySize : trimmed ? bodySize : width);
}

// AmountText(value): "$1,234.50", "-$5.00".
char* WriteAmount(float value, char* to);

// A whole number from 0 in digits grouped in threes ("1,000,000"), as
// MilesText writes a record number below 2^24; at most 26 bytes.
char* WriteGroupedCount(unsigned long long value, char* to);

// A float that is not a whole number, of magnitude below 2^17, whose
// shortest decimal has one or two decimals ("38.99", "-509.5"): that
// decimal at `to` (at most 12 bytes), as PlainDecimal writes it. Nothing
// (nullptr) for any other float.
char* WriteShortDecimal(float value, char* to);

}  // namespace odovant
