// Empirical distribution at the distinct values of sorted data.
#include "stats/extended.h"
#include "stats/stats.h"

namespace stats {

void CDF(float* distinct, float* edf, std::int32_t& count, const float* sorted, std::int32_t n) {
  // Steps 1 to 3: one entry per run of equal values, at the position of the
  // run's last member; the counts are kept as reals until the division.
  // Reals compare equal across +0 and -0, so those form one run.
  std::int32_t k = 0;
  for (std::int32_t i = 1; i < n; ++i) {
    if (sorted[i - 1] != sorted[i]) {
      distinct[k] = sorted[i - 1];
      edf[k] = static_cast<float>(i);
      ++k;
    }
  }
  distinct[k] = sorted[n - 1];
  edf[k] = static_cast<float>(n);
  ++k;
  count = k;

  // Step 4: every fraction rounded once, so the last is exactly 1.
  const extended total = static_cast<float>(n);
  for (std::int32_t j = 0; j < k; ++j) edf[j] = static_cast<float>(edf[j] / total);
}

}  // namespace stats
