/*
 * Feeds made-up series to the chart code and checks which points survive, which ticks an axis gets
 * and what SVG comes out. Kept points are traced back to their place in the full series, so a lost
 * extreme, a wrong order or a repeated point shows up. Axis tests compare printed labels, which
 * pins tick values and number format together. The SVG tests fill both bucket sets of a chart, set
 * the record count, write the chart and search the text once the writer is flushed.
 */
#include "commands/chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace odovant {
namespace {

// A series with noise, a single peak and a single dip.
std::vector<ChartPoint> Series(long long count) {
  std::vector<ChartPoint> points;
  for (long long i = 0; i < count; ++i) {
    // The noise cycles through thirteen values from 0.02 to 0.032, since 7919 leaves 2 when
    // divided by 13. Long stretches therefore hold ties for lowest and highest.
    const float y = 0.02f + 0.001f * static_cast<float>((i * 7919) % 13);
    // x is a whole number small enough for a float to hold exactly, so no two points share one and
    // Places can tell them apart.
    points.push_back({static_cast<float>(1000 + 10 * i), y});
  }
  // Both outliers lie far outside the noise: for 2001 points the 5 is at index 1334 and the -1 at
  // index 667.
  if (count > 10) {
    points[static_cast<std::size_t>(count * 2 / 3)].y = 5.0f;
    points[static_cast<std::size_t>(count / 3)].y = -1.0f;
  }
  return points;
}

// The place of each kept point in the series: kept points are series points
// in their order.
std::vector<std::size_t> Places(const std::vector<ChartPoint>& kept,
                                const std::vector<ChartPoint>& series) {
  std::vector<std::size_t> places;
  // The search does not go back. A point that is missing, repeated or out of order runs it to the
  // end, and that point and those after it get the series' size as their place, which means not
  // found.
  std::size_t at = 0;
  for (const ChartPoint& point : kept) {
    while (at < series.size() && !(series[at].x == point.x && series[at].y == point.y)) ++at;
    places.push_back(at);
    if (at < series.size()) ++at;
  }
  return places;
}

TEST(MinMaxBuckets, KeepsEachBucketsLowestAndHighestInOrder) {
  for (const long long count : {1LL, 2LL, 1999LL, 2000LL, 2001LL, 10000LL, 100000LL}) {
    const std::vector<ChartPoint> series = Series(count);
    MinMaxBuckets buckets(count, 2000);
    for (const ChartPoint& point : series) buckets.Add(point);
    const std::vector<ChartPoint> kept = buckets.Points();
    EXPECT_LE(kept.size(), 2000u) << count;
    EXPECT_EQ(buckets.Seen(), count);
    if (count <= 2000) {
      EXPECT_EQ(kept.size(), series.size()) << count;
    }
    const std::vector<std::size_t> places = Places(kept, series);
    ASSERT_TRUE(
        std::all_of(places.begin(), places.end(), [&](std::size_t p) { return p < series.size(); }))
        << count << ": a kept point is not in the series, or out of order";
    // The ends, and the peak and the dip, survive.
    EXPECT_EQ(places.front(), 0u);
    EXPECT_EQ(places.back(), series.size() - 1);
    // Looking for the extremes by index works because a thinned series has a single -1 and a
    // single 5. Series of up to 2000 points are kept whole, so ties there do no harm.
    const auto [low, high] =
        std::minmax_element(series.begin(), series.end(),
                            [](const ChartPoint& a, const ChartPoint& b) { return a.y < b.y; });
    EXPECT_NE(
        std::find(places.begin(), places.end(), static_cast<std::size_t>(low - series.begin())),
        places.end())
        << count;
    EXPECT_NE(
        std::find(places.begin(), places.end(), static_cast<std::size_t>(high - series.begin())),
        places.end())
        << count;
    // Every run of consecutive points as long as a bucket keeps a point at
    // or below its lowest and one at or above its highest.
    const long long run = count <= 2000 ? 1 : (count + 998) / 999;
    // A run is a 999th of the count, rounded up: 3 points for 2001, 11 for 10,000, 101 for
    // 100,000. Up to 2000 points it is one point, so each must be kept.
    for (long long first = 0; first < count; first += run) {
      const long long last = std::min(count, first + run);
      float runLow = series[static_cast<std::size_t>(first)].y;
      float runHigh = runLow;
      for (long long i = first; i < last; ++i) {
        runLow = std::min(runLow, series[static_cast<std::size_t>(i)].y);
        runHigh = std::max(runHigh, series[static_cast<std::size_t>(i)].y);
      }
      bool lowKept = false;
      bool highKept = false;
      for (const std::size_t p : places) {
        if (static_cast<long long>(p) < first || static_cast<long long>(p) >= last) continue;
        // Values are compared, not places: several points of a run can share its lowest y, and one
        // of them is enough.
        lowKept = lowKept || series[p].y == runLow;
        highKept = highKept || series[p].y == runHigh;
      }
      EXPECT_TRUE(lowKept && highKept) << count << " run at " << first;
    }
    EXPECT_EQ(buckets.MinY(), low->y);
    EXPECT_EQ(buckets.MaxY(), high->y);
  }
}

TEST(ChartAxes, TicksAreRoundAndCoverTheRange) {
  struct Case {
    float low, high;
    float step;
    std::vector<std::string> labels;  // money labels
  };
  const Case cases[] = {
      {0, 0.0635f, 0.01f, {"$0.00", "$0.01", "$0.02", "$0.03", "$0.04", "$0.05", "$0.06", "$0.07"}},
      {0, 1250, 200, {"$0", "$200", "$400", "$600", "$800", "$1,000", "$1,200", "$1,400"}},
      {-0.02f, 0.03f, 0.01f, {"-$0.02", "-$0.01", "$0.00", "$0.01", "$0.02", "$0.03"}},
      {0, 0.0004f, 0.0001f, {"$0.0000", "$0.0001", "$0.0002", "$0.0003", "$0.0004"}},
  };
  for (const Case& c : cases) {
    // The 5 is not a cap: 0 to 0.0635 takes steps of 0.01 and eight ticks, as the axis goes on to
    // the first tick at or past the high end.
    const AxisTicks ticks = NiceTicks(c.low, c.high, 5);
    EXPECT_FLOAT_EQ(ticks.step, c.step) << c.low << " " << c.high;
    std::vector<std::string> labels;
    // Decimals follow the step, not the value: zero is $0.0000 with a step of 0.0001 and $0 with
    // one of 200.
    for (const float value : ticks.values) labels.push_back(TickLabel(value, ticks.step, true));
    EXPECT_EQ(labels, c.labels) << c.low << " " << c.high;
  }
  const AxisTicks miles = NiceTicks(12000, 55512, 6);
  EXPECT_EQ(TickLabel(miles.values.front(), miles.step, false), "10,000");
  EXPECT_EQ(TickLabel(miles.values.back(), miles.step, false), "60,000");
  // A range of one value still gets an axis around it.
  const AxisTicks one = NiceTicks(45000, 45000, 6);
  EXPECT_LT(one.values.front(), 45000);
  EXPECT_GT(one.values.back(), 45000);
}

// The labels under the mileage axis, left to right.
std::vector<std::string> MileageTicks(const std::string& svg) {
  // The first group of this class is taken for the mileage axis and read up to the first closing
  // tag, so it must hold no nested group. If there is none, substr throws and the test fails.
  const std::size_t group = svg.find("<g class=\"ticks\">");
  const std::string ticks = svg.substr(group, svg.find("</g>", group) - group);
  const std::string mark = "text-anchor=\"middle\">";
  std::vector<std::string> labels;
  for (std::size_t at = ticks.find(mark); at != std::string::npos; at = ticks.find(mark, at)) {
    at += mark.size();
    labels.push_back(ticks.substr(at, ticks.find('<', at) - at));
  }
  return labels;
}

TEST(CostChart, MileageAxisGoesBelowZeroOnlyForAReadingThatDoes) {
  struct Case {
    float first, last;  // mileages of the first and the last record
    std::string low, high;
  };
  // The third case shows the room left around the data: 1,000 miles at each end, a sixth of the
  // span. As much room below 10,010 or 0.5 in the other cases would pass zero, so their axis has
  // to start at 0.
  const Case cases[] = {
      {10010, 1010000, "0", "1,200,000"},
      {0.5f, 1540000, "0", "1,800,000"},
      {12000, 18000, "11,000", "19,000"},
  };
  for (const Case& c : cases) {
    CostChart chart{.perMile = MinMaxBuckets(11, 2000), .costs = MinMaxBuckets(11, 2000)};
    for (int i = 0; i <= 10; ++i) {
      const float mileage = c.first + (c.last - c.first) * static_cast<float>(i) / 10;
      chart.perMile.Add({mileage, 0.02f});
      chart.costs.Add({mileage, 25});
    }
    chart.records = 11;
    std::string svg;
    HtmlWriter out([&](std::string_view piece) { svg.append(piece); });
    WriteCostChart(out, chart);
    // Hands over whatever the writer still holds; the searches below need the complete text.
    out.Flush();
    const std::vector<std::string> ticks = MileageTicks(svg);
    ASSERT_GE(ticks.size(), 2u) << c.first;
    EXPECT_EQ(ticks.front(), c.low) << c.first;
    EXPECT_EQ(ticks.back(), c.high) << c.first;
  }
}

TEST(CostChart, SvgHasTitleDescriptionTextAndOnlyTheKeptPoints) {
  CostChart chart{.perMile = MinMaxBuckets(100000, 2000), .costs = MinMaxBuckets(100000, 2000)};
  for (long long i = 1; i <= 100000; ++i) {
    const float mileage = static_cast<float>(1000 + 10 * i);
    chart.perMile.Add({mileage, 0.02f});
    chart.costs.Add({mileage, static_cast<float>(i % 500)});
  }
  chart.records = 100000;
  std::string svg;
  HtmlWriter out([&](std::string_view piece) { svg.append(piece); });
  WriteCostChart(out, chart);
  out.Flush();
  EXPECT_NE(svg.find("role=\"img\" aria-labelledby=\"chart-title chart-desc\""), std::string::npos);
  EXPECT_NE(svg.find("<title id=\"chart-title\">"), std::string::npos);
  EXPECT_NE(svg.find("<desc id=\"chart-desc\">"), std::string::npos);
  EXPECT_NE(svg.find(">Mileage (miles)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">$500</text>"), std::string::npos);
  EXPECT_NE(svg.find("Drawn from 100,000 records with "), std::string::npos);
  const std::size_t line = svg.find("<polyline class=\"per-mile\" points=\"");
  ASSERT_NE(line, std::string::npos);
  // The 8 is the length of the attribute's name, equals sign and opening quote, so the search for
  // the closing quote starts inside the value. Commas then count points, one for each x,y pair.
  const std::string points =
      svg.substr(line, svg.find('"', svg.find("points=\"", line) + 8) - line);
  EXPECT_LE(std::count(points.begin(), points.end(), ','), 2000);
  EXPECT_LT(svg.size(), 120u * 1024);
}

}  // namespace
}  // namespace odovant
