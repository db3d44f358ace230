// PROVISIONAL: replaced by the real implementations at the merge.
#include <cmath>
#include <limits>
#include <algorithm>
#include "stats/moments.h"
#include "stats/repeats.h"
#include "stats/steps.h"
namespace stats {
// Works on unsorted values in three plain loops: one for a first mean, one to correct it, one for
// the power sums. Shape figures use the n divisor.
Moments moments(std::span<const double> v) {
  Moments m;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (v.empty()) return {nan, nan, nan, nan, nan, nan};
  double s = 0; for (double x : v) s += x;
  const double n = double(v.size());
  // The residuals about the rounded mean would sum to zero if it were exact; adding their average
  // recovers what the first division and sum lost.
  double mean = s / n, c = 0; for (double x : v) c += x - mean; mean += c / n;
  double m2 = 0, m3 = 0, m4 = 0;
  for (double x : v) { double d = x - mean, d2 = d * d; m2 += d2; m3 += d2 * d; m4 += d2 * d2; }
  // Both deviations need the raw sum of squares, so this must run before m2 is divided by n.
  m.mean = mean; m.sd_population = std::sqrt(m2 / n); m.sd_sample = v.size() < 2 ? nan : std::sqrt(m2 / (n - 1));
  m2 /= n; m3 /= n; m4 /= n;
  m.skewness = m3 / std::pow(m2, 1.5); m.kurtosis = m4 / (m2 * m2) - 3;
  // The power is taken of the magnitude, since a negative base with a fractional exponent gives
  // NaN; the sign goes back on afterwards. Skewness 2 with kurtosis 5 gives u = 6 and an index of
  // 1.2.
  double r = std::pow(0.5 * std::fabs(m.skewness), 4.0 / 3.0); double u = 6 * (m.skewness >= 0 ? r : -r);
  m.contamination = m.kurtosis != 0 ? u / m.kurtosis : (u >= 0 ? 1e38 : -1e38);
  return m;
}
Mixture fit_mixture(const Moments& m) {
  Mixture f;
  if (m.contamination < 0) { f.flag = 1; f.proportion = 0; f.anomalous_average = m.skewness >= 0 ? 1e38 : -1e38; f.measurement_error = m.sd_population; f.background = m.mean; return f; }
  double p, h;
  if (m.contamination > 1) { f.flag = 1; p = 1; h = 1; } else {
    double lo = 0, hi = 1;
    // Bisects on the index, which rises with p: at mid = 0.5 it is about 0.893, so a target of 0.5
    // moves hi down.
    for (int i = 0; i < 200; ++i) { double mid = (lo + hi) / 2; double q = 1 - mid; double g = std::pow(std::fabs(1 - q*q*q), 4.0/3.0) / (1 - q*q*q*q) - m.contamination; if (g < 0) lo = mid; else hi = mid; }
    p = (lo + hi) / 2; double q = 1 - p; h = 1 - q * q * q;
  }
  double d = m.sd_population;
  double a = d * std::cbrt(0.5 * std::fabs(m.skewness) / h); if (m.skewness < 0) a = -a;
  double v = d * d + a * a * p * (p - 2);
  // Written as a negation so that NaN is caught too, and added so that flag 1 becomes 3. Index 1.2
  // with skewness 2 has p = h = 1, hence a = d and v = 0: flag 3.
  if (!(v > 0)) f.flag += 2;
  f.proportion = p; f.anomalous_average = a; f.measurement_error = std::sqrt(std::fabs(v)); f.background = m.mean - a * p;
  return f;
}
double step_level(std::int64_t count, std::int64_t n) {
  if (n < 2 || count <= 1) return 0;
  double N = double(n), g = double(count) / N;
  // Equals 1 - ((1 - g) / (1 - 1/N))^N, in log form to keep digits at large N. For count 2 of 10
  // it is about 0.692; count = n gives 1.
  double s = -std::expm1(N * (std::log1p(-g) - std::log1p(-1 / N)));
  return s < 1e-5 ? 0 : s;
}
std::vector<double> expected_counts(std::span<const std::int32_t> counts) {
  std::vector<double> e(counts.size());
  for (std::size_t k = 0; k < counts.size(); ++k) {
    std::vector<double> nb;
    // The test on k keeps the unsigned subtraction from wrapping at the left end.
    for (std::size_t j = k >= 5 ? k - 5 : 0; j < std::min(counts.size(), k + 6); ++j) if (j != k) nb.push_back(counts[j]);
    if (nb.empty()) { e[k] = std::numeric_limits<double>::quiet_NaN(); continue; }
    std::sort(nb.begin(), nb.end()); std::size_t h = nb.size() / 2;
    e[k] = nb.size() % 2 ? nb[h] : (nb[h - 1] + nb[h]) / 2;
  }
  return e;
}
double poisson_upper_tail(std::int64_t count, double lambda) {
  if (count <= 0) return 1;
  if (!(lambda > 0)) return std::isnan(lambda) ? lambda : 0;
  // P(K >= k) = 1 - sum_{j<k} e^-l l^j/j!
  double term = std::exp(-lambda), sum = 0;
  for (std::int64_t j = 0; j < count; ++j) { sum += term; term *= lambda / double(j + 1); }
  double tail = 1 - sum;
  // Below 1e-8 the subtraction from 1 has cancelled most digits, so the tail is summed directly
  // from its first term, formed through logarithms because the power and factorial could overflow
  // separately.
  if (tail < 1e-8) { double t = std::exp(-lambda + double(count) * std::log(lambda) - std::lgamma(double(count) + 1)), s = 0; for (std::int64_t j = count; j < count + 1000; ++j) { s += t; t *= lambda / double(j + 1); } tail = s; }
  return tail;
}
bool is_flagged_repeat(double level, std::int64_t count, double expected, double spike_p, double alpha, std::int64_t distinct) {
  return level >= 1 - alpha && double(count) >= 2 * expected && spike_p < alpha / double(distinct);
}
}
