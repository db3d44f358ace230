// Robust statistics on small vectors, every expectation worked out by hand
// from the rules (and the same as R's median, quantile(type = 7), mad and
// fivenum give). Decimal results are compared to 1e-13 of their size: the
// interpolation weights such as 0.55 are not exact in binary.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/robust.h"

namespace {

struct Case {
  const char* name;
  std::vector<float> sorted;
  double median, q1, q3, p95, p98, mad;
  double lower_hinge, upper_hinge, fence, log_fence;
};

// Type 7: position 1 + (n - 1) p, linear between its two order statistics.
// fivenum: depth n4 = floor((n + 3) / 2) / 2 from each end, averaging the
// two neighbours when it is a half. MAD = 1.4826 x median |x - median|.
// Log fence: 10^(log uh + 1.5 (log uh - log lh)) = uh^2.5 / lh^1.5 with the
// hinges of the positive values.
const Case cases[] = {
    // n = 10: median (5 + 6) / 2; q1 at 3.25, q3 at 7.75, p95 at 9.55,
    // p98 at 9.82; deviations 0.5 0.5 1.5 1.5 2.5 2.5 ..., median 2.5;
    // n4 = 3: hinges x3 = 3 and x8 = 8, fence 8 + 1.5 x 5;
    // log fence 8^2.5 / 3^1.5.
    {"one to ten", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5.5, 3.25, 7.75, 9.55, 9.82, 1.4826 * 2.5, 3, 8, 15.5,
     std::pow(8.0, 2.5) / std::pow(3.0, 1.5)},
    // n = 9 with ties: median x5 = 3; q1 at 3 (x3 = 2), q3 at 7 (x7 = 8),
    // p95 at 8.6: 13 + 0.6 x 27, p98 at 8.84: 13 + 0.84 x 27; deviations
    // 0 1 1 1 2 2 5 10 37, median 2; n4 = 3: hinges 2 and 8, fence 8 + 9;
    // log fence 8^2.5 / 2^1.5 = 64.
    {"odd with ties", {1, 2, 2, 2, 3, 5, 8, 13, 40}, 3, 2, 8, 29.2, 35.68, 1.4826 * 2, 2, 8, 17, 64},
    // n = 8, ties at the median, zero and a negative: median (1 + 1) / 2;
    // q1 at 2.75: 0 + 0.75 x 1, q3 at 6.25: 2 + 0.25 x 2, p95 at 7.65:
    // 4 + 0.65 x 16, p98 at 7.86: 4 + 0.86 x 16; deviations 0 0 0 1 1 3 3 19,
    // median 1; n4 = 2.5: hinges (0 + 1) / 2 and (2 + 4) / 2, fence
    // 3 + 1.5 x 2.5; positives 1 1 1 2 4 20 (n4 = 2): hinges 1 and 4, log
    // fence 4^2.5 = 32.
    {"even with ties and non-positive values", {-2, 0, 1, 1, 1, 2, 4, 20}, 1, 0.75, 2.5, 14.4, 17.76, 1.4826,
     0.5, 3, 6.75, 32},
    // n = 2: median 7; q1 at 1.25: 4 + 0.25 x 6, q3 8.5, p95 at 1.95: 4 +
    // 0.95 x 6, p98 9.88; deviations 3 3; n4 = 1: hinges 4 and 10, fence
    // 10 + 9; log fence 10^2.5 / 4^1.5.
    {"two values", {4, 10}, 7, 5.5, 8.5, 9.7, 9.88, 1.4826 * 3, 4, 10, 19,
     std::pow(10.0, 2.5) / std::pow(4.0, 1.5)},
    // n = 4: n4 = 1.5, hinges (1 + 2) / 2 and (3 + 4) / 2, fence 3.5 + 3;
    // on the logarithms the averaged hinges are the logs of the geometric
    // means sqrt(2) and sqrt(12).
    {"four values", {1, 2, 3, 4}, 2.5, 1.75, 3.25, 3.85, 3.94, 1.4826, 1.5, 3.5, 6.5,
     std::pow(std::sqrt(12.0), 2.5) / std::pow(std::sqrt(2.0), 1.5)},
    // n = 1: every statistic is the value, no spread.
    {"one value", {7}, 7, 7, 7, 7, 7, 0, 7, 7, 7, 7},
};

void expect_close(double actual, double expected, const char* what) {
  EXPECT_NEAR(actual, expected, 1e-13 * std::fabs(expected)) << what;
}

TEST(RobustStatistics, SmallVectorsWorkedOutByHand) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_close(stats::median(c.sorted), c.median, "median");
    expect_close(stats::quantile_type7(c.sorted, 0.25), c.q1, "q1");
    expect_close(stats::quantile_type7(c.sorted, 0.75), c.q3, "q3");
    expect_close(stats::quantile_type7(c.sorted, 0.95), c.p95, "p95");
    expect_close(stats::quantile_type7(c.sorted, 0.98), c.p98, "p98");
    expect_close(stats::scaled_mad(c.sorted, c.median), c.mad, "mad");
    const stats::Hinges h = stats::tukey_hinges(c.sorted);
    expect_close(h.lower, c.lower_hinge, "lower hinge");
    expect_close(h.upper, c.upper_hinge, "upper hinge");
    expect_close(stats::tukey_upper_fence(c.sorted), c.fence, "fence");
    expect_close(stats::tukey_upper_fence_log(c.sorted), c.log_fence, "log fence");
  }
}

