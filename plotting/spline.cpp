/*
 * Turns knots into a denser polyline by fitting x and y as two separate cubic splines over a
 * shared parameter, the running chord length. Repeats are dropped first, which keeps that
 * parameter strictly increasing; the solver and the evaluator both divide by its steps.
 */
#include "plotting/spline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace plotting {

namespace {

// Second derivatives of the natural spline through (t[i], v[i]): zero at both
// ends, the tridiagonal system in between solved by elimination.
std::vector<long double> second_derivatives(const std::vector<long double>& t,
                                            const std::vector<long double>& v) {
  const std::size_t n = t.size();
  std::vector<long double> m(n, 0.0L);
  // With no interior knot the curvature is zero, which leaves a straight line; the return also
  // keeps n - 2 below from wrapping.
  if (n < 3) return m;
  std::vector<long double> diag(n, 0.0L), rhs(n, 0.0L);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const long double h0 = t[i] - t[i - 1], h1 = t[i + 1] - t[i];
    diag[i] = 2.0L * (h0 + h1);
    rhs[i] = 6.0L * ((v[i + 1] - v[i]) / h1 - (v[i] - v[i - 1]) / h0);
  }
  // Forward sweep: the sub- and super-diagonal of row i are h(i-1) and h(i).
  for (std::size_t i = 2; i + 1 < n; ++i) {
    const long double sub = t[i] - t[i - 1];
    // No pivoting is needed: with positive steps, each reduced diagonal stays above twice the next
    // step.
    const long double factor = sub / diag[i - 1];
    diag[i] -= factor * sub;
    rhs[i] -= factor * rhs[i - 1];
  }
  // Back substitution starts from the zero at the far end. For t = 0, 1, 2 and v = 0, 1, 0, diag
  // is 4, rhs is -12 and m[1] is -3.
  for (std::size_t i = n - 2; i >= 1; --i) {
    const long double super = t[i + 1] - t[i];
    m[i] = (rhs[i] - super * m[i + 1]) / diag[i];
  }
  return m;
}

// The cubic terms vanish at both ends of the span. In the example above, at = 0.5 gives 0.5 +
// 1.125 / 6 = 0.6875.
long double evaluate(const std::vector<long double>& t, const std::vector<long double>& v,
                     const std::vector<long double>& m, std::size_t i, long double at) {
  const long double h = t[i + 1] - t[i];
  const long double a = (t[i + 1] - at) / h, b = (at - t[i]) / h;
  return a * v[i] + b * v[i + 1] + ((a * a * a - a) * m[i] + (b * b * b - b) * m[i + 1]) * h * h / 6.0L;
}

}  // namespace

std::vector<Point> smooth_curve(const std::vector<Point>& knots, double spacing,
                                int max_per_span) {
  std::vector<long double> t, xs, ys;
  for (const Point& p : knots) {
    // Compares with the last kept knot only, so a closed curve may return to its start.
    if (!xs.empty() && p.x == xs.back() && p.y == ys.back()) continue;
    const long double chord =
        xs.empty() ? 0.0L : std::hypot(static_cast<long double>(p.x) - xs.back(),
                                       static_cast<long double>(p.y) - ys.back());
    t.push_back(t.empty() ? 0.0L : t.back() + chord);
    xs.push_back(p.x);
    ys.push_back(p.y);
  }
  std::vector<Point> out;
  if (xs.empty()) return out;
  const std::vector<long double> mx = second_derivatives(t, xs), my = second_derivatives(t, ys);
  out.push_back({static_cast<double>(xs[0]), static_cast<double>(ys[0])});
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    const long double h = t[i + 1] - t[i];
    const long double wanted = std::ceil(h / spacing);
    // Clamped before the cast, so a huge quotient cannot overflow int; max_per_span must be at
    // least 1. A chord of 1 at spacing 0.3 gives 4 steps.
    const int steps = static_cast<int>(std::clamp<long double>(wanted, 1.0L, max_per_span));
    for (int s = 1; s < steps; ++s) {
      const long double at = t[i] + h * s / steps;
      out.push_back({static_cast<double>(evaluate(t, xs, mx, i, at)),
                     static_cast<double>(evaluate(t, ys, my, i, at))});
    }
    // The knot is copied rather than evaluated, so it carries no rounding from the spline.
    out.push_back({static_cast<double>(xs[i + 1]), static_cast<double>(ys[i + 1])});
  }
  return out;
}

}  // namespace plotting
