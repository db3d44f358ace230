// Steps of the empirical distribution between neighbouring distinct values
// and the significance level of each.
#include <cmath>

#include "stats/extended.h"
#include "stats/stats.h"

namespace stats {

namespace {

// Levels below this are not worth reporting; it also clears the tiny
// negative levels that rounding gives for steps of a single value.
constexpr float smallest_level = 1.0E-5f;

// Step 1: the probability that one draw misses a given single value.
float miss_probability(extended total) { return static_cast<float>(1 - 1 / total); }

// Step 2c-d: level = 1 - ((1 - step) / q)^N, the power taken as an
// exponential of a logarithm rather than by repeated products.
float level(float step, float q, extended total) {
  const extended base = (1 - extended{step}) / q;
  const float s = static_cast<float>(1 - std::exp2(total * std::log2(base)));
  return s < smallest_level ? 0 : s;
}

}  // namespace

void CDFGAP(float* gap, float* significance, float* midpoint, const float* distinct,
            const float* edf, std::int32_t count, std::int32_t n) {
  const extended total = static_cast<float>(n);
  const float q = miss_probability(total);
  for (std::int32_t i = 0; i + 1 < count; ++i) {
    gap[i] = static_cast<float>(extended{edf[i + 1]} - edf[i]);
    midpoint[i] = static_cast<float>((extended{distinct[i + 1]} + distinct[i]) * 0.5L);
    significance[i] = level(gap[i], q, total);
  }
}

float step_significance(float step, std::int32_t n) {
  const extended total = static_cast<float>(n);
  return level(step, miss_probability(total), total);
}

}  // namespace stats
