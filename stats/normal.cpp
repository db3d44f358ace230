#include "stats/normal.h"

#include <boost/math/distributions/normal.hpp>
#include <limits>

namespace stats {

double normal_quantile(double p) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  if (p == 0) return -infinity;
  if (p == 1) return infinity;
  if (!(p > 0 && p < 1)) return std::numeric_limits<double>::quiet_NaN();
  // Inside (0, 1) no error can arise, so the library's default error policy
  // (exceptions) is never exercised. Computed in double, not promoted to
  // long double: a column's every sample takes a quantile, and double keeps
  // the result within a few units of the last place.
  using in_double = boost::math::policies::policy<boost::math::policies::promote_double<false>>;
  return boost::math::quantile(boost::math::normal_distribution<double, in_double>(), p);
}

}  // namespace stats