// Every value of the table is exact in both precisions, so double spans
// give the very same numbers.
TEST(RobustStatistics, DoubleValuesGiveTheSameNumbers) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> sorted(c.sorted.begin(), c.sorted.end());
    EXPECT_EQ(stats::median(sorted), stats::median(c.sorted));
    for (double p : {0.25, 0.75, 0.95, 0.98})
      EXPECT_EQ(stats::quantile_type7(sorted, p), stats::quantile_type7(c.sorted, p)) << p;
    EXPECT_EQ(stats::scaled_mad(sorted, c.median), stats::scaled_mad(c.sorted, c.median));
    EXPECT_EQ(stats::tukey_hinges(sorted).lower, stats::tukey_hinges(c.sorted).lower);
    EXPECT_EQ(stats::tukey_hinges(sorted).upper, stats::tukey_hinges(c.sorted).upper);
    EXPECT_EQ(stats::tukey_upper_fence(sorted), stats::tukey_upper_fence(c.sorted));
    EXPECT_EQ(stats::tukey_upper_fence_log(sorted), stats::tukey_upper_fence_log(c.sorted));
  }
}

// Values that single precision cannot hold keep their digits: northings
// 6212000.25 apart by 0.01 (floats there are 0.5 apart).
TEST(RobustStatistics, DoubleValuesKeepTheirDigits) {
  const std::vector<double> sorted = {6212000.25, 6212000.26, 6212000.27, 6212000.29};
  EXPECT_DOUBLE_EQ(stats::median(sorted), 6212000.265);
  EXPECT_EQ(stats::quantile_type7(sorted, 1.0 / 3), 6212000.26);
  // Deviations from 6212000.265: 0.005 0.005 0.015 0.025, median 0.01.
  EXPECT_NEAR(stats::scaled_mad(sorted, 6212000.265), 1.4826 * 0.01, 1e-9);
}

TEST(RobustStatistics, QuantileEndsAreTheExtremes) {
  const std::vector<float> sorted = {-3, 1, 2, 9};
  EXPECT_EQ(stats::quantile_type7(sorted, 0), -3);
  EXPECT_EQ(stats::quantile_type7(sorted, 1), 9);
}

// The MAD about another center than the median: the split between the two
// runs of deviations moves with it. About 10 the deviations of 1..10 are
// 9 8 ... 0, median (4 + 5) / 2.
TEST(RobustStatistics, MadAboutAnyCenter) {
  const std::vector<float> sorted = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  expect_close(stats::scaled_mad(sorted, 10), 1.4826 * 4.5, "about 10");
  expect_close(stats::scaled_mad(sorted, 0), 1.4826 * 5.5, "about 0");
}

TEST(RobustStatistics, NoValuesOrNoPositiveValuesGiveNaN) {
  const std::vector<float> none;
  EXPECT_TRUE(std::isnan(stats::median(none)));
  EXPECT_TRUE(std::isnan(stats::quantile_type7(none, 0.5)));
  EXPECT_TRUE(std::isnan(stats::scaled_mad(none, 0)));
  EXPECT_TRUE(std::isnan(stats::tukey_upper_fence(none)));
  const std::vector<float> not_positive = {-4, -1, 0};
  EXPECT_TRUE(std::isnan(stats::tukey_upper_fence_log(not_positive)));
  EXPECT_FALSE(std::isnan(stats::tukey_upper_fence(not_positive)));
}

}  // namespace

namespace {

// A value is above the log fence exactly when its logarithm is above the
// fence on the logarithms: 10^log10(8) is 7.9999999999999991, which put
// every 8 of a column whose hinges are both 8 above its own fence.
TEST(RobustStatistics, LogFenceSplitsTheValuesAsItsLogarithmSplitsTheLogs) {
  for (const float v : {5.0f, 8.0f, 24.0f, 38.0f, 40.0f, 0.3f}) {
    const std::vector<float> sorted = {v, v, v, v, v};
    const double fence = stats::tukey_upper_fence_log(sorted);
    EXPECT_FALSE(double{v} > fence) << v;
    EXPECT_GT(double{std::nextafter(v, 1e30f)}, fence) << v;  // the next float up is above
  }
}

}  // namespace
