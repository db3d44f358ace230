// Expected counts from the neighbours, the Poisson tail of a count, and the
// rule that joins them with the step level.
#include "stats/repeats.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

#include <boost/math/policies/policy.hpp>
#include <boost/math/special_functions/gamma.hpp>

namespace stats {

namespace {

constexpr std::size_t neighbours_each_side = 5;

// Out-of-domain arguments give NaN instead of throwing: the caller's rule
// then flags nothing.
namespace policies = boost::math::policies;
using quiet = policies::policy<policies::domain_error<policies::ignore_error>,
                               policies::overflow_error<policies::ignore_error>,
                               policies::evaluation_error<policies::ignore_error>>;

}  // namespace

std::vector<double> expected_counts(std::span<const std::int32_t> counts) {
  const std::size_t m = counts.size();
  std::vector<double> expected(m, std::numeric_limits<double>::quiet_NaN());
  std::array<std::int32_t, 2 * neighbours_each_side> around{};
  for (std::size_t i = 0; i < m; ++i) {
    const std::size_t first = i >= neighbours_each_side ? i - neighbours_each_side : 0;
    const std::size_t last = std::min(m - 1, i + neighbours_each_side);
    std::size_t k = 0;
    for (std::size_t j = first; j <= last; ++j)
      if (j != i) around[k++] = counts[j];
    if (k == 0) continue;
    const auto begin = around.begin(), middle = begin + k / 2, end = begin + k;
    std::nth_element(begin, middle, end);
    if (k % 2 == 1) {
      expected[i] = *middle;
    } else {
      // The lower middle one is the largest of those before the middle.
      const double below = *std::max_element(begin, middle);
      expected[i] = (below + *middle) / 2;
    }
  }
  return expected;
}

double poisson_upper_tail(std::int64_t count, double expected) {
  if (count <= 0) return 1;
  // P(K >= k) for K ~ Poisson(lambda) is the regularized lower incomplete
  // gamma function P(k, lambda), which is evaluated directly (not as one
  // minus the lower tail), so tiny tails keep their digits.
  return boost::math::gamma_p(static_cast<double>(count), expected, quiet());
}

bool is_flagged_repeat(double level, std::int64_t count, double expected, double spike_p, double alpha,
                       std::int64_t distinct_values) {
  const double tests = static_cast<double>(std::max<std::int64_t>(distinct_values, 1));
  return level >= 1 - alpha && static_cast<double>(count) >= 2 * expected && spike_p < alpha / tests;
}

}  // namespace stats
