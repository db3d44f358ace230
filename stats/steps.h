// The significance level of a step of the empirical distribution, in
// double precision and without loss at large N.
#pragma once

#include <cstdint>

namespace stats {

// The level of a step of `count` equal values among n: 1 - ((1 - g)/q)^n
// with g = count/n and q = 1 - 1/n. The base is 1 - (count - 1)/(n - 1),
// so the level is evaluated as -expm1(n log1p(-(count - 1)/(n - 1))):
// levels near 1 keep their digits at 10^7 values. count 1 (or less) gives
// exactly 0, count n gives 1; n < 2 gives 0.
double step_level(std::int64_t count, std::int64_t n);

}  // namespace stats
