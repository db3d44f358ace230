// The frame of the distribution plots: a normal-probability axis and a
// linear or logarithmic value axis, and the rounding of a linear axis to
// whole multiples of a power of ten. A plot array holds n points in
// [0, n) and the axis scaling in [n] (first value) and [n + 1] (step per
// inch; decades per inch on a logarithmic axis).
#pragma once

#include <cstdint>
#include <string_view>

namespace plotting {

// The two kinds of value axis; AXES takes every kind but 2 as linear.
inline constexpr std::int16_t linear_axis = 1;
inline constexpr std::int16_t logarithmic_axis = 2;

// Truncates toward zero; out of the 16-bit range (or NaN) gives -32768.
std::int16_t truncate_to_int16(long double x);

// 10 raised to a whole exponent, the power exact up to 10^27.
long double power_of_ten(std::int16_t e);

// The whole number below x (mode 1 or any other) or above it (mode 2),
// moving a whole x by one: GRINT(20, 2) = 21, GRINT(-23, 1) = -24.
float GRINT(float x, std::int16_t mode);

// first <= low and step per inch, both whole multiples of a power of ten,
// so that length inches reach past high; decimals to show. Needs low < high.
void STEPR(float low, float high, float length, float& first, float& step,
           std::int16_t& decimals);

// Inches from the origin of v on a linear axis scaled by first and step.
float linear_inches(float v, float first, float step);

// Inches from the origin of v on a value axis of that kind.
float value_inches(std::int16_t value_axis_kind, float v, float first, float step);

// Draws the probability axis from p_low to 1 - p_low (ticks every p_step)
// and the value axis, and stores both scalings in xs and ys [n], [n + 1]
// (ys in normal scores). status 1, with nothing drawn or stored, when
// p_low is 0.5 or more; 0 otherwise.
void AXES(std::int16_t value_axis_kind, float x_length, float y_length, float height,
          std::string_view name, std::int16_t name_length, std::string_view title,
          std::int16_t title_length, float* xs, float* ys, std::int16_t n, float p_low,
          float p_step, std::int16_t& status);

}  // namespace plotting
