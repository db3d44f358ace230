// Distribution function of the fitted mixture model, and the standard
// normal distribution function it rests on.
#include <bit>
#include <cmath>

#include "stats/extended.h"
#include "stats/stats.h"

namespace stats {

namespace {

// The largest exponent whose exponential still fits single precision.
constexpr float largest_exponent = std::bit_cast<float>(0x42B17217u);
// Below this |p a| the anomalous part cannot be told from nothing.
constexpr float negligible_contribution = std::bit_cast<float>(0x358637BDu);  // 1.0E-6

constexpr float inverse_root_pi = std::bit_cast<float>(0x3F106EBAu);
constexpr float root_two = std::bit_cast<float>(0x3FB504F4u);

// Continued-fraction coefficients, exact as these bit patterns.
constexpr float C1 = std::bit_cast<float>(0xC094E4CAu);
constexpr float A1 = std::bit_cast<float>(0x42492479u);
constexpr float C2 = std::bit_cast<float>(0x40F53010u);
constexpr float A2 = std::bit_cast<float>(0x3EFC0BEFu);
constexpr float C3 = std::bit_cast<float>(0x4099A09Fu);
constexpr float A3 = std::bit_cast<float>(0x41C1F426u);
constexpr float C4 = std::bit_cast<float>(0xBF79D9C5u);
constexpr float A4 = std::bit_cast<float>(0x4034A56Fu);
constexpr float C5 = std::bit_cast<float>(0xC020B153u);
constexpr float A5 = std::bit_cast<float>(0x4244BA8Bu);
constexpr float C6 = std::bit_cast<float>(0x410E5AC6u);
constexpr float A6 = std::bit_cast<float>(0x40C6AD0Eu);
constexpr float C7 = std::bit_cast<float>(0x4170A768u);
constexpr float A7 = std::bit_cast<float>(0x4292E99Fu);
constexpr float C8 = std::bit_cast<float>(0xC08A71DBu);
constexpr float A8 = std::bit_cast<float>(0x3F45CDE6u);
constexpr float C9 = std::bit_cast<float>(0x3C4AF1FFu);
constexpr float A9 = std::bit_cast<float>(0x3F00109Du);
constexpr float C10 = std::bit_cast<float>(0xB6E82453u);

float clamp_magnitude(float value) {
  if (value > largest_exponent) return largest_exponent;
  if (value < -largest_exponent) return -largest_exponent;
  return value;
}

// The smaller tail 1 - Phi(y), y = w sqrt 2, as D / (2 u9) with
// D = e^(-w^2) / sqrt(pi): 1 / u9 stands for sqrt(pi) e^(w^2) erfc(w).
// Where w + C1 is exactly zero the infinite quotient vanishes at the next
// level and the result stays right, so the divisions follow IEEE rules.
float upper_tail(extended w, extended D) {
  extended u = (w + C2) + A1 / (w + C1);
  u = (w + C3) + A2 / u;
  u = (w + C4) + A3 / u;
  u = (w + C5) - A4 / u;
  u = (w + C6) + A5 / u;
  u = (w + C7) + A6 / u;
  u = (w + C8) + A7 / u;
  u = (w + C9) + A8 / u;
  u = (w + C10) + A9 / u;
  return static_cast<float>(0.5L * D / u);
}

}  // namespace

void NRRM(float z, float& lower, float& upper) {
  // Step 1.
  if (z == 0) {
    lower = upper = 0.5f;
    return;
  }
  // Steps 2 to 4. The clamp keeps the exponential from underflowing to
  // nothing; beyond |z| of about 13 the tail is then tiny but not accurate.
  const extended y = std::fabs(z);
  const float h = clamp_magnitude(static_cast<float>(extended{z} * 0.5L * z));
  const float D = static_cast<float>(std::exp(-extended{h}) * inverse_root_pi);
  const float w = static_cast<float>(y / root_two);

  // Step 5.
  float R = 0;
  if (extended{D} / w != 0) R = upper_tail(w, D);

  // Step 6: the smaller tail is R, the other its complement.
  const float complement = static_cast<float>(1 - extended{R});
  if (z > 0) {
    lower = complement;
    upper = R;
  } else {
    lower = R;
    upper = complement;
  }
}

float GASPCDF(float x, const float* estimates) {
  const float p = estimates[0];
  const float a = estimates[1];
  const float s = estimates[2];
  const float b = estimates[3];

  // Steps 1 and 2: the normal part.
  const float d = static_cast<float>(extended{x} - b);
  const float z = static_cast<float>(extended{d} / s);
  float P0, unused;
  NRRM(z, P0, unused);

  // Step 3.
  if (std::fabs(extended{p} * a) < negligible_contribution) return P0;

  // Steps 4 to 6: the exponentially modified normal part, mirrored for a
  // subtracted contribution.
  const float t = static_cast<float>(extended{s} / a);
  const float z2 = static_cast<float>(a >= 0 ? extended{z} - t : extended{t} - z);
  float P2;
  NRRM(z2, P2, unused);
  const float w = static_cast<float>(extended{P2} * (a >= 0 ? p : -p));

  // Steps 7 and 8.
  const float e = clamp_magnitude(static_cast<float>(0.5L * t * t - extended{d} / a));
  return static_cast<float>(P0 - w * std::exp(extended{e}));
}

}  // namespace stats
