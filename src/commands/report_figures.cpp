#include "commands/report_figures.h"

#include <algorithm>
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

}  // namespace odovant
