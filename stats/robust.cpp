// Robust statistics on sorted values. Every rule picks a few order
// statistics, so nothing is copied or sorted again: the MAD walks the
// deviations in ascending order straight from the sorted values, and the
// log fence takes the logarithm of the four values its hinges use.
#include "stats/robust.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "stats/extended.h"

namespace stats {

namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double mad_scale = 1.4826;
constexpr double fence_reach = 1.5;

// R's mean of two values: summed in extended precision, halved, rounded
// once to double.
double mean_of_two(double a, double b) { return static_cast<double>((extended{a} + b) / 2); }

// The median of n values known by their 0-based rank in ascending order.
template <typename AtRank>
double median_by_rank(std::size_t n, AtRank at) {
  if (n == 0) return not_a_number;
  const std::size_t half = n / 2;
  if (n % 2 == 1) return at(half);
  // In rank order: a walk over the ranks may only go forwards.
  const double below = at(half - 1);
  const double above = at(half);
  return mean_of_two(below, above);
}

// The five-number summary's hinges of n ascending values known by their
// 1-based rank: the depth n4 = floor((n + 3) / 2) / 2 from either end, the
// mean of the two values around it when it falls between two.
template <typename AtRank>
Hinges hinges_by_rank(std::size_t n, AtRank at) {
  const double size = static_cast<double>(n);
  const double n4 = std::floor((size + 3) / 2) / 2;
  const auto between = [&](double depth) {
    const auto lo = static_cast<std::size_t>(std::floor(depth));
    const auto hi = static_cast<std::size_t>(std::ceil(depth));
    return 0.5 * (at(lo) + at(hi));
  };
  return {between(n4), between(size + 1 - n4)};
}

double upper_fence(const Hinges& h) { return h.upper + fence_reach * (h.upper - h.lower); }

// Each rule once, for either precision of the stored values; double{x}
// widens a float exactly, so the float results are those of the values
// themselves.
template <typename Real>
double median_of(std::span<const Real> sorted) {
  return median_by_rank(sorted.size(), [&](std::size_t r) { return double{sorted[r]}; });
}

template <typename Real>
double quantile_type7_of(std::span<const Real> sorted, double p) {
  const std::size_t n = sorted.size();
  if (n == 0) return not_a_number;
  // 1-based position; between the order statistics lo and hi.
  const double index = 1 + static_cast<double>(n - 1) * p;
  const double lo = std::floor(index);
  const double hi = std::ceil(index);
  const double low_value = sorted[static_cast<std::size_t>(lo) - 1];
  const double high_value = sorted[static_cast<std::size_t>(hi) - 1];
  if (!(index > lo && high_value != low_value)) return low_value;
  const double h = index - lo;
  return (1 - h) * low_value + h * high_value;
}

template <typename Real>
double scaled_mad_of(std::span<const Real> sorted, double center) {
  const std::size_t n = sorted.size();
  if (n == 0) return not_a_number;
  // The deviations below the center grow leftwards from the split, those
  // at or above it rightwards: merging the two runs lists every deviation
  // in ascending order, and the walk stops at the middle ones.
  const std::size_t split =
      static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), center,
                                                [](Real x, double c) { return x < c; }) -
                               sorted.begin());
  std::size_t left = split, right = split;  // next: sorted[left - 1], sorted[right]
  std::size_t rank = 0;
  double last = 0;
  const auto next_deviation = [&] {
    const bool take_left =
        left > 0 && (right == n || center - sorted[left - 1] < sorted[right] - center);
    last = take_left ? center - sorted[--left] : sorted[right++] - center;
    ++rank;
    return last;
  };
  const auto at = [&](std::size_t r) {
    while (rank <= r) next_deviation();
    return last;
  };
  return mad_scale * median_by_rank(n, at);
}

template <typename Real>
Hinges tukey_hinges_of(std::span<const Real> sorted) {
  if (sorted.empty()) return {not_a_number, not_a_number};
  return hinges_by_rank(sorted.size(), [&](std::size_t r) { return double{sorted[r - 1]}; });
}

template <typename Real>
Hinges tukey_hinges_log_of(std::span<const Real> sorted) {
  // The logarithm keeps the order, so the positive values' logarithms are
  // already sorted: the suffix after the last value not above zero.
  const auto first_positive = std::upper_bound(sorted.begin(), sorted.end(), Real{0});
  const std::span<const Real> positive(first_positive, sorted.end());
  if (positive.empty()) return {not_a_number, not_a_number};
  return hinges_by_rank(positive.size(), [&](std::size_t r) { return std::log10(double{positive[r - 1]}); });
}

}  // namespace

// 10^log10(8) is 7.9999999999999991: with 10^exponent alone, a column whose
// hinges are both 8 would have every 8 above its own log fence.
double from_log10(double exponent) {
  if (!std::isfinite(exponent)) return std::pow(10.0, exponent);
  double bound = std::pow(10.0, exponent);
  while (bound > 0 && std::log10(bound) > exponent) bound = std::nextafter(bound, 0.0);
  for (;;) {
    const double next = std::nextafter(bound, std::numeric_limits<double>::infinity());
    if (!(std::log10(next) <= exponent)) return bound;
    bound = next;
  }
}

double median(std::span<const float> sorted) { return median_of(sorted); }
double median(std::span<const double> sorted) { return median_of(sorted); }

double quantile_type7(std::span<const float> sorted, double p) { return quantile_type7_of(sorted, p); }
double quantile_type7(std::span<const double> sorted, double p) { return quantile_type7_of(sorted, p); }

double scaled_mad(std::span<const float> sorted, double center) { return scaled_mad_of(sorted, center); }
double scaled_mad(std::span<const double> sorted, double center) { return scaled_mad_of(sorted, center); }

Hinges tukey_hinges(std::span<const float> sorted) { return tukey_hinges_of(sorted); }
Hinges tukey_hinges(std::span<const double> sorted) { return tukey_hinges_of(sorted); }

double tukey_upper_fence(std::span<const float> sorted) { return upper_fence(tukey_hinges(sorted)); }
double tukey_upper_fence(std::span<const double> sorted) { return upper_fence(tukey_hinges(sorted)); }

Hinges tukey_hinges_log(std::span<const float> sorted) { return tukey_hinges_log_of(sorted); }
Hinges tukey_hinges_log(std::span<const double> sorted) { return tukey_hinges_log_of(sorted); }

double tukey_upper_fence_log(std::span<const float> sorted) { return from_log10(upper_fence(tukey_hinges_log(sorted))); }
double tukey_upper_fence_log(std::span<const double> sorted) {
  return from_log10(upper_fence(tukey_hinges_log(sorted)));
}

}  // namespace stats
