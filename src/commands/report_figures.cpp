#include "commands/report_figures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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
  if (!(std::fabs(value) < 0x1p17f) || value == std::trunc(value)) return nullptr;
  // Below 2^17 two floats are less than 0.008 apart, so the decimals of one
  // or two places that read as this float are at most one each, the
  // nearest: rounded from the float's exact tenfold or hundredfold (exact
  // in a double). A whole number never reads as it.
  for (int places = 1; places <= 2; ++places) {
    const double scale = places == 1 ? 10.0 : 100.0;
    const double units = std::round(static_cast<double>(value) * scale);
    // The decimal rounded to a double, then to a float: the same float as
    // the decimal rounded once, unless the double is halfway between two
    // floats (then the long way decides).
    const double decimal = units / scale;
    const float read = static_cast<float>(decimal);
    if (decimal != static_cast<double>(read)) {
      const float next = std::nextafter(read, decimal > read ? HUGE_VALF : -HUGE_VALF);
      if (decimal == (static_cast<double>(read) + static_cast<double>(next)) / 2) return nullptr;
    }
    if (read != value) continue;
    auto magnitude = static_cast<unsigned long>(std::fabs(units));
    if (value < 0) *to++ = '-';
    const unsigned long divisor = places == 1 ? 10 : 100;
    to = std::to_chars(to, to + 8, magnitude / divisor).ptr;
    *to++ = '.';
    magnitude %= divisor;
    if (places == 2) *to++ = static_cast<char>('0' + magnitude / 10);
    *to++ = static_cast<char>('0' + magnitude % 10);
    return to;
  }
  return nullptr;
}

}  // namespace odovant
