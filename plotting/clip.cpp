#include "plotting/clip.h"

#include <algorithm>
#include <cmath>

namespace plotting {

std::optional<ClipRange> clip_segment(double ax, double ay, double bx, double by,
                                      const Box& box) {
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) {
    return std::nullopt;
  }
  const long double dx = static_cast<long double>(bx) - ax;
  const long double dy = static_cast<long double>(by) - ay;
  long double t0 = 0.0L, t1 = 1.0L;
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
    const long double t = q[i] / p[i];
    if (p[i] < 0.0L) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return std::nullopt;
  }
  return ClipRange{t0, t1};
}

bool rotated_box_meets(double x, double y, double w, double h, double angle, const Box& box) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) {
    return false;
  }
  const Direction d = direction_of(angle);
  const long double xs[4] = {x, x + w * d.c, x + w * d.c - h * d.s, x - h * d.s};
  const long double ys[4] = {y, y + w * d.s, y + w * d.s + h * d.c, y + h * d.c};
  const auto [xlo, xhi] = std::minmax_element(xs, xs + 4);
  const auto [ylo, yhi] = std::minmax_element(ys, ys + 4);
  return *xhi >= box.x0 && *xlo <= box.x1 && *yhi >= box.y0 && *ylo <= box.y1;
}

Direction direction_of(double degrees) {
  if (!std::isfinite(degrees)) return {1.0, 0.0};
  const double turns = std::fmod(degrees, 360.0);
  const double quarter = turns / 90.0;
  if (quarter == std::floor(quarter)) {
    static constexpr Direction exact[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    return exact[(static_cast<int>(quarter) % 4 + 4) % 4];
  }
  const long double r = static_cast<long double>(turns) * 3.14159265358979323846264338327950288L / 180.0L;
  return {static_cast<double>(std::cos(r)), static_cast<double>(std::sin(r))};
}

}  // namespace plotting
