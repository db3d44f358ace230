// Moments about the mean in two passes, and the moment fit of the mixture.
#include "stats/moments.h"

#include "stats/compensated_sum.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace stats {

namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// Stand-in for a result without a finite value (an index over a zero
// kurtosis, the contribution when no fraction fits), as the
// single-precision routines give it.
constexpr double huge = 1.0E38;

constexpr int index_out_of_range = 1;
constexpr int no_error_variance = 2;

double with_sign_of(double magnitude, double sign_source) { return sign_source >= 0 ? magnitude : -magnitude; }

// x^(4/3) for x >= 0 with the exponent exactly 4/3.
double four_thirds_power(double x) { return x * std::cbrt(x); }

// 1 - (1 - p)^3 over p and 1 - (1 - p)^4 over p, expanded so that a small p
// loses no digits to the difference from 1.
double third_factor(double p) { return 3 - p * (3 - p); }
double fourth_factor(double p) { return 4 - p * (6 - p * (4 - p)); }

// The contamination index of the model as a function of p:
// (1 - (1 - p)^3)^(4/3) / (1 - (1 - p)^4) = p^(1/3) h3^(4/3) / h4.
double model_index(double p) { return std::cbrt(p) * four_thirds_power(third_factor(p)) / fourth_factor(p); }

// The p in [0, 1] with model_index(p) = index, 0 <= index <= 1. The index
// rises steadily with p, so bisection closes in on it; it goes on until
// the two ends are neighbouring doubles (about 60 steps, more only for a
// p close to the smallest doubles), which gives p to its last bits.
double invert_index(double index) {
  double lo = 0, hi = 1;
  for (;;) {
    const double mid = lo + (hi - lo) / 2;
    if (mid <= lo || mid >= hi) break;
    if (model_index(mid) < index)
      lo = mid;
    else
      hi = mid;
  }
  return std::fabs(model_index(lo) - index) < std::fabs(model_index(hi) - index) ? lo : hi;
}

}  // namespace

Moments moments(std::span<const double> values) {
  const std::size_t n = values.size();
  Moments m{not_a_number, not_a_number, not_a_number, not_a_number, not_a_number, not_a_number};
  if (n == 0) return m;
  const double count = static_cast<double>(n);

  // Pass 1: the mean, and the range, which sets the scale of the deviations.
  CompensatedSum sum;
  double lowest = values[0], highest = values[0];
  for (double x : values) {
    sum.add(x);
    lowest = std::min(lowest, x);
    highest = std::max(highest, x);
  }
  if (lowest == highest) {
    // Equal values: the mean is the value, and there is no shape.
    m.mean = lowest;
    m.sd_population = 0;
    if (n >= 2) m.sd_sample = 0;
    return m;
  }
  const double mean = sum.value() / count;

  // Pass 2: the sums of the powers of the deviations. The deviations are
  // scaled by a power of two (exactly) to at most about 1, so their fourth
  // powers neither overflow nor underflow whatever the unit of the data;
  // skewness and kurtosis do not depend on the scale.
  const double range = highest - lowest;
  const int exponent = std::isfinite(range) ? std::ilogb(range) : 0;
  const double to_unit = std::ldexp(1.0, -exponent);
  CompensatedSum s1, s2, s3, s4;
  for (double x : values) {
    const double d = (x - mean) * to_unit;
    const double d2 = d * d;
    s1.add(d);
    s2.add(d2);
    s3.add(d2 * d);
    s4.add(d2 * d2);
  }

  // The deviations' own mean r is what the rounded mean missed: the
  // moments are taken about mean + r, exactly the binomial expansion.
  const double r = s1.value() / count;
  const double a2 = s2.value() / count, a3 = s3.value() / count, a4 = s4.value() / count;
  const double m2 = a2 - r * r;
  const double m3 = a3 - r * (3 * a2 - 2 * r * r);
  const double m4 = a4 - r * (4 * a3 - r * (6 * a2 - 3 * r * r));

  m.mean = mean + r / to_unit;
  const double deviation = std::sqrt(std::max(m2, 0.0));
  m.sd_population = deviation / to_unit;
  if (n >= 2) m.sd_sample = std::sqrt(std::max(m2, 0.0) * (count / (count - 1))) / to_unit;
  if (!(m2 > 0)) return m;  // no spread: no shape

  m.skewness = m3 / (m2 * deviation);
  m.kurtosis = m4 / (m2 * m2) - 3;
  const double u = with_sign_of(6 * four_thirds_power(std::fabs(m.skewness) / 2), m.skewness);
  m.contamination = m.kurtosis != 0 ? u / m.kurtosis : with_sign_of(huge, u);
  return m;
}

Mixture fit_mixture(const Moments& moments) {
  const double mean = moments.mean;
  const double d = moments.sd_population;
  const double skewness = moments.skewness;
  const double index = moments.contamination;

  Mixture fit;
  double p, h;
  if (!(index >= 0)) {
    // No anomalous fraction fits (or there is no shape to fit): the data
    // are taken as normal.
    fit.flag = index_out_of_range;
    fit.anomalous_average = std::isnan(index) ? not_a_number : with_sign_of(huge, skewness);
    fit.measurement_error = d;
    fit.background = mean;
    return fit;
  }
  if (index >= 1) {
    // Every value is taken as anomalous. Near 1 the index is 1 - (4/3)
    // (1 - p)^3, which is 1 in double for every p within 4e-6 of 1: an
    // index of exactly 1 is taken as p = 1 itself.
    if (index > 1) fit.flag = index_out_of_range;
    p = 1;
    h = 1;
  } else {
    p = invert_index(index);
    h = p * third_factor(p);  // 1 - (1 - p)^3
  }

  // From the third cumulant 2 a^3 h; an index of 0 (no skewness) leaves
  // no anomalous part at all.
  const double a = h > 0 ? with_sign_of(d * std::cbrt(std::fabs(skewness) / 2 / h), skewness) : 0;

  // What the anomalous part leaves of the variance is the error's; a
  // variance that is not a number (moments that overflowed) must not pass
  // as valid either.
  const double v = d * d - p * (2 - p) * a * a;
  if (!(v > 0)) fit.flag += no_error_variance;

  fit.proportion = p;
  fit.anomalous_average = a;
  fit.measurement_error = std::sqrt(std::fabs(v));
  fit.background = mean - a * p;
  return fit;
}

}  // namespace stats
