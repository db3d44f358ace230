// The significance level of a step of the empirical distribution.
#include "stats/steps.h"

#include <cmath>

namespace stats {

double step_level(std::int64_t count, std::int64_t n) {
  if (n < 2 || count <= 1) return 0;
  if (count >= n) return 1;
  // (1 - count/n) / (1 - 1/n) = 1 - (count - 1)/(n - 1): one log1p of an
  // argument rounded once, so nothing cancels, and count 1 is exactly 0.
  const double ratio = static_cast<double>(count - 1) / static_cast<double>(n - 1);
  return -std::expm1(static_cast<double>(n) * std::log1p(-ratio));
}

}  // namespace stats
