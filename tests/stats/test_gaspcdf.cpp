/*
 * Checks the two normal tails from stats::NRRM and the cumulative distribution from
 * stats::GASPCDF. NRRM is held to known values, to itself at the mirrored argument and to the
 * extended-precision reference. GASPCDF is held to known values and general shape, and to NRRM
 * where the model has no anomalous part. That last comparison shows only that the two agree;
 * NRRM's own accuracy rests on the tests before it.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>

#include "stats/stats.h"
#include "tests/stats/normal_reference.h"

namespace {

struct Tails {
  float lower, upper;
};

// The -99 start values are impossible as tails, so an output that NRRM leaves unwritten fails the
// comparisons.
Tails nrrm(float z) {
  Tails t{-99, -99};
  stats::NRRM(z, t.lower, t.upper);
  return t;
}

TEST(NrrmValues, KnownTails) {
  struct Case {
    float z, lower, upper, tolerance;
  };
  const Case cases[] = {
      {0.0f, 0.5f, 0.5f, 0.0f},
      {-0.0f, 0.5f, 0.5f, 0.0f},
      {1.96f, 0.9750021f, 0.02499790f, 5e-8f},
      {-1.0f, 0.1586553f, 0.8413447f, 5e-8f},
  };
  for (const auto& c : cases) {
    const auto got = nrrm(c.z);
    EXPECT_NEAR(got.lower, c.lower, c.tolerance) << "z = " << c.z;
    EXPECT_NEAR(got.upper, c.upper, c.tolerance) << "z = " << c.z;
  }
}

TEST(NrrmValues, MirroredArgumentExchangesTheTails) {
  for (float z : {0.001f, 0.5f, 1.0f, 2.75f, 6.58f, 12.0f, 20.0f}) {
    const auto plus = nrrm(z), minus = nrrm(-z);
    EXPECT_EQ(plus.lower, minus.upper) << "z = " << z;
    EXPECT_EQ(plus.upper, minus.lower) << "z = " << z;
  }
}

// The two bounds cross at a tail of 2.2e-7 / 1e-5 = 0.022, near z = 2: below that z the absolute
// bound is the stricter, beyond it the relative one.
TEST(NrrmAccuracy, SmallerTailAgreesUpToThirteen) {
  for (int k = 1; k <= 1300; ++k) {
    const float z = static_cast<float>(k) * 0.01f;
    const long double exact = stats_test::normal_upper_tail(z);
    const float upper = nrrm(z).upper;
    ASSERT_NEAR(upper, exact, 2.2e-7) << "z = " << z;
    ASSERT_NEAR(upper / exact, 1.0L, 1e-5) << "z = " << z;
  }
}

TEST(NrrmAccuracy, InnermostDenominatorOfZeroStaysCorrect) {
  // w = |z| / sqrt 2 equal to -C1 makes w + C1 exactly 0: the infinite
  // quotient turns into 0 one level up and the tail is still right.
  const float zero_at = std::bit_cast<float>(0x4094E4CAu);  // -C1
  const float root_two = std::bit_cast<float>(0x3FB504F4u);
  // The rounded product may miss by a few steps, so the loops move z one float at a time. Both z
  // (about 6.58) and the target (about 4.65) lie between 4 and 8, where floats are equally spaced,
  // so a step of z moves the quotient by about 0.7 of a spacing and cannot skip the target.
  float z = static_cast<float>(static_cast<long double>(zero_at) * root_two);
  while (static_cast<float>(static_cast<long double>(z) / root_two) < zero_at) z = std::nextafter(z, 10.0f);
  while (static_cast<float>(static_cast<long double>(z) / root_two) > zero_at) z = std::nextafter(z, 0.0f);
  ASSERT_EQ(static_cast<float>(static_cast<long double>(z) / root_two), zero_at);

  const auto got = nrrm(z);
  const long double exact = stats_test::normal_upper_tail(z);
  EXPECT_NEAR(got.upper / exact, 1.0L, 1e-5);
  // The upper tail here, about 2e-11, is far less than half the float spacing below 1 (2^-25), so
  // the lower tail rounds to 1.
  EXPECT_EQ(got.lower, 1.0f);
}

// A NaN fails each of these comparisons, so the infinite argument must give proper limits too.
TEST(NrrmAccuracy, FarTailsAreTinyButNotNegative) {
  for (float z : {13.5f, 20.0f, 40.0f, 1e10f, INFINITY}) {
    const auto got = nrrm(z);
    EXPECT_GE(got.upper, 0.0f) << "z = " << z;
    EXPECT_LT(got.upper, 1e-38f) << "z = " << z;
    EXPECT_EQ(got.lower, 1.0f) << "z = " << z;
  }
}

// Taking the array by value gives GASPCDF a writable copy, so the callers' models can be const.
float gaspcdf(float x, std::array<float, 4> estimates) { return stats::GASPCDF(x, estimates.data()); }

TEST(GaspcdfValues, FittedModels) {
  // Values known to five significant digits; each is checked to half a
  // unit of its last digit.
  struct Case {
    std::array<float, 4> estimates;  // p, a, s, b
    float x, expected, tolerance;
  };
  // At x = b the added part leaves less than half below (0.46504), the subtracted part more
  // (0.61716).
  const std::array<float, 4> added = {0.1f, 2, 1, 10}, subtracted = {0.3f, -1.5f, 0.5f, 5};
  const Case cases[] = {
      {added, 7, 0.0012318f, 5e-8f},       {added, 10, 0.46504f, 5e-6f},
      {added, 13, 0.97352f, 5e-6f},        {added, 18, 0.99792f, 5e-6f},
      {subtracted, 2, 0.042920f, 5e-7f},   {subtracted, 5, 0.61716f, 5e-6f},
      {subtracted, 6, 0.98331f, 5e-6f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(gaspcdf(c.x, c.estimates), c.expected, c.tolerance) << "x = " << c.x;
}

// The third model has a small but nonzero p and must still match to the last bit.
TEST(GaspcdfValues, WithoutAnomalousPartItIsTheNormalDistribution) {
  for (const std::array<float, 4> normal_only :
       {std::array<float, 4>{0, 2, 1.5f, 3}, std::array<float, 4>{0.4f, 0, 1.5f, 3},
        std::array<float, 4>{1e-7f, 5, 1.5f, 3}}) {
    for (float x : {-4.0f, 0.0f, 2.5f, 3.0f, 4.0f, 9.0f}) {
      // Exact equality needs the same single-precision z; x = 2.5 gives -1/3, which is rounded.
      const float z = static_cast<float>((x - 3.0f) / 1.5f);
      EXPECT_EQ(gaspcdf(x, normal_only), nrrm(z).lower) << "x = " << x;
    }
  }
}

TEST(GaspcdfShape, NonDecreasingFromZeroToOne) {
  // Up to rounding: far out the result is a difference of two nearly equal
  // tiny terms and may come out a hair below 0.
  for (const std::array<float, 4> model : {std::array<float, 4>{0.1f, 2, 1, 10}, std::array<float, 4>{0.3f, -1.5f, 0.5f, 5}}) {
    const float b = model[3];
    float previous = gaspcdf(b - 30, model);
    EXPECT_LT(previous, 1e-6f);
    for (float x = b - 30; x <= b + 60; x += 0.05f) {
      const float value = gaspcdf(x, model);
      // The slack applies to each step of x, not to the whole climb; the upper limit of 1 has
      // none.
      ASSERT_GE(value, previous - 1e-6f) << "x = " << x;
      ASSERT_GE(value, -1e-6f) << "x = " << x;
      ASSERT_LE(value, 1.0f);
      previous = value;
    }
    EXPECT_GT(previous, 1 - 1e-6f);
  }
}

}  // namespace
