#include "data/next_service.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace odovant {
namespace {

TEST(NextServiceDue, TinyOrHugeIntervalsStillGiveAMileageAboveTheLatest) {
  EXPECT_EQ(NextServiceDue(45500, 3000), 48000);
  EXPECT_EQ(NextServiceDue(48000, 3000), 51000);
  EXPECT_EQ(NextServiceDue(2000, 3000), 3000);
  EXPECT_EQ(NextServiceDue(-500, 3000), 3000);
  // Repeated single-precision addition, as written, also when it takes
  // millions of additions and drifts away from the exact multiple (0.2
  // added about two million times ends near 400000.44, where the exact
  // multiple would be 400000.6 and show as 400,001).
  for (const auto& [latest, interval] :
       {std::pair{99.95f, 0.1f}, std::pair{400000.4f, 0.2f}, std::pair{999999.0f, 0.7f}}) {
    float sum = interval;
    while (!(sum > latest)) sum += interval;
    EXPECT_EQ(NextServiceDue(latest, interval), sum) << latest << " " << interval;
  }
  // Additions that no longer change the sum.
  for (const auto& [latest, interval] :
       {std::pair{1.0e9f, 1.0f}, std::pair{3.0e7f, 0.5f}, std::pair{1.0e5f, 0.001f},
        std::pair{3.0e38f, 1.0f}, std::pair{1.0e38f, 1.0e30f}}) {
    const float due =
        NextServiceDue(latest, interval).value_or(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isfinite(due)) << latest << " " << interval;
    EXPECT_GT(due, latest) << latest << " " << interval;
    EXPECT_LE(static_cast<double>(due) - latest,
              std::max(static_cast<double>(interval),
                       static_cast<double>(
                           std::nextafter(latest, std::numeric_limits<float>::infinity())) -
                           latest))
        << latest << " " << interval;
  }
}

TEST(NextServiceDue, NoFigureWithoutAPositiveInterval) {
  EXPECT_FALSE(NextServiceDue(45500, 0).has_value());
  EXPECT_FALSE(NextServiceDue(45500, -3000).has_value());
  EXPECT_FALSE(NextServiceDue(45500, std::numeric_limits<float>::quiet_NaN()).has_value());
}

}  // namespace
}  // namespace odovant

namespace odovant {
namespace {

// Why there is no figure, and the figure NextServiceDue gives alongside it
// (the screens show that one, so it must not change).
TEST(FindNextService, SaysWhyThereIsNoFigure) {
  struct Case {
    float latest, interval;
    NextServiceOutcome outcome;
    bool figure;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : {Case{45500, 3000, NextServiceOutcome::kFound, true},
                        Case{45500, 0, NextServiceOutcome::kNoInterval, false},
                        Case{45500, -3000, NextServiceOutcome::kNegativeInterval, false},
                        Case{45500, nan, NextServiceOutcome::kNotANumber, false},
                        Case{45500, 0.001f, NextServiceOutcome::kIntervalTooSmall, true},
                        Case{1.0e9f, 1.0f, NextServiceOutcome::kIntervalTooSmall, true},
                        // 2^24 + 1 is no single: the sum stops there.
                        Case{16777216.0f, 1.0f, NextServiceOutcome::kIntervalTooSmall, true},
                        Case{16777215.0f, 1.0f, NextServiceOutcome::kFound, true}}) {
    const NextService next = FindNextService(c.latest, c.interval);
    EXPECT_EQ(next.outcome, c.outcome) << c.latest << " " << c.interval;
    EXPECT_EQ(next.mileage.has_value(), c.figure) << c.latest << " " << c.interval;
    EXPECT_EQ(next.mileage, NextServiceDue(c.latest, c.interval));
  }
}

}  // namespace
}  // namespace odovant
