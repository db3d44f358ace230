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

}  // namespace

void CDFGAP(float* gap, float* significance, float* midpoint, const float* distinct,
            const float* edf, std::int16_t count, std::int16_t n) {
  // Step 1: the probability that one draw misses a given single value.
  const extended total = static_cast<float>(n);
  const float q = static_cast<float>(1 - 1 / total);

  // Step 2: level = 1 - ((1 - step) / q)^N, the power taken as an
  // exponential of a logarithm rather than by repeated products.
  for (int i = 0; i + 1 < count; ++i) {
    gap[i] = static_cast<float>(extended{edf[i + 1]} - edf[i]);
    midpoint[i] = static_cast<float>((extended{distinct[i + 1]} + distinct[i]) * 0.5L);
    const extended base = (1 - extended{gap[i]}) / q;
    float level = static_cast<float>(1 - std::exp2(total * std::log2(base)));
    if (level < smallest_level) level = 0;
    significance[i] = level;
  }
}

}  // namespace stats
