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

// The part of the segment from (ax, ay) to (bx, by) that lies in the box,
// in the same direction, or empty as for clip_segment. The ends always lie
// in the box; an end cut at an edge lies exactly on it. The cut is reckoned
// from the end nearer the box, so a segment from the page to 1e38 keeps its
// on-page part to the last bit; only a segment with both ends far out loses
// the position of its crossing part across the line (not along an edge).
struct ClippedSegment {
  double x0, y0, x1, y1;
};
std::optional<ClippedSegment> clip_to_box(double ax, double ay, double bx, double by,
                                          const Box& box);

// True when the rectangle with corner (x, y), sides w along the direction
// `angle` degrees and h across it may reach into the box.
bool rotated_box_meets(double x, double y, double w, double h, double angle, const Box& box);

// cos and sin of `degrees`, exact at the multiples of 90.
struct Direction {
  double c, s;
};
Direction direction_of(double degrees);

}  // namespace plotting
