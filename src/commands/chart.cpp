#include "commands/chart.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/format.h"
#include "data/cost_rows.h"

namespace odovant {
namespace {

// The drawing's frame, in SVG user units; it scales to the page's width.
constexpr float kWidth = 720;
constexpr float kHeight = 380;
constexpr float kLeft = 84;
constexpr float kRight = kWidth - 84;
constexpr float kTop = 64;
constexpr float kBottom = kHeight - 56;
// Up to this many line points are also marked with a dot.
constexpr std::size_t kMarkedPoints = 60;

std::string Trimmed(std::string text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void AppendCoordinate(float value, std::string& out) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
  out.append(text, result.ptr);
}

// "$12.50", "-$12.50": the sign goes before the dollar sign.
std::string WithDollar(std::string figure) {
  figure.insert(!figure.empty() && figure.front() == '-' ? 1 : 0, 1, '$');
  return figure;
}

std::string Coordinate(float value) {
  std::string text;
  AppendCoordinate(value, text);
  return text;
}

// A linear map from figures to drawing units.
struct Scale {
  float from0;
  float from1;
  float to0;
  float to1;
  float operator()(float value) const {
    return to0 + (value - from0) / (from1 - from0) * (to1 - to0);
  }
};

// A range that an axis can be drawn over: not empty, at least `least` wide.
void Widen(float& low, float& high, float least) {
  if (high - low >= least) return;
  const float middle = low / 2 + high / 2;
  low = middle - least / 2;
  high = middle + least / 2;
}

}  // namespace

std::string MilesText(float miles) {
  return Trimmed(FormatNumber("###,###,###,###", miles));
}

std::string AmountText(float amount) {
  return WithDollar(Trimmed(FormatNumber("###,###,###,###.##", amount)));
}

std::string PerMileText(float perMile) {
  return Trimmed(FormatCostPerMile({perMile, true}));
}

MinMaxBuckets::MinMaxBuckets(long long expected, long long limit) {
  // The first and the last point are kept apart from the buckets.
  if (expected <= limit) return;
  const long long buckets = std::max<long long>(1, (limit - 2) / 2);
  bucketSize_ = std::max<long long>(1, (expected + buckets - 1) / buckets);
}

void MinMaxBuckets::Add(ChartPoint point) {
  const long long at = seen_++;
  if (at == 0) {
    minX_ = maxX_ = point.x;
    minY_ = maxY_ = point.y;
    Emit(point, at);
  } else {
    minX_ = std::min(minX_, point.x);
    maxX_ = std::max(maxX_, point.x);
    minY_ = std::min(minY_, point.y);
    maxY_ = std::max(maxY_, point.y);
  }
  if (inBucket_ == 0) {
    low_ = high_ = point;
    lowAt_ = highAt_ = at;
  } else {
    // The first lowest and the last highest: a level run keeps its ends.
    if (point.y < low_.y) {
      low_ = point;
      lowAt_ = at;
    }
    if (point.y >= high_.y) {
      high_ = point;
      highAt_ = at;
    }
  }
  last_ = point;
  lastAt_ = at;
  if (++inBucket_ == bucketSize_) CloseBucket();
}

void MinMaxBuckets::Emit(ChartPoint point, long long at) {
  if (at <= emitted_) return;
  points_.push_back(point);
  emitted_ = at;
}

void MinMaxBuckets::CloseBucket() {
  if (inBucket_ == 0) return;
  if (lowAt_ <= highAt_) {
    Emit(low_, lowAt_);
    Emit(high_, highAt_);
  } else {
    Emit(high_, highAt_);
    Emit(low_, lowAt_);
  }
  inBucket_ = 0;
}

const std::vector<ChartPoint>& MinMaxBuckets::Points() {
  CloseBucket();
  if (seen_ > 0) Emit(last_, lastAt_);
  return points_;
}

AxisTicks NiceTicks(float low, float high, int target) {
  AxisTicks ticks;
  if (!(high > low)) {
    const float half = std::max(1.0f, std::fabs(low) / 10);
    low -= half;
    high += half;
  }
  const float raw = (high - low) / static_cast<float>(std::max(1, target));
  const float magnitude = std::pow(10.0f, std::floor(std::log10(raw)));
  const float normal = raw / magnitude;
  const float factor = normal < 1.5f ? 1 : normal < 3.5f ? 2 : normal < 7.5f ? 5 : 10;
  ticks.step = factor * magnitude;
  const float first = std::floor(low / ticks.step);
  const float last = std::ceil(high / ticks.step);
  for (float k = first; k <= last; ++k) {
    float value = k * ticks.step;
    if (std::fabs(value) < ticks.step / 1000) value = 0;  // no "-0"
    ticks.values.push_back(value);
  }
  return ticks;
}

std::string TickLabel(float value, float step, bool money) {
  int decimals = 0;
  if (step < 1) {
    decimals = static_cast<int>(std::ceil(-std::log10(step) - 0.0001f));
    decimals = std::clamp(decimals, 0, 6);
  }
  std::string pattern = "###,###,###,###";
  if (decimals > 0) pattern.append(1, '.').append(static_cast<std::size_t>(decimals), '#');
  std::string text = Trimmed(FormatNumber(pattern, value));
  return money ? WithDollar(std::move(text)) : text;
}

namespace {

// The chart's scales: mileage across, shared by both series; the cost per
// mile on the left and the cost of each service on the right, each from 0
// or below.
struct ChartFrame {
  AxisTicks xTicks;
  AxisTicks pTicks;
  AxisTicks cTicks;
  Scale x;
  Scale perMileY;
  Scale costY;
};

ChartFrame FrameOf(CostChart& chart) {
  const std::vector<ChartPoint>& line = chart.perMile.Points();
  // Mileage across; both series share it.
  float x0 = chart.costs.MinX();
  float x1 = chart.costs.MaxX();
  if (!line.empty()) {
    x0 = std::min(x0, chart.perMile.MinX());
    x1 = std::max(x1, chart.perMile.MaxX());
  }
  Widen(x0, x1, 10);
  // A little room at both ends, so that no bar stands on the frame; but an
  // axis of odometer readings starts at 0 at the lowest unless a reading is
  // below it, or a long log would begin at a mileage no vehicle shows.
  const float room = (x1 - x0) / 25;
  const float left = x0 >= 0 ? std::max(0.0f, x0 - room) : x0 - room;
  const AxisTicks xTicks = NiceTicks(left, x1 + room, 6);

  // Cost per mile on the left, from 0 or below.
  float p0 = line.empty() ? 0 : std::min(0.0f, chart.perMile.MinY());
  float p1 = line.empty() ? 0.01f : std::max(0.0f, chart.perMile.MaxY());
  Widen(p0, p1, 0.00001f);
  const AxisTicks pTicks = NiceTicks(p0, p1, 5);

  // The cost of each service on the right, from 0 or below.
  float c0 = std::min(0.0f, chart.costs.MinY());
  float c1 = std::max(0.0f, chart.costs.MaxY());
  Widen(c0, c1, 1);
  const AxisTicks cTicks = NiceTicks(c0, c1, 5);
  return {xTicks,
          pTicks,
          cTicks,
          Scale{xTicks.values.front(), xTicks.values.back(), kLeft, kRight},
          Scale{pTicks.values.front(), pTicks.values.back(), kBottom, kTop},
          Scale{cTicks.values.front(), cTicks.values.back(), kBottom, kTop}};
}

// What the chart shows, in words (its <desc>), and the caption's "Drawn
// from ..." at its end.
std::string ChartDescription(CostChart& chart, std::string& drawnFrom) {
  const std::vector<ChartPoint>& line = chart.perMile.Points();
  const std::vector<ChartPoint>& bars = chart.costs.Points();
  std::string description;
  if (!line.empty()) {
    const ChartPoint first = line.front();
    const ChartPoint last = line.back();
    description += "The line is the cumulative cost per mile since purchase, from " +
                   PerMileText(first.y) + " at " + MilesText(first.x) + " miles to " +
                   PerMileText(last.y) + " at " + MilesText(last.x) + " miles; lowest " +
                   PerMileText(chart.perMile.MinY()) + ", highest " +
                   PerMileText(chart.perMile.MaxY()) + ". ";
  } else {
    description += "No record has a cost per mile to draw. ";
  }
  description += "The bars are the cost of each service, from " + AmountText(chart.costs.MinY()) +
                 " to " + AmountText(chart.costs.MaxY()) + ", at mileages from " +
                 MilesText(chart.costs.MinX()) + " to " + MilesText(chart.costs.MaxX()) + ". ";
  const long long kept = static_cast<long long>(line.size() + bars.size());
  const long long seen = chart.perMile.Seen() + chart.costs.Seen();
  drawnFrom = "Drawn from " + MilesText(static_cast<float>(chart.records)) +
              (chart.records == 1 ? " record" : " records");
  if (kept < seen) {
    drawnFrom += " with " + MilesText(static_cast<float>(kept)) + " of their " +
                 MilesText(static_cast<float>(seen)) +
                 " points: each run of records keeps its lowest and highest value";
  }
  drawnFrom += ".";
  description += drawnFrom;

  return description;
}

// Legend.
void AppendLegend(std::string& svg) {
  svg += "<g class=\"legend\">";
  svg += "<line class=\"per-mile\" x1=\"" + Coordinate(kLeft) + "\" y1=\"22\" x2=\"" +
         Coordinate(kLeft + 28) + "\" y2=\"22\"/>";
  svg += "<text x=\"" + Coordinate(kLeft + 36) +
         "\" y=\"26\">Cumulative cost per mile (left scale)</text>";
  svg += "<rect class=\"cost\" x=\"" + Coordinate(kLeft + 320) +
         "\" y=\"15\" width=\"10\" height=\"14\"/>";
  svg += "<text x=\"" + Coordinate(kLeft + 338) +
         "\" y=\"26\">Cost of the service (right scale)</text></g>\n";
}

// Grid and axes: the grid lines of the left scale, the frame, the ticks and
// their labels on three sides, and the axes' titles.
void AppendGridAndAxes(const ChartFrame& f, std::string& svg) {
  const AxisTicks& xTicks = f.xTicks;
  const AxisTicks& pTicks = f.pTicks;
  const AxisTicks& cTicks = f.cTicks;
  const Scale& x = f.x;
  const Scale& perMileY = f.perMileY;
  const Scale& costY = f.costY;
  svg += "<g class=\"grid\">";
  for (const float value : pTicks.values) {
    const std::string y = Coordinate(perMileY(value));
    svg += "<line x1=\"" + Coordinate(kLeft) + "\" y1=\"" + y + "\" x2=\"" + Coordinate(kRight) +
           "\" y2=\"" + y + "\"/>";
  }
  svg += "</g>\n<g class=\"axis\">";
  svg += "<rect x=\"" + Coordinate(kLeft) + "\" y=\"" + Coordinate(kTop) + "\" width=\"" +
         Coordinate(kRight - kLeft) + "\" height=\"" + Coordinate(kBottom - kTop) + "\"/>";
  svg += "</g>\n<g class=\"ticks\">";
  for (const float value : xTicks.values) {
    const std::string px = Coordinate(x(value));
    svg += "<line x1=\"" + px + "\" y1=\"" + Coordinate(kBottom) + "\" x2=\"" + px + "\" y2=\"" +
           Coordinate(kBottom + 5) + "\"/>";
    svg += "<text x=\"" + px + "\" y=\"" + Coordinate(kBottom + 19) + "\" text-anchor=\"middle\">" +
           TickLabel(value, xTicks.step, false) + "</text>";
  }
  for (const float value : pTicks.values) {
    svg += "<text x=\"" + Coordinate(kLeft - 7) + "\" y=\"" + Coordinate(perMileY(value) + 4) +
           "\" text-anchor=\"end\">" + TickLabel(value, pTicks.step, true) + "</text>";
  }
  for (const float value : cTicks.values) {
    const std::string py = Coordinate(costY(value));
    svg += "<line x1=\"" + Coordinate(kRight) + "\" y1=\"" + py + "\" x2=\"" +
           Coordinate(kRight + 5) + "\" y2=\"" + py + "\"/>";
    svg += "<text x=\"" + Coordinate(kRight + 8) + "\" y=\"" + Coordinate(costY(value) + 4) +
           "\">" + TickLabel(value, cTicks.step, true) + "</text>";
  }
  svg += "</g>\n<g class=\"axis-title\">";
  svg += "<text x=\"" + Coordinate((kLeft + kRight) / 2) + "\" y=\"" + Coordinate(kHeight - 12) +
         "\" text-anchor=\"middle\">Mileage (miles)</text>";
  svg += "<text transform=\"translate(16 " + Coordinate((kTop + kBottom) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">Cost per mile</text>";
  svg += "<text transform=\"translate(" + Coordinate(kWidth - 10) + " " +
         Coordinate((kTop + kBottom) / 2) +
         ") rotate(90)\" text-anchor=\"middle\">Cost of the service</text>";
  svg += "</g>\n";
}

// The bars, one path; thin when there are many. The points are at most
// the buckets' limit, so the drawing stays small whatever the log.
void AppendBars(const ChartFrame& f, const std::vector<ChartPoint>& bars, std::string& svg) {
  const Scale& x = f.x;
  const Scale& costY = f.costY;
  const float barWidth =
      std::clamp((kRight - kLeft) / static_cast<float>(bars.size()) * 0.6f, 1.0f, 6.0f);
  svg += "<path class=\"cost\" stroke-width=\"" + Coordinate(barWidth) + "\" d=\"";
  const std::string base = Coordinate(costY(0));
  for (const ChartPoint& bar : bars) {
    svg += 'M';
    AppendCoordinate(x(bar.x), svg);
    svg += ' ';
    svg += base;
    svg += 'V';
    AppendCoordinate(costY(bar.y), svg);
  }
  svg += "\"/>\n";
}

// The line, in record order, with a dot on each point when they are few.
void AppendLine(const ChartFrame& f, const std::vector<ChartPoint>& line, std::string& svg) {
  if (line.empty()) return;
  const Scale& x = f.x;
  const Scale& perMileY = f.perMileY;
  svg += "<polyline class=\"per-mile\" points=\"";
  bool first = true;
  for (const ChartPoint& point : line) {
    if (!first) svg += ' ';
    first = false;
    AppendCoordinate(x(point.x), svg);
    svg += ',';
    AppendCoordinate(perMileY(point.y), svg);
  }
  svg += "\"/>\n";
  if (line.size() <= kMarkedPoints) {
    svg += "<g class=\"per-mile-dots\">";
    for (const ChartPoint& point : line) {
      svg += "<circle cx=\"" + Coordinate(x(point.x)) + "\" cy=\"" + Coordinate(perMileY(point.y)) +
             "\" r=\"3\"/>";
    }
    svg += "</g>\n";
  }
}

}  // namespace

void WriteCostChart(HtmlWriter& out, CostChart& chart) {
  const std::vector<ChartPoint>& line = chart.perMile.Points();
  const std::vector<ChartPoint>& bars = chart.costs.Points();
  if (bars.empty()) return;
  const ChartFrame frame = FrameOf(chart);
  std::string drawnFrom;
  const std::string description = ChartDescription(chart, drawnFrom);

  std::string svg;
  svg += "<figure class=\"chart\">\n<div class=\"wide\"><svg viewBox=\"0 0 ";
  svg += Coordinate(kWidth) + " " + Coordinate(kHeight);
  svg += "\" role=\"img\" aria-labelledby=\"chart-title chart-desc\">\n";
  svg +=
      "<title id=\"chart-title\">Cumulative cost per mile and the cost of each service, by "
      "mileage</title>\n<desc id=\"chart-desc\">";
  AppendEscaped(description, svg);
  svg += "</desc>\n";
  AppendLegend(svg);
  AppendGridAndAxes(frame, svg);
  out.Raw(svg);
  svg.clear();
  AppendBars(frame, bars, svg);
  AppendLine(frame, line, svg);
  svg += "</svg></div>\n<figcaption>";
  AppendEscaped(drawnFrom, svg);
  svg += "</figcaption>\n</figure>\n";
  out.Raw(svg);
}

}  // namespace odovant
