#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "stats/stats.h"

namespace {

enum { average, deviation, skewness, kurtosis, contamination };

std::array<float, 5> xstat(const std::vector<float>& values) {
  std::array<float, 5> statistics{};
  stats::XSTAT(values.data(), statistics.data(), static_cast<std::int16_t>(values.size()));
  return statistics;
}

TEST(XstatValues, SmallDataSets) {
  // 0,0,0,1: the raw moments are all 1/4, the variance 3/16. The deviation
  // is stored rounded, so its fourth power is not (3/16)^2 and the
  // kurtosis lands a little above -2/3.
  // 1,2,3,4: symmetric, so skewness and index are zero; kurtosis -1.36.
  // Tolerances are half a unit of the last digit given.
  struct Case {
    std::vector<float> values;
    std::array<float, 5> expected;
    std::array<float, 5> tolerance;
  };
  const Case cases[] = {
      {{0, 0, 0, 1}, {0.25f, 0.4330127f, 1.154701f, -0.6666665f, -4.32675f}, {0, 5e-8f, 5e-7f, 5e-8f, 5e-6f}},
      {{1, 2, 3, 4}, {2.5f, 1.118034f, 0, -1.36f, 0}, {0, 5e-7f, 0, 3e-7f, 0}},
  };
  for (const auto& c : cases) {
    const auto got = xstat(c.values);
    for (int k = 0; k < 5; ++k)
      EXPECT_NEAR(got[k], c.expected[k], c.tolerance[k]) << "statistic " << k << " of " << ::testing::PrintToString(c.values);
  }
}

TEST(XstatValues, DeviationIsTheRoundedRootOfTheVariance) {
  EXPECT_EQ(xstat({0, 0, 0, 1})[deviation], static_cast<float>(std::sqrt(0.1875)));
}

TEST(XstatValues, ZeroKurtosisGivesAHugeIndexSignedLikeTheSkewness) {
  // 0,0,1,1,1,3: power sums 6, 12, 30, 84, so m = 1, 2, 5, 14, variance 1,
  // skewness (5 - 4) / 1 = 1, fourth central moment 14 - 11 = 3: kurtosis 0.
  struct Case {
    std::vector<float> values;
    float skew;
    float index;
  };
  const Case cases[] = {
      {{0, 0, 1, 1, 1, 3}, 1.0f, 1.0E38f},
      {{0, 0, -1, -1, -1, -3}, -1.0f, -1.0E38f},
  };
  for (const auto& c : cases) {
    const auto got = xstat(c.values);
    EXPECT_EQ(got[skewness], c.skew);
    EXPECT_EQ(got[kurtosis], 0.0f);
    EXPECT_EQ(got[contamination], c.index);
  }
}

TEST(XstatValues, EqualValuesCompleteWithoutFailing) {
  // Zero spread divides by zero; the run is stopped later, so only the
  // average and the deviation mean anything.
  const auto got = xstat({3, 3, 3});
  EXPECT_EQ(got[average], 3.0f);
  EXPECT_EQ(got[deviation], 0.0f);
}

std::vector<float> skewed_sample(int n, unsigned seed) {
  // Normal background with an exponential contribution on a fifth of the values.
  std::mt19937 generator(seed);
  std::normal_distribution<double> background(0.0, 1.0);
  std::exponential_distribution<double> anomaly(0.5);
  std::bernoulli_distribution anomalous(0.2);
  std::vector<float> v(n);
  for (auto& x : v) x = static_cast<float>(background(generator) + (anomalous(generator) ? anomaly(generator) : 0.0));
  return v;
}

// Population moments written plainly in double precision, from central sums.
std::array<double, 5> reference_statistics(const std::vector<float>& values) {
  const double n = static_cast<double>(values.size());
  double mean = 0;
  for (float x : values) mean += x;
  mean /= n;
  double c2 = 0, c3 = 0, c4 = 0;
  for (float x : values) {
    const double e = x - mean;
    c2 += e * e;
    c3 += e * e * e;
    c4 += e * e * e * e;
  }
  c2 /= n;
  c3 /= n;
  c4 /= n;
  const double sd = std::sqrt(c2);
  const double g1 = c3 / (sd * sd * sd);
  const double g2 = c4 / (c2 * c2) - 3;
  const double index = 6 * std::copysign(std::pow(std::fabs(g1) / 2, 4.0 / 3.0), g1) / g2;
  return {mean, sd, g1, g2, index};
}

TEST(XstatAgreement, MatchesPlainDoublePrecisionMoments) {
  for (unsigned seed : {1u, 2u, 3u}) {
    for (int n : {50, 500}) {
      const auto sample = skewed_sample(n, seed);
      const auto got = xstat(sample);
      const auto want = reference_statistics(sample);
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", n " << n);
      // Single-precision power sums lose a few bits to cancellation; the
      // tolerances are relative to the deviation's scale.
      EXPECT_NEAR(got[average], want[average], 1e-5 * want[deviation]);
      EXPECT_NEAR(got[deviation], want[deviation], 1e-5 * want[deviation]);
      EXPECT_NEAR(got[skewness], want[skewness], 1e-4 * (1 + std::fabs(want[skewness])));
      EXPECT_NEAR(got[kurtosis], want[kurtosis], 1e-4 * (3 + std::fabs(want[kurtosis])));
      EXPECT_NEAR(got[contamination], want[contamination], 1e-3 * std::fabs(want[contamination]));
    }
  }
}

TEST(XstatAgreement, ShapeIgnoresOrderAndScaleAndMirrorsWithSign) {
  const auto sample = skewed_sample(200, 9u);
  const auto base = xstat(sample);

  auto reversed = sample;
  std::reverse(reversed.begin(), reversed.end());
  auto scaled = sample;
  for (auto& x : scaled) x *= 8.0f;  // a power of two: every sum scales exactly
  auto stretched = sample;
  for (auto& x : stretched) x *= 3.7f;
  auto negated = sample;
  for (auto& x : negated) x = -x;

  const auto r = xstat(reversed), s = xstat(scaled), t = xstat(stretched), m = xstat(negated);
  for (int k : {skewness, kurtosis, contamination}) {
    EXPECT_NEAR(r[k], base[k], 1e-4 * (1 + std::fabs(base[k]))) << "reordered, statistic " << k;
    EXPECT_EQ(s[k], base[k]) << "scaled by 8, statistic " << k;
    EXPECT_NEAR(t[k], base[k], 1e-4 * (1 + std::fabs(base[k]))) << "scaled by 3.7, statistic " << k;
  }
  EXPECT_EQ(m[skewness], -base[skewness]);
  EXPECT_EQ(m[kurtosis], base[kurtosis]);
  EXPECT_EQ(m[contamination], -base[contamination]);
  EXPECT_EQ(m[average], -base[average]);
  EXPECT_EQ(m[deviation], base[deviation]);
}

}  // namespace
