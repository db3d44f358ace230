#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "stats/stats.h"

namespace {

struct Distribution {
  std::vector<float> distinct, edf;
  std::vector<float> gap, significance, midpoint;
};

Distribution distribution_of(const std::vector<float>& sorted) {
  const auto n = static_cast<std::int16_t>(sorted.size());
  Distribution d;
  d.distinct.assign(n, -99.0f);
  d.edf.assign(n, -99.0f);
  std::int16_t count = -1;
  stats::CDF(d.distinct.data(), d.edf.data(), count, sorted.data(), n);
  d.distinct.resize(count);
  d.edf.resize(count);
  if (count >= 2) {
    d.gap.assign(count - 1, -99.0f);
    d.significance.assign(count - 1, -99.0f);
    d.midpoint.assign(count - 1, -99.0f);
    stats::CDFGAP(d.gap.data(), d.significance.data(), d.midpoint.data(), d.distinct.data(), d.edf.data(),
                  count, n);
  }
  return d;
}

TEST(CdfValues, DistinctValuesAndTheirFractions) {
  struct Case {
    std::vector<float> sorted, distinct, edf;
  };
  const Case cases[] = {
      {{1, 2, 2, 3}, {1, 2, 3}, {0.25f, 0.75f, 1}},
      {{5, 5, 5}, {5}, {1}},
      {{-2.5f}, {-2.5f}, {1}},
      {{-0.0f, 0.0f, 1}, {0.0f, 1}, {2.0f / 3, 1}},  // +0 and -0 are one value
      {{1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}, {1.0f / 7, 2.0f / 7, 3.0f / 7, 4.0f / 7, 5.0f / 7, 6.0f / 7, 1}},
  };
  for (const auto& c : cases) {
    const auto d = distribution_of(c.sorted);
    EXPECT_EQ(d.distinct, c.distinct) << ::testing::PrintToString(c.sorted);
    EXPECT_EQ(d.edf, c.edf) << ::testing::PrintToString(c.sorted);
  }
}

TEST(CdfValues, LastFractionIsExactlyOne) {
  for (int n : {3, 7, 49, 333, 500}) {
    std::vector<float> sorted(n);
    for (int i = 0; i < n; ++i) sorted[i] = static_cast<float>(i / 3);
    EXPECT_EQ(distribution_of(sorted).edf.back(), 1.0f) << n;
  }
}

TEST(CdfgapValues, StepsMidpointsAndLevels) {
  // 1,2,2,3: steps 1/2 and 1/4; the level of the double value is
  // 1 - ((1 - 1/2) / (3/4))^4 = 1 - (2/3)^4.
  const auto d = distribution_of({1, 2, 2, 3});
  EXPECT_EQ(d.gap, (std::vector<float>{0.5f, 0.25f}));
  EXPECT_EQ(d.midpoint, (std::vector<float>{1.5f, 2.5f}));
  ASSERT_EQ(d.significance.size(), 2u);
  EXPECT_NEAR(d.significance[0], 1 - std::pow(2.0 / 3.0, 4), 1e-7);
  EXPECT_EQ(d.significance[1], 0.0f);
}

TEST(CdfgapValues, RepeatedValueLevelsOfTenObservations) {
  // A value occurring k times among 10: 1 - ((1 - k/10) / 0.9)^10.
  struct Case {
    int repeats;
    double level;
  };
  const Case cases[] = {{2, 0.692}, {3, 0.919}, {4, 0.983}};
  for (const auto& c : cases) {
    // 0 first: the smallest value's step has no entry.
    std::vector<float> sorted = {0};
    sorted.insert(sorted.end(), c.repeats, 1.0f);
    for (int v = 2; sorted.size() < 10; ++v) sorted.push_back(static_cast<float>(v));
    const auto d = distribution_of(sorted);
    EXPECT_NEAR(d.significance[0], c.level, 5e-4) << c.repeats << " repeats";
    for (std::size_t i = 1; i < d.significance.size(); ++i) EXPECT_EQ(d.significance[i], 0.0f);
  }
}

TEST(CdfgapValues, SingleValueStepsGiveNoLevel) {
  // Each EDF value is rounded to single precision, so a one-value step is
  // 1/N only to within 2^-24, and q to within 2^-25: the level
  // 1 - ((1 - step) / q)^N can only be off zero by about N * 1e-7. Below
  // N = 100 that stays under the reporting limit and is cleared to 0.
  for (int n = 2; n <= 100; ++n) {
    std::vector<float> sorted(n);
    for (int i = 0; i < n; ++i) sorted[i] = static_cast<float>(i) * 0.5f;
    const auto d = distribution_of(sorted);
    for (std::size_t i = 0; i < d.significance.size(); ++i)
      ASSERT_EQ(d.significance[i], 0.0f) << "n " << n << ", gap " << i;
  }
}

TEST(CdfgapValues, SingleValueStepsOfManyObservationsStayNearZero) {
  // Beyond about 167 values the rounding residue can cross the limit; it
  // remains bounded by the estimate above.
  constexpr int n = 500;
  std::vector<float> sorted(n);
  for (int i = 0; i < n; ++i) sorted[i] = static_cast<float>(i);
  const auto d = distribution_of(sorted);
  for (float level : d.significance) {
    EXPECT_GE(level, 0.0f);
    EXPECT_LT(level, n * 1e-7);
  }
}

TEST(StepSignificance, SameLevelAsTheGapOfThatStep) {
  // 1,2,2,3: the gap of 1/2 has CDFGAP's level; the lowest value's own step
  // of 1/4 is a single value, 1 - ((3/4) / (3/4))^4 = 0.
  const auto d = distribution_of({1, 2, 2, 3});
  EXPECT_EQ(stats::step_significance(d.gap[0], 4), d.significance[0]);
  EXPECT_EQ(stats::step_significance(d.edf[0], 4), 0.0f);
  // 1,1,1,2 (N = 4): the lowest step 3/4 gives 1 - ((1/4) / (3/4))^4 = 80/81.
  EXPECT_NEAR(stats::step_significance(0.75f, 4), 80.0 / 81.0, 1e-7);
}

TEST(CdfValues, CountsBeyondSixteenBits) {
  // 40000 distinct values, each twice: the count no longer fits 16 bits.
  constexpr std::int32_t n = 80000;
  std::vector<float> sorted(n), distinct(n), edf(n);
  for (std::int32_t i = 0; i < n; ++i) sorted[i] = static_cast<float>(i / 2);
  std::int32_t count = -1;
  stats::CDF(distinct.data(), edf.data(), count, sorted.data(), n);
  ASSERT_EQ(count, 40000);
  EXPECT_EQ(distinct[39999], 39999.0f);
  EXPECT_EQ(edf[0], static_cast<float>(2.0 / n));
  EXPECT_EQ(edf[39999], 1.0f);
}

}  // namespace
