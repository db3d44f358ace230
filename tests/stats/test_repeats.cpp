// The repeat test: expected counts from the neighbours, the Poisson tail of
// a count, and the flag that joins them with the step level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "stats/repeats.h"
#include "stats/steps.h"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(ExpectedCounts, MedianOfUpToFiveNeighboursEachSide) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> counts;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"no values", {}, {}},
      {"one value has no neighbours", {7}, {nan}},
      {"two values", {4, 1}, {1, 4}},
      // First: 1 1 2 1, middle two 1 1. Second: 3 1 2 1, middle two 1 2.
      // Fourth: 3 1 1 1. Last: 3 1 1 2.
      {"five values, even numbers of neighbours", {3, 1, 1, 2, 1}, {1, 1.5, 1.5, 1, 1.5}},
      // The spike at index 4 sees 1 2 1 1 and 2 1 3 1 1: median 1 of nine.
      // Index 6 sees 2 1 1 30 2 and 3 1 1 2 1, the full ten, sorted
      // 1 1 1 1 1 2 2 2 3 30: (1 + 2) / 2, the 30 only one of them. The
      // ends see five: index 0 sees 2 1 1 30 2 (median 2), index 12 sees
      // 3 1 1 2 1 (median 1). (Python's statistics.median over the same
      // windows gives the whole row.)
      {"thirteen values with a spike",
       {1, 2, 1, 1, 30, 2, 1, 3, 1, 1, 2, 1, 1},
       {2, 1, 2, 1.5, 1, 1, 1.5, 1, 1, 1.5, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> got = stats::expected_counts(c.counts);
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (std::isnan(c.expected[i]))
        EXPECT_TRUE(std::isnan(got[i])) << "value " << i;
      else
        EXPECT_EQ(got[i], c.expected[i]) << "value " << i;
    }
  }
}

// P(K >= count) for K ~ Poisson(expected): the regularized lower incomplete
// gamma function P(count, expected) in mpmath at 60 digits, rounded to
// double. scipy.stats.poisson.sf(count - 1, expected) agrees to 2e-14
// everywhere but at 10^6, where it is 5e-6 off (mpmath's value there was
// also checked by summing the probabilities from the count upwards).
TEST(PoissonUpperTail, AgreesWithMpmath) {
  struct Case {
    std::int64_t count;
    double expected, tail;
  };
  const Case cases[] = {
      {1, 0.5, 0.3934693402873666},  // 1 - e^-0.5
      {2, 1.5, 0.4421745996289254},
      {3, 2.5, 0.45618688411667047},
      {10, 2.5, 0.00027735209462083604},
      {30, 2.5, 2.918888692992195e-22},
      {40, 2.0, 1.9171583415942736e-37},  // a tiny tail keeps its digits
      {100, 1.0, 3.9812808189568546e-159},
      {5, 1e-3, 8.326391864211503e-18},
      {900, 1000.0, 0.9993774022157249},
      {1000, 1000.0, 0.5042052441802155},
      {1100, 1000.0, 0.0009626304058665572},
      {1005000, 1e6, 2.934034048031641e-07},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(stats::poisson_upper_tail(c.count, c.expected), c.tail, 1e-12 * c.tail)
        << "count " << c.count << ", expected " << c.expected;
}

TEST(PoissonUpperTail, Ends) {
  EXPECT_EQ(stats::poisson_upper_tail(0, 2.5), 1);
  EXPECT_EQ(stats::poisson_upper_tail(-3, 2.5), 1);
  EXPECT_EQ(stats::poisson_upper_tail(1, 0), 0);
  EXPECT_TRUE(std::isnan(stats::poisson_upper_tail(3, nan)));
  EXPECT_TRUE(std::isnan(stats::poisson_upper_tail(3, -1)));
}

TEST(FlaggedRepeat, EveryConditionMustHold) {
  // alpha 0.05 among 100 distinct values: level at least 0.95, count at
  // least twice the expectation, spike probability below 0.0005.
  struct Case {
    const char* name;
    double level;
    std::int64_t count;
    double expected, spike_p;
    bool flagged;
  };
  const Case cases[] = {
      {"all three hold", 0.99, 20, 2, 1e-12, true},
      {"level exactly 1 - alpha", 0.95, 20, 2, 1e-12, true},
      {"level below", 0.9499, 20, 2, 1e-12, false},
      {"count exactly twice the expectation", 0.99, 20, 10, 1e-12, true},
      {"count below twice", 0.99, 19, 10, 1e-12, false},
      {"spike probability at the Bonferroni bound", 0.99, 20, 2, 0.0005, false},
      {"spike probability just below it", 0.99, 20, 2, 0.00049, true},
      {"no expectation", 0.99, 20, nan, nan, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(stats::is_flagged_repeat(c.level, c.count, c.expected, c.spike_p, 0.05, 100), c.flagged) << c.name;
}

// The three parts together on the counts of a column's distinct values in
// ascending order: which values come out flagged at alpha 0.05.
std::vector<std::size_t> flagged(const std::vector<std::int32_t>& counts) {
  const std::int64_t n = std::accumulate(counts.begin(), counts.end(), std::int64_t{0});
  const std::vector<double> expected = stats::expected_counts(counts);
  const auto distinct = static_cast<std::int64_t>(counts.size());
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const double spike_p = stats::poisson_upper_tail(counts[i], expected[i]);
    if (stats::is_flagged_repeat(stats::step_level(counts[i], n), counts[i], expected[i], spike_p, 0.05, distinct))
      found.push_back(i);
  }
  return found;
}

TEST(FlaggedRepeat, SpikesStandOutFromTheirNeighbours) {
  // Rounded values that each repeat 2 or 3 times: every one has a step
  // level above 0.95, but none stands out from its neighbours.
  std::vector<std::int32_t> rounded(200);
  for (std::size_t i = 0; i < rounded.size(); ++i) rounded[i] = 2 + static_cast<std::int32_t>(i % 2);
  std::vector<std::int32_t> spike = rounded;
  spike[100] = 30;  // P(K >= 30) for an expectation of 2.5 is 3e-22
  // 87 values at the detection limit below 68 values seen once each.
  std::vector<std::int32_t> limit(69, 1);
  limit[0] = 87;
  // A value seen 3 times among single values: level 0.92, and P(K >= 3)
  // for an expectation of 1 is 0.08, not below 0.05 / 100.
  std::vector<std::int32_t> triple(100, 1);
  triple[50] = 3;

  struct Case {
    const char* name;
    std::vector<std::int32_t> counts;
    std::vector<std::size_t> flagged;
  };
  const Case cases[] = {
      {"rounding alone", rounded, {}},
      {"a value repeated 30 times among values repeated 2 or 3 times", spike, {100}},
      {"a pile-up at the detection limit", limit, {0}},
      {"a triple among single values", triple, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(flagged(c.counts), c.flagged) << c.name;
}

}  // namespace
