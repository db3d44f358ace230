// The base-10 logarithm of the conversion program.
#pragma once

namespace convert {

// log10 of a positive finite value, computed in extended precision and
// rounded once to single precision.
float log10_single(float value);

}  // namespace convert
