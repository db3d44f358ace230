#include "stats/logarithm.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace stats {
namespace {

// The natural logarithm of the C library is within about half a unit in
// its last place of the true value; times 1/ln 10 (itself rounded) and
// rounded again, log10 comes within two units, and the extended-precision
// logarithm closer still. A margin of 2^-40 of the value (thousands of such
// units) leaves room to spare.
constexpr double margin = 0x1p-40;
constexpr double inverse_ln10 = 0.43429448190325182765;

// Whether d, close to the true value, is clearly away from both rounding
// boundaries of single precision around f = d rounded to single precision:
// the true value, and any close approximation of it, then rounds to f too.
bool clear_of_boundaries(double d, float f) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(f);
  // The neighbours of f, by magnitude; halfway points are exact in double.
  double toward_zero = (static_cast<double>(f) + std::bit_cast<float>(bits - 1)) / 2;
  double away = (static_cast<double>(f) + std::bit_cast<float>(bits + 1)) / 2;
  double room = std::fabs(d) * margin;
  return std::fabs(d - toward_zero) > room && std::fabs(d - away) > room;
}

}  // namespace

// The extended-precision logarithm costs several times the double one. The
// double result decides the single-precision value whenever it lies clearly
// between two rounding boundaries, which is all but about one value in
// 2^16; the rest take the extended-precision path. Either way the result is
// the extended-precision logarithm rounded once to single precision.
float log10_single(float value) {
  double d = std::log(static_cast<double>(value)) * inverse_ln10;
  float f = static_cast<float>(d);
  // log10(1) = 0 exactly; any other single-precision value gives at least
  // 10^-8 or so, so f is zero only here.
  if (d == 0.0) return 0.0f;
  if (clear_of_boundaries(d, f)) return f;
  return static_cast<float>(std::log10(static_cast<long double>(value)));
}

}  // namespace stats
