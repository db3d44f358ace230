// The base-10 logarithm of a single-precision value, the one the conversion
// program writes and the screening takes with --log.
#pragma once

namespace stats {

// log10 of a positive finite value, computed in extended precision and
// rounded once to single precision.
float log10_single(float value);

}  // namespace stats
