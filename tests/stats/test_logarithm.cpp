// The single-precision logarithm against the extended-precision logarithm
// rounded once to single precision, which it must equal for every value.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "stats/logarithm.h"

namespace {

float extended_reference(float x) { return static_cast<float>(std::log10(static_cast<long double>(x))); }

void expect_same_as_reference(float x) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(stats::log10_single(x)),
            std::bit_cast<std::uint32_t>(extended_reference(x)))
      << "x = " << x << " (bits " << std::hex << std::bit_cast<std::uint32_t>(x) << ")";
}

TEST(Log10Single, ExactPowersOfTenGiveIntegers) {
  struct Case {
    float x;
    float expected;
  };
  const Case cases[] = {{1.0f, 0.0f},   {10.0f, 1.0f},  {100.0f, 2.0f},   {1000.0f, 3.0f},
                        {1e4f, 4.0f},   {1e5f, 5.0f},   {1e6f, 6.0f},     {1e10f, 10.0f}};
  for (const Case& c : cases) EXPECT_EQ(stats::log10_single(c.x), c.expected) << c.x;
}

// 0.5: log10 = -0.30102999566..., whose nearest single-precision value is
// -0.30103001; 2: +0.30103001.
TEST(Log10Single, HalfAndTwo) {
  EXPECT_EQ(stats::log10_single(0.5f), -0.30103001f);
  EXPECT_EQ(stats::log10_single(2.0f), 0.30103001f);
}

// Every value from 1 up to 2, where the logarithm is small and its
// rounding boundaries lie closest together relative to the value.
TEST(Log10Single, EveryValueFromOneToTwo) {
  for (std::uint32_t bits = std::bit_cast<std::uint32_t>(1.0f); bits < std::bit_cast<std::uint32_t>(2.0f);
       ++bits) {
    float x = std::bit_cast<float>(bits);
    if (stats::log10_single(x) != extended_reference(x)) {
      expect_same_as_reference(x);
      return;
    }
  }
}

// Values just below and above 1, where the logarithm tends to zero.
TEST(Log10Single, NextToOne) {
  std::uint32_t one = std::bit_cast<std::uint32_t>(1.0f);
  for (std::uint32_t step = 1; step < 100000; ++step) {
    expect_same_as_reference(std::bit_cast<float>(one - step));
    expect_same_as_reference(std::bit_cast<float>(one + step));
    if (testing::Test::HasFailure()) return;
  }
}

// Random positive finite values over the whole range, subnormals included.
TEST(Log10Single, RandomPositiveValues) {
  std::mt19937 random(1987);
  const std::uint32_t largest = std::bit_cast<std::uint32_t>(3.4028235e38f);
  for (int i = 0; i < 1000000; ++i) {
    std::uint32_t bits = 1 + static_cast<std::uint32_t>(random()) % largest;
    expect_same_as_reference(std::bit_cast<float>(bits));
    if (testing::Test::HasFailure()) return;
  }
}

}  // namespace
