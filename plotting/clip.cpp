/*
 * Segments are cut to a box by narrowing a parameter range from 0 to 1 against its four edges in
 * turn. Both public clipping functions share that cut: one returns the bare range, the other turns
 * it back into end points and repairs the rounding. The rectangle test takes its axes from the
 * angle conversion and compares only bounding extents. Nothing is kept between calls.
 */
#include "plotting/clip.h"

#include <algorithm>
#include <cmath>

namespace plotting {

namespace {

// The cut, with the edge (0 left, 1 right, 2 bottom, 3 top; -1 none) that
// made each end.
struct Cut {
  long double t0, t1;
  int edge0, edge1;
};

std::optional<Cut> cut(double ax, double ay, double bx, double by, const Box& box) {
  // A NaN would fail every comparison below and leave the full range 0 to 1, as if the segment lay
  // inside.
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) {
    return std::nullopt;
  }
  const long double dx = static_cast<long double>(bx) - ax;
  const long double dy = static_cast<long double>(by) - ay;
  Cut c{0.0L, 1.0L, -1, -1};
  // Each edge as p * t <= q: the segment enters where p < 0, leaves where p > 0.
  const long double p[4] = {-dx, dx, -dy, dy};
  const long double q[4] = {static_cast<long double>(ax) - box.x0,
                            static_cast<long double>(box.x1) - ax,
                            static_cast<long double>(ay) - box.y0,
                            static_cast<long double>(box.y1) - ay};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0L) {
      if (q[i] < 0.0L) return std::nullopt;  // parallel to the edge, outside it
      continue;
    }
    // From (-1, 1) to (3, 1) in a box from 0 to 2 both ways, the left edge gives -1 / -4 = 0.25
    // and the right edge 3 / 4 = 0.75.
    const long double t = q[i] / p[i];
    // Strict, so an end already inside or exactly on an edge keeps -1 and is not counted as cut.
    if (p[i] < 0.0L && t > c.t0) {
      c.t0 = t;
      c.edge0 = i;
    } else if (p[i] > 0.0L && t < c.t1) {
      c.t1 = t;
      c.edge1 = i;
    }
    // Equal parameters pass: a segment that only touches a corner yields a single point.
    if (c.t0 > c.t1) return std::nullopt;
  }
  return c;
}

// How far a point lies outside the box, in its worse direction.
long double outside(double x, double y, const Box& box) {
  const long double out_x = std::max<long double>({box.x0 - static_cast<long double>(x),
                                                   static_cast<long double>(x) - box.x1, 0.0L});
  const long double out_y = std::max<long double>({box.y0 - static_cast<long double>(y),
                                                   static_cast<long double>(y) - box.y1, 0.0L});
  return std::max(out_x, out_y);
}

}  // namespace

std::optional<ClipRange> clip_segment(double ax, double ay, double bx, double by,
                                      const Box& box) {
  const std::optional<Cut> c = cut(ax, ay, bx, by, box);
  if (!c) return std::nullopt;
  return ClipRange{c->t0, c->t1};
}

std::optional<ClippedSegment> clip_to_box(double ax, double ay, double bx, double by,
                                          const Box& box) {
  // Step 1: measure from the nearer end, where the parameter is precise.
  const bool reversed = outside(ax, ay, box) > outside(bx, by, box);
  // With a start near 1e38, start + t * dx would lose the digits of an on-page result. A tie, such
  // as both ends inside, keeps the order.
  if (reversed) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  const std::optional<Cut> c = cut(ax, ay, bx, by, box);
  if (!c) return std::nullopt;

  // Step 2: each end from its parameter, put exactly on the edge that cut
  // it and kept in the box whatever the rounding.
  const long double dx = static_cast<long double>(bx) - ax;
  const long double dy = static_cast<long double>(by) - ay;
  const double edges[4] = {box.x0, box.x1, box.y0, box.y1};
  const auto at = [&](long double t, int edge, double& x, double& y) {
    // An uncut end is copied, so it comes back bit for bit.
    if (t == 0.0L) {
      x = ax;
      y = ay;
    } else if (t == 1.0L) {
      x = bx;
      y = by;
    } else {
      x = static_cast<double>(ax + t * dx);
      y = static_cast<double>(ay + t * dy);
    }
    // The edge numbers index edges, which must keep the order of p and q in cut.
    if (edge == 0 || edge == 1) x = edges[edge];
    if (edge == 2 || edge == 3) y = edges[edge];
    x = std::clamp(x, box.x0, box.x1);
    y = std::clamp(y, box.y0, box.y1);
  };
  ClippedSegment s{};
  at(c->t0, c->edge0, s.x0, s.y0);
  at(c->t1, c->edge1, s.x1, s.y1);
  // Restores the caller's direction after the swap above.
  if (reversed) {
    std::swap(s.x0, s.x1);
    std::swap(s.y0, s.y1);
  }
  return s;
}

bool rotated_box_meets(double x, double y, double w, double h, double angle, const Box& box) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) {
    return false;
  }
  const Direction d = direction_of(angle);
  // Corners in order round the rectangle: the width runs along (c, s), the height along (-s, c).
  const long double xs[4] = {x, x + w * d.c, x + w * d.c - h * d.s, x - h * d.s};
  const long double ys[4] = {y, y + w * d.s, y + w * d.s + h * d.c, y + h * d.c};
  const auto [xlo, xhi] = std::minmax_element(xs, xs + 4);
  const auto [ylo, yhi] = std::minmax_element(ys, ys + 4);
  // Compares extents only, so a tilted rectangle passing near a corner of the box can give true
  // without touching it.
  return *xhi >= box.x0 && *xlo <= box.x1 && *yhi >= box.y0 && *ylo <= box.y1;
}

Direction direction_of(double degrees) {
  if (!std::isfinite(degrees)) return {1.0, 0.0};
  const double turns = std::fmod(degrees, 360.0);
  const double quarter = turns / 90.0;
  if (quarter == std::floor(quarter)) {
    static constexpr Direction exact[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    // The remainder keeps the sign of the angle: -90 gives quarter -1, then index 3, which is (0,
    // -1).
    return exact[(static_cast<int>(quarter) % 4 + 4) % 4];
  }
  const long double r = static_cast<long double>(turns) * 3.14159265358979323846264338327950288L / 180.0L;
  return {static_cast<double>(std::cos(r)), static_cast<double>(std::sin(r))};
}

}  // namespace plotting
