#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "stats/stats.h"

namespace {

struct Estimates {
  std::array<float, 4> values;  // p, a, s, b
  std::int16_t flag;
};

// statistics: average, deviation, skewness, kurtosis, contamination index.
Estimates gasp(std::array<float, 5> statistics) {
  Estimates e{{-99, -99, -99, -99}, -99};
  stats::GASP(e.values.data(), statistics.data(), e.flag);
  return e;
}

TEST(GaspModels, MomentsOfAKnownModelGiveItsParametersBack) {
  // Statistics of the model with p = 0.1, a = 2, s = 1, b = 10 and with
  // p = 0.05, a = 5, s = 2, b = 100; six significant digits come back.
  struct Case {
    std::array<float, 5> statistics;
    std::array<float, 4> parameters;
  };
  const Case cases[] = {
      {{10.2f, 1.32665f, 1.857036f, 10.65806f, 0.5099491f}, {0.1f, 2, 1, 10}},
      {{100.25f, 2.537223f, 2.183031f, 16.78518f, 0.4017275f}, {0.05f, 5, 2, 100}},
  };
  for (const auto& c : cases) {
    const auto got = gasp(c.statistics);
    EXPECT_EQ(got.flag, 0);
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(got.values[k], c.parameters[k], 2e-6 * c.parameters[k]) << "estimate " << k;
  }
}

TEST(GaspModels, IndexLimitsOfTheSearch) {
  // Index 0: every midpoint lies above the root, so the search halves down
  // to 2^-25; no skewness, no contribution.
  // Index 1: 1 - q^3 is already 1 in extended precision once q = 2^-22, so
  // the search stops there with p = 1 - 2^-22; a = 2 * 0.25^(1/3),
  // s^2 = 4 - a^2 p (2 - p), b = 1 - a p.
  const double a = 2 * std::cbrt(0.25);
  const double p = 1 - std::ldexp(1.0, -22);
  struct Case {
    std::array<float, 5> statistics;
    std::array<double, 4> expected;
    double tolerance;
  };
  const Case cases[] = {
      {{1, 2, 0, 1, 0}, {std::ldexp(1.0, -25), 0, 2, 1}, 0},
      {{1, 2, 0.5f, 1, 1}, {p, a, std::sqrt(4 - a * a * p * (2 - p)), 1 - a * p}, 3e-7},
  };
  for (const auto& c : cases) {
    const auto got = gasp(c.statistics);
    EXPECT_EQ(got.flag, 0);
    EXPECT_EQ(got.values[0], static_cast<float>(c.expected[0]));
    for (int k = 1; k < 4; ++k) EXPECT_NEAR(got.values[k], c.expected[k], c.tolerance) << "estimate " << k;
  }
}

TEST(GaspFlags, OutOfRangeIndexAndNoErrorVariance) {
  // Index below 0: no anomalous part, a huge contribution signed like the
  // skewness, the data taken as normal.
  // Index 1.5 (above 1): p = 1 and h = 1, so a = d (g1 / 2)^(1/3),
  // s^2 = d^2 - a^2, b = m - a.
  //   d = 2, g1 = 0.5: a = 2 * 0.25^(1/3), s^2 = 4 - a^2 > 0: flag 1.
  //   d = 1, g1 = 10: a = 5^(1/3), s^2 = 1 - 5^(2/3) < 0: flags 1 + 2.
  // Index 0.5 with the same d = 1, g1 = 10 leaves no variance either: flag 2.
  const double a1 = 2 * std::cbrt(0.25), a2 = std::cbrt(5.0);
  struct Case {
    std::array<float, 5> statistics;
    std::int16_t flag;
    std::array<double, 4> expected;
  };
  const Case cases[] = {
      {{3, 2, 0.5f, 1, -0.25f}, 1, {0, 1.0E38f, 2, 3}},
      {{3, 2, -0.5f, 1, -0.25f}, 1, {0, -1.0E38f, 2, 3}},
      {{1, 2, 0.5f, 1, 1.5f}, 1, {1, a1, std::sqrt(4 - a1 * a1), 1 - a1}},
      {{1, 1, 10, 1, 1.5f}, 3, {1, a2, std::sqrt(a2 * a2 - 1), 1 - a2}},
  };
  for (const auto& c : cases) {
    const auto got = gasp(c.statistics);
    EXPECT_EQ(got.flag, c.flag) << "index " << c.statistics[4] << ", skewness " << c.statistics[2];
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(got.values[k], c.expected[k], 3e-7 * std::max(1.0, std::fabs(c.expected[k]))) << "estimate " << k;
  }
  const auto no_variance = gasp({1, 1, 10, 1, 0.5f});
  EXPECT_EQ(no_variance.flag, 2);
  EXPECT_GT(no_variance.values[2], 0.0f);
}

// Statistics that are not numbers (moments that overflowed: one value of
// 2E19 among small ones gives an infinite deviation and NaN for the rest)
// leave an error variance that is not greater than 0: flag 2, so the
// estimates are never shown as valid. A NaN index is neither below 0 nor
// above 1, so the flag has no 1 in it.
TEST(GaspFlags, StatisticsThatAreNotNumbersAreNotValid) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::array<float, 5> cases[] = {
      {5e18f, inf, nan, nan, nan},
      {1, 2, nan, 1, 0.5f},
      {1, nan, 0.5f, 1, 0.5f},
  };
  for (const auto& statistics : cases) {
    EXPECT_EQ(gasp(statistics).flag, 2) << "deviation " << statistics[1] << ", skewness "
                                        << statistics[2] << ", index " << statistics[4];
  }
}

TEST(GaspSigns, SubtractedContributionMirrorsTheEstimates) {
  // Negative skewness with negative kurtosis: a positive index and a
  // negative contribution of the same size.
  const auto up = gasp({10.2f, 1.32665f, 1.857036f, 10.65806f, 0.5099491f});
  const auto down = gasp({-10.2f, 1.32665f, -1.857036f, -10.65806f, 0.5099491f});
  EXPECT_EQ(down.flag, up.flag);
  EXPECT_EQ(down.values[0], up.values[0]);
  EXPECT_EQ(down.values[1], -up.values[1]);
  EXPECT_EQ(down.values[2], up.values[2]);
  EXPECT_EQ(down.values[3], -up.values[3]);
}

}  // namespace
