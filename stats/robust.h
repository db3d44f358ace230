// Robust statistics and thresholds of values sorted ascending, single or
// double precision, computed in double precision. Each rule is the one R applies
// by default, operation for operation, so the numbers agree with R's to the
// last bit. An empty input gives NaN.
#pragma once

#include <span>

namespace stats {

// The middle value, or the mean of the two middle values.
double median(std::span<const float> sorted);
double median(std::span<const double> sorted);

// R's default quantile (type 7): linear between the order statistics around
// 1 + (n - 1) p, for p from 0 to 1.
double quantile_type7(std::span<const float> sorted, double p);
double quantile_type7(std::span<const double> sorted, double p);

// Median absolute deviation from center, scaled by 1.4826 so that it
// estimates the standard deviation of normal data.
double scaled_mad(std::span<const float> sorted, double center);
double scaled_mad(std::span<const double> sorted, double center);

// Tukey's hinges: the second and fourth numbers of the five-number summary.
struct Hinges {
  double lower = 0, upper = 0;
};
Hinges tukey_hinges(std::span<const float> sorted);
Hinges tukey_hinges(std::span<const double> sorted);

// The same hinges of the base-10 logarithms of the positive values; NaN
// when no value is positive.
Hinges tukey_hinges_log(std::span<const float> sorted);
Hinges tukey_hinges_log(std::span<const double> sorted);

// The upper inner fence of the boxplot: upper hinge + 1.5 x (upper - lower).
double tukey_upper_fence(std::span<const float> sorted);
double tukey_upper_fence(std::span<const double> sorted);

// The back-transform of a threshold on base-10 logarithms: the largest
// double whose log10 is at most `exponent`, so that a value is above it
// exactly when the value's logarithm is above `exponent` (10^exponent can
// miss by an ulp either way).
double from_log10(double exponent);

// The same fence on the base-10 logarithms of the positive values,
// transformed back (from_log10); NaN when no value is positive.
double tukey_upper_fence_log(std::span<const float> sorted);
double tukey_upper_fence_log(std::span<const double> sorted);

}  // namespace stats
