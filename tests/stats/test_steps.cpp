// The step level in double precision against mpmath.
#include <gtest/gtest.h>

#include <cstdint>

#include "stats/steps.h"

namespace {

// 1 - ((n - k) / (n - 1))^n, the base exact as a rational, in mpmath at
// 60 digits, rounded to double; counts 1 to 10.
TEST(StepLevel, AgreesWithMpmathAtAnySize) {
  struct Case {
    std::int64_t n;
    double levels[10];
  };
  const Case cases[] = {
      {1000,
       {0.0, 0.6326728228103062, 0.8652061475770927, 0.9505859787433931, 0.9819035861461243, 0.9933794179635191,
        0.9975803069927794, 0.9991165460269212, 0.9996777697863225, 0.9998825896530055}},
      // A value seen 4 times among a million: 0.9502, above 0.95.
      {1000000,
       {0.0, 0.632121110648164, 0.8646652581046105, 0.9502133050347941, 0.9816845808983709, 0.9932621709144381,
        0.9975213073129546, 0.9990881467584303, 0.9996645507904156, 0.9998765963045885}},
      {10000000,
       {0.0, 0.6321206140104783, 0.8646647708975015, 0.9502129689724338, 0.9816843830900269, 0.9932620647923163,
        0.9975212537723346, 0.9990881209068707, 0.9996645387139461, 0.9998765908067907}},
  };
  for (const Case& c : cases) {
    for (std::int64_t count = 1; count <= 10; ++count) {
      const double want = c.levels[count - 1];
      EXPECT_NEAR(stats::step_level(count, c.n), want, 1e-12 * want) << "count " << count << " of " << c.n;
    }
  }
}

TEST(StepLevel, Ends) {
  struct Case {
    std::int64_t count, n;
    double level;
  };
  const Case cases[] = {
      {1, 2, 0},      // a single value is no step
      {2, 2, 1},      // every value equal
      {7, 7, 1},
      {1, 1, 0},      // too few values for any level
      {0, 10, 0},
      // 1 2 2 3: 1 - (2/3)^4 = 65/81.
      {2, 4, 65.0 / 81},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(stats::step_level(c.count, c.n), c.level, 1e-15) << c.count << " of " << c.n;
}

}  // namespace
