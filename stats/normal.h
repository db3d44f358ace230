// The standard normal distribution in double precision.
#pragma once

namespace stats {

// The z with lower tail p, to a few units in the last place of z for every
// p in (0, 1); -infinity at 0, +infinity at 1, NaN outside or for NaN.
double normal_quantile(double p);

}  // namespace stats
