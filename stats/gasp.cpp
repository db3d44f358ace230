// Moment estimates of the mixture model: background b plus normal error of
// deviation s, and for a fraction p of the values an exponential anomalous
// contribution of mean a. The contamination index depends on p alone,
//   g(p) = (1 - (1 - p)^3)^(4/3) / (1 - (1 - p)^4),
// and rises from 0 to 1; inverting it gives p, then the skewness, variance
// and mean give a, s and b in turn.
#include <bit>
#include <cmath>

#include "stats/extended.h"
#include "stats/stats.h"

namespace stats {

namespace {

constexpr float one_third = std::bit_cast<float>(0x3EAAAAABu);
constexpr float huge_contribution = 1.0E38f;
constexpr int bisection_steps = 25;

constexpr std::int16_t index_out_of_range = 1;
constexpr std::int16_t no_error_variance = 2;

float with_sign_of(float magnitude, float sign_source) {
  return sign_source >= 0 ? magnitude : -magnitude;
}

// Step 4: bisection for g(p) = index, 0 <= index <= 1. The result is the
// last midpoint tried, rounded to single precision; the index function is
// evaluated at the unrounded midpoint.
float invert_index(float index) {
  const extended exponent = static_cast<float>(1 + extended{one_third});
  float lo = 0, hi = 1, p = 0;
  for (int step = 0; step < bisection_steps; ++step) {
    const extended mid = (extended{lo} + hi) * 0.5L;
    p = static_cast<float>(mid);
    const extended q = 1 - mid;
    const extended q2 = q * q;
    const float f = static_cast<float>(std::pow(std::fabs(1 - q2 * q), exponent) / (1 - q2 * q2) - index);
    if (f == 0) break;
    if (f < 0)
      lo = p;
    else
      hi = p;
  }
  return p;
}

}  // namespace

void GASP(float* estimates, const float* statistics, std::int16_t& flag) {
  const float mean = statistics[0];
  const float deviation = statistics[1];
  const float skewness = statistics[2];
  const float index = statistics[4];

  // Step 1.
  flag = 0;
  float p, h;
  if (index < 0) {
    // Step 2: no anomalous fraction fits; the data are taken as normal.
    flag = index_out_of_range;
    estimates[0] = 0;
    estimates[1] = with_sign_of(huge_contribution, skewness);
    estimates[2] = deviation;
    estimates[3] = mean;
    return;
  }
  if (index > 1) {
    // Step 3: every value is taken as anomalous.
    flag = index_out_of_range;
    p = 1;
    h = 1;
  } else {
    // Step 4.
    p = invert_index(index);
    const extended q = 1 - extended{p};
    h = static_cast<float>(1 - q * q * q);
  }

  // Step 5: from the third cumulant 2 a^3 h.
  const extended d = deviation;
  const float a = with_sign_of(
      static_cast<float>(d * std::pow(0.5L * std::fabs(extended{skewness}) / h, extended{one_third})),
      skewness);

  // Step 6: what the anomalous part leaves of the variance is the error's.
  // "Not greater than 0" includes a variance that is not a number (moments
  // that overflowed): such estimates must not be shown as valid.
  const float v = static_cast<float>(d * d + extended{a} * a * p * (extended{p} - 2));
  if (!(v > 0)) flag = static_cast<std::int16_t>(flag + no_error_variance);
  const float s = static_cast<float>(std::sqrt(std::fabs(extended{v})));

  // Step 7.
  const float b = static_cast<float>(mean - extended{a} * p);

  // Step 8.
  estimates[0] = p;
  estimates[1] = a;
  estimates[2] = s;
  estimates[3] = b;
}

}  // namespace stats
