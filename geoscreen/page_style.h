// What every screening page shares, so a map and a distribution page read
// as one set: the text heights (of capitals) and the lengths around them,
// in inches, and the few drawing helpers they all use.
#pragma once

#include "plotting/device.h"

namespace geoscreen::page_style {

inline constexpr double title_height = 0.16;
inline constexpr double subtitle_height = 0.12;
// Few sizes: each size (and each turn) of the font is a set of glyph
// outlines of its own in an SVG page.
inline constexpr double label_height = 0.09;
inline constexpr double note_height = 0.09;
inline constexpr double footer_height = 0.09;
inline constexpr double tick_length = 0.06;
inline constexpr double label_gap = 0.05;    // between a tick and its label
inline constexpr double label_space = 0.14;  // at least between neighbouring labels
inline constexpr double margin = 0.6;        // left and right of the title and footer
inline constexpr plotting::Colour grey_text = 0x555555;

inline void line(plotting::Device& device, double x0, double y0, double x1, double y1) {
  device.move_to(x0, y0);
  device.line_to(x1, y1);
}

}  // namespace geoscreen::page_style
