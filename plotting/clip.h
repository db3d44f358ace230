// Cutting segments to a rectangle before they reach a device.
#pragma once

#include <optional>

namespace plotting {

struct Box {
  double x0, y0, x1, y1;  // x0 <= x1, y0 <= y1; the edges belong to the box
};

// The parameters 0 <= t0 <= t1 <= 1 of the part of the segment from (ax, ay)
// to (bx, by) that lies in the box (Liang-Barsky, in long double, so ends as
// far out as 1e38 cannot overflow). Empty when no part lies in it or any
// coordinate is not finite.
struct ClipRange {
  long double t0, t1;
};
std::optional<ClipRange> clip_segment(double ax, double ay, double bx, double by, const Box& box);

// True when the rectangle with corner (x, y), sides w along the direction
// `angle` degrees and h across it may reach into the box.
bool rotated_box_meets(double x, double y, double w, double h, double angle, const Box& box);

// cos and sin of `degrees`, exact at the multiples of 90.
struct Direction {
  double c, s;
};
Direction direction_of(double degrees);

}  // namespace plotting
