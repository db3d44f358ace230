#include "plotting/axes.h"

#include <cmath>

#include "plotting/pen.h"
#include "stats/stats.h"

// Every formula is evaluated in long double and rounded to float where its
// result is stored, so the axes come out the same on every build.
using Real = long double;

namespace plotting {

namespace {

// The exponent of the digit below the leading one of s: 2 for 950, -2 for 0.05.
std::int16_t step_exponent(float s) {
  return static_cast<std::int16_t>(truncate_to_int16(std::log10(static_cast<Real>(s))) - 1);
}

// Steps 4 to 11: the probability axis, its limits, title, ticks and labels.
void draw_probability_axis(float y_length, float h, std::string_view title,
                           std::int16_t title_length, const float* ys, std::int16_t n,
                           float p_low, float p_high, float p_step) {
  const float tick = static_cast<float>(-static_cast<Real>(h) / 2);
  // Five characters of height h end 0.02 inch left of the ticks.
  const float xn = static_cast<float>(-(5 * static_cast<Real>(h) - tick + 0.02f));
  const std::int16_t k_first = truncate_to_int16(1 + static_cast<Real>(p_low) / p_step);
  const std::int16_t k_last = truncate_to_int16(static_cast<Real>(p_high) / p_step);
  const float half = static_cast<float>(static_cast<Real>(h) / 2);

  NUMBER(xn, static_cast<float>(static_cast<Real>(y_length) - half), h, p_high, 0, 3);
  PLOT(tick, y_length, 3);
  PLOT(0, y_length, 2);
  PLOT(0, 0, 2);
  PLOT(tick, 0, 2);
  NUMBER(xn, -half, h, p_low, 0, 3);
  float last = -half;
  SYMBOL(static_cast<float>(static_cast<Real>(xn) - h), static_cast<float>(3 * static_cast<Real>(h)),
         h, title, 90, title_length);

  for (std::int16_t k = k_first; k <= k_last; ++k) {
    const float p = static_cast<float>(static_cast<Real>(k) * p_step);
    const float y = linear_inches(stats::STDINV(p), ys[n], ys[n + 1]);
    PLOT(0, y, 3);
    PLOT(tick, y, 2);
    // Labels closer than one character height would run into each other;
    // the top limit is not looked at.
    if (std::fabs(static_cast<Real>(y) - last) > h) {
      NUMBER(xn, static_cast<float>(static_cast<Real>(y) - half), h, p, 0, 3);
      last = y;
    }
  }
}

}  // namespace

std::int16_t truncate_to_int16(long double x) {
  // The value the hardware's integer store gives for what does not fit.
  if (!(x > -32769.0L && x < 32768.0L)) return INT16_MIN;
  return static_cast<std::int16_t>(x);
}

long double power_of_ten(std::int16_t e) {
  // Negative powers are one division, as the real 10.0 raised to e gives.
  Real p = 1.0L;
  for (int i = 0; i < std::abs(e); ++i) p *= 10.0L;
  return e < 0 ? 1.0L / p : p;
}

float GRINT(float x, std::int16_t mode) {
  const Real shift = mode == 2 ? (x < 0 ? 0.0L : 1.0L) : (x < 0 ? -1.0L : 0.0L);
  return static_cast<float>(std::trunc(static_cast<Real>(x) + shift));
}

void STEPR(float low, float high, float length, float& first, float& step,
           std::int16_t& decimals) {
  // Steps 1-4: the start, a whole multiple of the power of ten below the
  // leading digit of the step, at or below low.
  const float s = static_cast<float>((static_cast<Real>(high) - low) / length);
  const std::int16_t e = step_exponent(s);
  decimals = e < 0 ? static_cast<std::int16_t>(-e) : std::int16_t{0};
  const float low_digits = static_cast<float>(low / power_of_ten(e));
  first = static_cast<float>(GRINT(low_digits, 1) * power_of_ten(e));

  // Steps 5-7: the step, rounded up so that length inches from first pass high.
  const float s2 = static_cast<float>((static_cast<Real>(high) - first) / length);
  const std::int16_t e2 = step_exponent(s2);
  const float step_digits = static_cast<float>(s2 / power_of_ten(e2));
  step = static_cast<float>(GRINT(step_digits, 2) * power_of_ten(e2));
}

float linear_inches(float v, float first, float step) {
  return static_cast<float>((static_cast<Real>(v) - first) / step);
}

float value_inches(std::int16_t value_axis_kind, float v, float first, float step) {
  if (value_axis_kind == logarithmic_axis) {
    return static_cast<float>(std::log10(static_cast<Real>(v) / first) / step);
  }
  return linear_inches(v, first, step);
}

void AXES(std::int16_t value_axis_kind, float x_length, float y_length, float height,
          std::string_view name, std::int16_t name_length, std::string_view title,
          std::int16_t title_length, float* xs, float* ys, std::int16_t n, float p_low,
          float p_step, std::int16_t& status) {
  const float h = height;
  const float p_high = static_cast<float>(1 - static_cast<Real>(p_low));
  status = 0;
  const float z0 = stats::STDINV(p_low);
  if (z0 >= 0) {
    status = 1;
    return;
  }
  ys[n] = z0;
  ys[n + 1] = static_cast<float>((static_cast<Real>(stats::STDINV(p_high)) - z0) / y_length);

  draw_probability_axis(y_length, h, title, title_length, ys, n, p_low, p_high, p_step);

  // A negative count puts numbers and name below the axis; a name length of
  // 0 stays 0, so an unnamed axis has its numbers above it.
  const auto below = static_cast<std::int16_t>(-name_length);
  const float half = static_cast<float>(static_cast<Real>(h) / 2);
  if (value_axis_kind == logarithmic_axis) {
    SCALG(xs, x_length, n, 1);
    LGAXS(0, 0, name, below, x_length, 0, xs[n], xs[n + 1]);
    return;
  }
  std::int16_t decimals = 0;
  STEPR(xs[0], xs[n - 1], x_length, xs[n], xs[n + 1], decimals);
  STAXIS(h, h, half, half, decimals);
  AXIS(0, 0, name, below, x_length, 0, xs[n], xs[n + 1]);
  STAXIS(h, h, half, half, 2);
}

}  // namespace plotting
