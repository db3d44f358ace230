// Inverse standard normal: a rational approximation in (p - 0.5)^2 in the
// centre and in sqrt(-ln(min(p, 1 - p))) in the tails.
#include <bit>
#include <cmath>

#include "stats/extended.h"
#include "stats/stats.h"

namespace stats {

namespace {

// The coefficients are the exact single-precision values given by these bit
// patterns; several lie one unit from the rounding of their usual decimals,
// and the last bits of the results depend on that.
constexpr float a0 = std::bit_cast<float>(0x40206C99u);
constexpr float a1 = std::bit_cast<float>(0xC194EB86u);
constexpr float a2 = std::bit_cast<float>(0x42259096u);
constexpr float a3 = std::bit_cast<float>(0xC1CB874Au);
constexpr float b1 = std::bit_cast<float>(0xC1079380u);
constexpr float b2 = std::bit_cast<float>(0x41B8AABCu);
constexpr float b3 = std::bit_cast<float>(0xC1A87F78u);
constexpr float b4 = std::bit_cast<float>(0x40485F81u);
constexpr float c0 = std::bit_cast<float>(0xC032614Fu);
constexpr float c1 = std::bit_cast<float>(0xC01311DBu);
constexpr float c2 = std::bit_cast<float>(0x409B345Cu);
constexpr float c3 = std::bit_cast<float>(0x40148EC0u);
constexpr float d1 = std::bit_cast<float>(0x4062CF15u);
constexpr float d2 = std::bit_cast<float>(0x3FD18B70u);
constexpr float central_limit = std::bit_cast<float>(0x3ED70A3Du);  // 0.42
constexpr float huge_quantile = std::bit_cast<float>(0x7F61B1E6u);  // 3.0E38

}  // namespace

float STDINV(float p) {
  // Steps 1 and 2: no finite quantile outside (0, 1).
  if (p <= 0) return -huge_quantile;
  if (p >= 1) return huge_quantile;

  // Step 3.
  const float q = static_cast<float>(extended{p} - 0.5L);

  // Step 4: central region. The leading product takes the square before it
  // is rounded; the rest of the polynomial takes the rounded one.
  if (std::fabs(q) <= central_limit) {
    const extended square = extended{q} * q;
    const extended r = static_cast<float>(square);
    const extended numerator = ((a3 * square + a2) * r + a1) * r + a0;
    const extended denominator = (((b4 * r + b3) * r + b2) * r + b1) * r + 1;
    return static_cast<float>(q * numerator / denominator);
  }

  // Step 5: tails, from the nearer end of (0, 1); 1 - p is exact here.
  const float tail = q <= 0 ? p : static_cast<float>(1 - extended{p});
  const extended root = std::sqrt(-std::log(extended{tail}));
  const extended r = static_cast<float>(root);
  const extended numerator = ((c3 * root + c2) * r + c1) * r + c0;
  const extended denominator = (d2 * r + d1) * r + 1;
  const extended result = numerator / denominator;
  // Step 6.
  return static_cast<float>(q < 0 ? -result : result);
}

}  // namespace stats
