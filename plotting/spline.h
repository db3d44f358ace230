// The smooth curve that CURVE draws.
#pragma once

#include <vector>

#include "plotting/device.h"

namespace plotting {

// Points along the natural cubic spline through the knots, parametrised by
// chord length: every knot appears exactly, with samples between them no
// more than `spacing` apart along the chord (at most `max_per_span` per
// span, so far-off knots cost no more than near ones). Repeated knots are
// taken once; the knots must be finite.
std::vector<Point> smooth_curve(const std::vector<Point>& knots, double spacing, int max_per_span);

}  // namespace plotting
