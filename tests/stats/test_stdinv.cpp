#include <gtest/gtest.h>

#include <cmath>

#include "stats/stats.h"
#include "tests/stats/normal_reference.h"

namespace {

using stats::STDINV;

TEST(StdinvValues, KnownQuantiles) {
  struct Case {
    float p;
    float expected;
    float tolerance;
  };
  const Case cases[] = {
      {0.5f, 0.0f, 0.0f},
      {0.975f, 1.959964f, 1e-6f},
      {0.05f, -1.644854f, 1e-6f},
  };
  for (const auto& c : cases) EXPECT_NEAR(STDINV(c.p), c.expected, c.tolerance) << "p = " << c.p;
}

TEST(StdinvValues, OutsideTheOpenIntervalGivesHugeSignedValues) {
  const float huge = 3.0E38f;
  struct Case {
    float p;
    float expected;
  };
  const Case cases[] = {
      {0.0f, -huge}, {-0.0f, -huge}, {-1.0f, -huge}, {-INFINITY, -huge},
      {1.0f, huge},  {1.5f, huge},   {INFINITY, huge},
  };
  for (const auto& c : cases) EXPECT_EQ(STDINV(c.p), c.expected) << "p = " << c.p;
}

TEST(StdinvAccuracy, CentralRangeWithinOneMillionth) {
  for (int k = 0; k <= 840; ++k) {
    const float p = 0.08f + static_cast<float>(k) * 0.001f;
    if (p > 0.92f) break;
    ASSERT_NEAR(STDINV(p), stats_test::normal_quantile(p), 1e-6) << "p = " << p;
  }
}

TEST(StdinvAccuracy, BothSidesOfTheBranchChangeAgree) {
  // The centre formula ends and the tail formula begins at |p - 0.5| = 0.42.
  for (float edge : {0.08f, 0.92f}) {
    for (float p : {std::nextafter(edge, 0.0f), edge, std::nextafter(edge, 1.0f)})
      EXPECT_NEAR(STDINV(p), stats_test::normal_quantile(p), 1e-6) << "p = " << p;
  }
}

TEST(StdinvAccuracy, FarTailsStayClose) {
  for (float p : {1e-6f, 1e-4f, 0.01f, 0.99f, 0.9999f})
    EXPECT_NEAR(STDINV(p), stats_test::normal_quantile(p), 2e-5) << "p = " << p;
}

TEST(StdinvAccuracy, Antisymmetric) {
  // For these p, 1 - p is exact; then p - 0.5 only changes sign and both
  // tails start from the same value, so the results mirror exactly.
  for (float p : {1.0f / 1024, 0.03125f, 0.078125f, 0.1875f, 0.4375f, 0.49609375f})
    EXPECT_EQ(STDINV(1 - p), -STDINV(p)) << "p = " << p;
}

}  // namespace
