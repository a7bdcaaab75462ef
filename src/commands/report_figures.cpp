#include "commands/report_figures.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/format.h"

namespace odovant {
namespace {

char* Put(char* to, std::string_view text) {
  std::memcpy(to, text.data(), text.size());
  return to + text.size();
}

}  // namespace

namespace figure_detail {

char* WriteFigureSlowly(const FigureShape& shape, float value, char* to, bool trimmed) {
  const FormattedText text = FormatNumberInPlace(shape.pattern, value);
  std::string_view view = text.View();
  if (trimmed) view.remove_prefix(std::min(view.find_first_not_of(' '), view.size()));
  return Put(to, view);
}

}  // namespace figure_detail

char* WriteAmount(float value, char* to) {
  // The trimmed figure, then its dollar sign: before the digits, after a
  // minus sign that leads.
  char figure[kFigureRoom];
  const char* const end = WriteFigure(kAmountShape, value, figure, true);
  const char* at = figure;
  if (at != end && *at == '-') *to++ = *at++;
  *to++ = '$';
  return Put(to, std::string_view(at, static_cast<std::size_t>(end - at)));
}

char* WriteGroupedCount(unsigned long long value, char* to) {
  char digits[32];
  char* const end = digits + sizeof digits;
  char* at = end;
  int inGroup = 0;
  do {
    if (inGroup == 3) {
      *--at = ',';
      inGroup = 0;
    }
    *--at = static_cast<char>('0' + value % 10);
    value /= 10;
    ++inGroup;
  } while (value != 0);
  return Put(to, std::string_view(at, static_cast<std::size_t>(end - at)));
}

char* WriteShortDecimal(float value, char* to) {
  const float magnitude = std::fabs(value);
  if (!(magnitude < 0x1p17f) || magnitude == std::trunc(magnitude)) return nullptr;
  // Below 2^17 two floats are less than 0.008 apart, so the decimals of one
  // or two places that read as this float are at most one each, the
  // nearest: rounded, halves up, from the float's exact tenfold or
  // hundredfold (exact in a double, as is the half added). A whole number
  // never reads as it.
  for (unsigned scale = 10; scale <= 100; scale *= 10) {
    const auto units = static_cast<std::uint32_t>(
        static_cast<double>(magnitude) * static_cast<double>(scale) + 0.5);
    // The decimal rounded to a double, then to a float: the same float as
    // the decimal rounded once, unless the double lies halfway between two
    // floats (its bits below a float's last are 1 then zeros), where the
    // long way decides.
    const double decimal = static_cast<double>(units) / static_cast<double>(scale);
    if ((std::bit_cast<std::uint64_t>(decimal) & 0x1FFF'FFFFu) == 0x1000'0000u) return nullptr;
    if (static_cast<float>(decimal) != magnitude) continue;
    if (value < 0) *to++ = '-';
    to = std::to_chars(to, to + 8, units / scale).ptr;
    *to++ = '.';
    const unsigned fraction = units % scale;
    if (scale == 100) *to++ = static_cast<char>('0' + fraction / 10);
    *to++ = static_cast<char>('0' + fraction % 10);
    return to;
  }
  return nullptr;
}

}  // namespace odovant
