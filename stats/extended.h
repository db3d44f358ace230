// The arithmetic inside one formula is carried in x87 extended precision
// (64-bit significand, round to nearest) and rounded to single precision
// whenever a result is stored. Every routine relies on it for its last bits.
#pragma once

#include <limits>

namespace stats {

using extended = long double;
static_assert(std::numeric_limits<extended>::digits == 64,
              "formulas need a 64-bit-significand long double (x87 extended)");
static_assert(std::numeric_limits<float>::is_iec559, "reals are IEEE single precision");

}  // namespace stats
