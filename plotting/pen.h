// The pen-plotting library: pens, moves and lines, axes, scaled point
// symbols, curves, text and numbers, in inches from the current origin on an
// 11 by 8 inch landscape page. Reals are single precision, counts 16-bit.
// Everything is drawn through the open Device (device.h); segments are
// clipped to the page before they reach it.
#pragma once

#include <cstdint>
#include <string_view>

namespace plotting {

class Device;

// Where PLOTS sends the pages. Unset (nullptr), PLOTS opens the file device
// on the path in $PRN, else PRN.PDF. Tests set a recording device.
void set_device(Device* device);

// Opens the output; call once before any drawing. The arguments (0, port 0,
// device 3) are not looked at. A plot file that cannot be made, or later
// written, ends the run with the fatal report (error 3002, then 3003).
void PLOTS(std::int16_t unused, std::int16_t port, std::int16_t device);

// Pen n (1 black, 2 coloured) for what follows.
void NEWPEN(std::int16_t pen);

// pen 3 move, 2 draw, -3 move and make (x, y) the origin (-2: draw, then
// the same), -999 end the page (origin reset), 999 end the page and close
// the output. A page begins with its first drawing; what falls off the
// page is cut at its edge.
void PLOT(float x, float y, std::int16_t pen);

// Number, title and exponent heights, tick length and digits after the point
// for the axis calls that follow.
void STAXIS(float number_height, float title_height, float exponent_height, float tick,
            std::int16_t decimals);

// Linear axis of len inches at angle degrees from (x, y): a tick and a
// number first + k*delta every inch (upright, centred on the tick; numbers
// too wide for an inch go on every second tick, or third ...), the title
// (|nc| characters) centred along it beyond the numbers; nc < 0 puts ticks,
// numbers and title on the clockwise side. A delta of 99 or more, or below
// 0.01, shows the numbers over the power of ten at or below |delta|, given
// as " x10" and the raised exponent after the title.
void AXIS(float x, float y, std::string_view title, std::int16_t nc, float len, float angle,
          float first, float delta);

// Logarithmic axis: value first at (x, y), delta decades per inch; a tick
// and a number at every power of ten, shorter ticks at its multiples 2 ... 9
// when a decade is half an inch or more. Numbers are written out (0.001 ...
// 10000) when all of the axis lies in that range, else as 10 with a raised
// exponent.
void LGAXS(float x, float y, std::string_view title, std::int16_t nc, float len, float angle,
           float first, float delta);

// a[n] = a power of ten not above min(a[0..n)), a[n+1] = decades per inch
// covering a whole number of decades over len inches. Values must be positive.
void SCALG(float* a, float len, std::int16_t n, std::int16_t k);

// Centred symbol 3 at each of n points scaled by x[n], x[n+1] and y[n],
// y[n+1]: inches = (value - first) / delta. No connecting line.
void LINE(const float* x, const float* y, std::int16_t n, std::int16_t k, std::int16_t j,
          std::int16_t symbol);

// As LINE with x on a logarithmic scale: inches = log10(value / first) / delta.
void LGLIN(const float* x, const float* y, std::int16_t n, std::int16_t k, std::int16_t j,
           std::int16_t symbol, std::int16_t log_axis);

// Smooth curve through |n| points given in inches; a negative step dashes it
// with dashes of |step| inches.
void CURVE(const float* x, const float* y, std::int16_t n, float step);

// Text of nc characters (nc = 0: one character), height h, lower left
// corner at (x, y), rotated by angle degrees.
void SYMBOL(float x, float y, float height, std::string_view text, float angle, std::int16_t nc);

// v with decimals digits after the point (leading zero below 1).
void NUMBER(float x, float y, float height, float v, float angle, std::int16_t decimals);

}  // namespace plotting
