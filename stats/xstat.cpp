// Population moment statistics from single-precision power sums.
#include <bit>
#include <cmath>

#include "stats/extended.h"
#include "stats/stats.h"

namespace stats {

namespace {

// One unit below the nearest single-precision 4/3; the index is defined
// with this exponent.
constexpr float four_thirds_low = std::bit_cast<float>(0x3FAAAAAAu);

// Stand-in for the index when the kurtosis is exactly zero.
constexpr float huge_index = 1.0E38f;

}  // namespace

void XSTAT(const float* values, float* statistics, std::int32_t n) {
  // Step 1: power sums, each rounded once per value. The cube and fourth
  // power start from the square rounded to single precision.
  float s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const extended x = values[i];
    s1 = static_cast<float>(s1 + x);
    s2 = static_cast<float>(s2 + x * x);
    const extended square = static_cast<float>(x * x);
    s3 = static_cast<float>(s3 + square * x);
    s4 = static_cast<float>(s4 + square * square);
  }

  // Step 2: raw moments.
  const extended count = static_cast<float>(n);
  const float m1 = static_cast<float>(s1 / count);
  const float m2 = static_cast<float>(s2 / count);
  const float m3 = static_cast<float>(s3 / count);
  const float m4 = static_cast<float>(s4 / count);

  // Steps 3 and 4: the variance keeps its sign for the central moments;
  // only the deviation takes its magnitude, so rounding cannot fail it.
  const extended mean = m1;
  const float variance = static_cast<float>(m2 - mean * mean);
  const float deviation = static_cast<float>(std::sqrt(std::fabs(extended{variance})));
  const extended d = deviation;

  // Step 5: third central moment over d cubed.
  const float skewness = static_cast<float>((m3 - mean * (2 * extended{variance} + m2)) / (d * d * d));

  // Step 6: fourth central moment over d to the fourth, less 3.
  const float y = static_cast<float>(4 * extended{m3} - 3 * mean * (extended{variance} + m2));
  const float central4 = static_cast<float>(m4 - mean * y);
  const extended d2 = d * d;
  const float kurtosis = static_cast<float>(central4 / (d2 * d2) - 3);

  // Step 7: contamination index from the stored skewness and kurtosis.
  const float r = static_cast<float>(std::pow(0.5L * std::fabs(extended{skewness}), extended{four_thirds_low}));
  const float u = static_cast<float>(6 * extended{skewness >= 0 ? r : -r});
  float index;
  if (kurtosis != 0)
    index = static_cast<float>(extended{u} / kurtosis);
  else
    index = u >= 0 ? huge_index : -huge_index;

  statistics[0] = m1;
  statistics[1] = deviation;
  statistics[2] = skewness;
  statistics[3] = kurtosis;
  statistics[4] = index;
}

}  // namespace stats
