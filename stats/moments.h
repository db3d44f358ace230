// Moment statistics and the background-plus-anomaly mixture in double
// precision, for columns of any size. The moments are taken about the mean
// in two passes (the mean first, then compensated sums of the powers of the
// deviations), so a large offset with a small spread loses no digits.
#pragma once

#include <span>

namespace stats {

struct Moments {
  double mean = 0;
  double sd_population = 0;  // divisor n; what the skewness, kurtosis and mixture use
  double sd_sample = 0;      // divisor n - 1 (R's sd()); NaN for n < 2
  double skewness = 0;       // m3 / m2^1.5, divisor n (scipy.stats.skew, bias=True)
  double kurtosis = 0;       // m4 / m2^2 - 3, divisor n (scipy.stats.kurtosis, bias=True)
  double contamination = 0;  // 6 (|skewness|/2)^(4/3) with skewness's sign, over the kurtosis;
                             // +-1.0E38 signed like the skewness when the kurtosis is exactly 0
};

// The moments of values in any order; an empty input gives NaN everywhere,
// a constant one a zero deviation and NaN shape statistics.
Moments moments(std::span<const double> values);

struct Mixture {
  double proportion = 0;          // of values with an anomalous contribution
  double anomalous_average = 0;   // mean of the exponential contribution
  double measurement_error = 0;   // deviation of the normal background
  double background = 0;          // apparent background level
  int flag = 0;                   // 0 valid; 1 index outside 0..1; 2 no error variance left; 3 both
};

// The moment fit of the mixture, the same model and flags as the
// single-precision routine, with the proportion solved to full double
// precision and the exponents exactly 4/3 and 1/3. An index of exactly 1
// gives p = 1 with flag 0; one that is not a number (no spread) gives
// flag 1 and no contribution (NaN).
Mixture fit_mixture(const Moments& moments);

}  // namespace stats
