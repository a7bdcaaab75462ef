#pragma once

#include <string>
#include <vector>

#include "commands/html.h"

namespace odovant {

struct ChartPoint {
  float x = 0;
  float y = 0;
};

// Thins a series of points, in the order they come, to at most `limit`:
// the points are taken in buckets of consecutive points, sized from the
// number of points to come, and each bucket keeps its lowest and its highest
// point (in their own order), so that no peak or dip is lost. A series no
// longer than the limit keeps every point.
class MinMaxBuckets {
 public:
  MinMaxBuckets(long long expected, long long limit);

  void Add(ChartPoint point);
  // The points kept; the last bucket is closed first.
  const std::vector<ChartPoint>& Points();

  long long Seen() const { return seen_; }
  // The extent of every point seen, kept or not.
  float MinX() const { return minX_; }
  float MaxX() const { return maxX_; }
  float MinY() const { return minY_; }
  float MaxY() const { return maxY_; }

 private:
  void CloseBucket();
  // Keeps a point unless a point at or after its place is kept already.
  void Emit(ChartPoint point, long long at);

  long long bucketSize_ = 1;
  long long inBucket_ = 0;
  ChartPoint low_;
  ChartPoint high_;
  long long lowAt_ = 0;
  long long highAt_ = 0;
  ChartPoint last_;
  long long lastAt_ = 0;
  long long emitted_ = -1;  // the place of the last point kept
  long long seen_ = 0;
  float minX_ = 0;
  float maxX_ = 0;
  float minY_ = 0;
  float maxY_ = 0;
  std::vector<ChartPoint> points_;
};

// What the report's chart shows: the cumulative cost per mile against the
// mileage (a line, in record order) and the cost of each service (bars).
struct CostChart {
  MinMaxBuckets perMile;
  MinMaxBuckets costs;
  long long records = 0;  // the analysis rows the chart was drawn from
};

// Round values for an axis over [low, high]: about `target` of them, a step
// of 1, 2 or 5 times a power of ten, the first at or below low and the last
// at or above high.
struct AxisTicks {
  std::vector<float> values;
  float step = 1;
};
AxisTicks NiceTicks(float low, float high, int target);

// A tick's label: thousands commas, the decimals the step needs (at most
// six), and a dollar sign when `money`.
std::string TickLabel(float value, float step, bool money);

// Figures as the report writes them outside the analysis table, without
// the blanks of a field: "12,000", "$1,234.50", "$0.020000".
std::string MilesText(float miles);
std::string AmountText(float amount);
std::string PerMileText(float perMile);

// The chart as inline SVG, with its title and description for screen
// readers; every text is text.
void WriteCostChart(HtmlWriter& out, CostChart& chart);

}  // namespace odovant
