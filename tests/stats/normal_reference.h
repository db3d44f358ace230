// Plain extended-precision references for the normal distribution, to
// measure the single-precision approximations against.
#pragma once

#include <cmath>

namespace stats_test {

inline long double normal_upper_tail(long double z) { return 0.5L * std::erfc(z / std::sqrt(2.0L)); }

inline long double normal_lower_tail(long double z) { return 0.5L * std::erfc(-z / std::sqrt(2.0L)); }

// z with lower tail p, by Newton's method from 0 (0 < p < 1).
inline long double normal_quantile(long double p) {
  const long double pi = 3.14159265358979323846264338327950288L;
  long double z = 0;
  for (int step = 0; step < 100; ++step) {
    const long double density = std::exp(-z * z / 2) / std::sqrt(2 * pi);
    const long double next = z - (normal_lower_tail(z) - p) / density;
    if (next == z) break;
    z = next;
  }
  return z;
}

}  // namespace stats_test
