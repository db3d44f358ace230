#include "plotting/pen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "plotting/cairo_device.h"
#include "plotting/clip.h"
#include "plotting/device.h"
#include "plotting/spline.h"
#include "textio/records.h"

namespace plotting {

namespace {

constexpr Box page_box{0.0, 0.0, page_width, page_height};
// Axis ticks are worked out for the part of an axis within this reach of the
// page, so that an axis of any length costs a page's worth of ticks.
constexpr double label_reach = 3.0;
constexpr Box axis_reach{-label_reach, -label_reach, page_width + label_reach,
                         page_height + label_reach};
constexpr double marker_height = 0.1389;  // the points of LINE and LGLIN
// Curves are sampled this finely: well below what the eye sees as a corner.
constexpr double curve_spacing = 0.02;
constexpr int curve_samples_per_span = 400;
// A span of a curve longer than this (inches, several pages) is drawn straight.
constexpr double far_span = 50.0;
// A superscript sits this fraction of the main text height above its baseline.
constexpr double superscript_raise = 0.6;
// More ticks than this on one visible stretch of an axis would only smear.
constexpr long double max_ticks = 2000.0L;

struct AxisStyle {
  double number_height = 0.1389, title_height = 0.1389, exponent_height = 0.0694,
         tick = 0.0694;
  int decimals = 2;
};

struct Plotter {
  Device* chosen = nullptr;       // set_device
  std::unique_ptr<Device> owned;  // the file device PLOTS opened itself
  Device* out = nullptr;          // null before PLOTS and after closing
  bool page_open = false;
  double origin_x = 0, origin_y = 0;
  double pen_x = 0, pen_y = 0;  // page inches, before clipping
  bool device_pen_known = false;
  double device_x = 0, device_y = 0;
  AxisStyle axis;
};

Plotter& plotter() {
  static Plotter p;
  return p;
}

// A plot file that cannot be made or written ends the run with the fatal
// report: carrying on would end it normally with the pages lost. The file
// and the system's reason come first, as the report cannot name them.
[[noreturn]] void plot_output_failed(std::string_view routine, const std::string& why,
                                     int error_number) {
  std::fprintf(stderr, "\r\nThe plot output cannot be written: %s", why.c_str());
  // The broken output goes first, so that nothing is left for the exit to
  // finish but the units.
  Plotter& p = plotter();
  p.out = nullptr;
  p.owned.reset();
  textio::arithmetic_error(routine, error_number);
}

// Devices keep their first failure; it is fatal as soon as it is seen.
void check_device(const Device& device) {
  const std::string error = device.error();
  if (!error.empty()) plot_output_failed("PLOT", error, textio::kErrorDeviceWrite);
}

// The device, with a page begun on it; null when the output is not open.
Device* drawing_device() {
  Plotter& p = plotter();
  if (p.out == nullptr) return nullptr;
  if (!p.page_open) {
    p.out->begin_page();
    p.page_open = true;
    p.device_pen_known = false;
  }
  return p.out;
}

// Draws the part of a segment (page inches) that lies on the page.
void draw_segment(double ax, double ay, double bx, double by) {
  const std::optional<ClippedSegment> kept = clip_to_box(ax, ay, bx, by, page_box);
  if (!kept) return;
  Device* device = drawing_device();
  if (device == nullptr) return;
  const double x0 = kept->x0, y0 = kept->y0, x1 = kept->x1, y1 = kept->y1;
  Plotter& p = plotter();
  if (!(p.device_pen_known && p.device_x == x0 && p.device_y == y0)) device->move_to(x0, y0);
  device->line_to(x1, y1);
  p.device_pen_known = true;
  p.device_x = x1;
  p.device_y = y1;
}

// Pen movement to (px, py) page inches, drawing when down.
void pen_to_page(double px, double py, bool down) {
  Plotter& p = plotter();
  if (down) draw_segment(p.pen_x, p.pen_y, px, py);
  p.pen_x = px;
  p.pen_y = py;
}

// The same with (x, y) in inches from the origin.
void pen_to(double x, double y, bool down) {
  const Plotter& p = plotter();
  pen_to_page(p.origin_x + x, p.origin_y + y, down);
}

// Text taller than the page cannot be legible and could overflow a device.
bool sane_height(double h) { return std::isfinite(h) && h > 0.0 && h <= page_height; }

double text_width(std::string_view text, double height) {
  const Plotter& p = plotter();
  return p.out == nullptr ? 0.0 : p.out->text_width(text, height);
}

// Text with its lower left corner at (x, y) page inches; dropped unless some
// of it may land on the page.
void draw_text(double x, double y, double height, double angle, std::string_view text) {
  if (text.empty() || !sane_height(height) || !std::isfinite(angle) ||
      plotter().out == nullptr) {
    return;
  }
  // Descenders and accents reach a little beyond the capitals.
  const double w = text_width(text, height) + height;
  const Direction d = direction_of(angle);
  if (!rotated_box_meets(x + 0.5 * height * d.s, y - 0.5 * height * d.c, w, 2.0 * height, angle,
                         page_box)) {
    return;
  }
  if (Device* device = drawing_device()) device->text(x, y, height, angle, text);
}

void draw_marker(double x, double y, double height, int code) {
  if (!sane_height(height) || plotter().out == nullptr) return;
  const double r = height / 2;
  if (!rotated_box_meets(x - r, y - r, height, height, 0.0, page_box)) return;
  if (Device* device = drawing_device()) device->symbol(x, y, height, code);
}

// Text with an optional raised part in a smaller height, such as "10" with
// the exponent "3"; drawn along `angle`.
struct Label {
  std::string main;
  std::string raised;
};

double label_width(const Label& label, double height, double raised_height) {
  return text_width(label.main, height) + text_width(label.raised, raised_height);
}

void draw_label(double x, double y, const Label& label, double height, double raised_height,
                double angle) {
  draw_text(x, y, height, angle, label.main);
  const Direction d = direction_of(angle);
  const double along = text_width(label.main, height), up = superscript_raise * height;
  draw_text(x + along * d.c - up * d.s, y + along * d.s + up * d.c, raised_height, angle,
            label.raised);
}

// v with `decimals` digits after the point (none, and no point, for 0 or
// fewer), a leading zero below 1, halves rounded away from zero.
std::string number_text(long double v, int decimals) {
  char buffer[64];
  if (!std::isfinite(v)) {
    std::snprintf(buffer, sizeof buffer, "%Lf", v);
    return buffer;
  }
  // A float carries no more than 9 significant digits; more would be noise.
  const int places = std::clamp(decimals, 0, 9);
  const long double scaled = std::round(std::fabs(v) * std::pow(10.0L, places));
  std::snprintf(buffer, sizeof buffer, "%.0Lf", scaled);
  std::string digits = buffer;
  if (places > 0) {
    if (digits.size() < static_cast<std::size_t>(places) + 1) {
      digits.insert(0, places + 1 - digits.size(), '0');
    }
    digits.insert(digits.size() - places, ".");
  }
  if (v < 0 && scaled != 0.0L) digits.insert(0, "-");
  return digits;
}

// 10 to the power e, plain ("0.01", "1000") or as "10" with a raised e.
Label decade_label(int e, bool plain) {
  if (plain) return {number_text(std::pow(10.0L, e), -e), ""};
  return {"10", std::to_string(e)};
}

// Decades from 0.001 to 10000 read best written out; an axis that goes
// beyond them is labelled in powers of ten throughout, so that it reads
// the same way from end to end.
bool plain_decades(int first, int last) { return first >= -3 && last <= 4; }

// The largest e with 10^e <= v, for finite positive v.
int decade_below(long double v) {
  int e = static_cast<int>(std::floor(std::log10(v)));
  while (std::pow(10.0L, e) > v) --e;
  while (std::pow(10.0L, e + 1) <= v) ++e;
  return e;
}

// An axis in its own frame: u along it from its start, v across it, positive
// on the anticlockwise side.
struct AxisFrame {
  double x, y;  // page inches of the start
  Direction d;
  double page_x(double u, double v) const { return x + u * d.c - v * d.s; }
  double page_y(double u, double v) const { return y + u * d.s + v * d.c; }
};

struct Tick {
  double u;
  double length;
  Label label;  // empty main text: no number
};

// The whole numbers k_first .. k_last of the ticks at u = (k - offset) *
// spacing inches that lie on the part of the axis that can matter on the
// page; empty when nothing can show.
struct TickRange {
  long double first, last;
};
std::optional<TickRange> visible_ticks(const AxisFrame& frame, double len, long double spacing,
                                       long double offset = 0.0L) {
  if (!std::isfinite(len) || len < 0 || !std::isfinite(spacing) || spacing <= 0 ||
      !std::isfinite(offset)) {
    return std::nullopt;
  }
  const std::optional<ClipRange> part =
      clip_segment(frame.x, frame.y, frame.page_x(len, 0), frame.page_y(len, 0), axis_reach);
  if (!part) return std::nullopt;
  // A tick that ought to sit on an end must not be lost to rounding.
  const long double slack = 1e-4L;
  const long double first = std::ceil(part->t0 * len / spacing + offset - slack);
  const long double last = std::floor(part->t1 * len / spacing + offset + slack);
  if (first > last || last - first > max_ticks) return std::nullopt;
  return TickRange{first, last};
}

// Draws the line, the ticks and their labels (upright, clear of the ticks
// and of each other) and the title centred beyond the labels.
void draw_axis(const AxisFrame& frame, double len, int side, double label_spacing,
               const std::vector<Tick>& ticks, const Label& title) {
  const Plotter& p = plotter();
  const AxisStyle& style = p.axis;
  const double hn = style.number_height, he = style.exponent_height;
  const double gap = hn / 2;
  draw_segment(frame.x, frame.y, frame.page_x(len, 0), frame.page_y(len, 0));

  // Outward normal of the labelled side, in page directions.
  const double nx = -frame.d.s * side, ny = frame.d.c * side;
  const double clearance = std::max(style.tick, 0.0) + gap;
  double extent_along = 0, depth = 0;
  for (const Tick& tick : ticks) {
    if (tick.label.main.empty()) continue;
    const double w = label_width(tick.label, hn, he);
    extent_along = std::max(extent_along, std::fabs(frame.d.c) * w / 2 + std::fabs(frame.d.s) * hn / 2);
    depth = std::max(depth, std::fabs(nx) * w + std::fabs(ny) * hn);
  }
  // Numbers too wide for their spacing go on every second (third ...) tick.
  const double needed = std::ceil((2 * extent_along + gap) / label_spacing - 1e-9);
  const int every = needed > 1 ? static_cast<int>(std::min(needed, 1e4)) : 1;
  int labelled = 0;
  for (const Tick& tick : ticks) {
    const double tx = frame.page_x(tick.u, 0), ty = frame.page_y(tick.u, 0);
    draw_segment(tx, ty, frame.page_x(tick.u, side * tick.length),
                 frame.page_y(tick.u, side * tick.length));
    if (tick.label.main.empty()) continue;
    if (labelled++ % every != 0) continue;
    const double w = label_width(tick.label, hn, he);
    const double reach = clearance + std::fabs(nx) * w / 2 + std::fabs(ny) * hn / 2;
    draw_label(tx + nx * reach - w / 2, ty + ny * reach - hn / 2, tick.label, hn, he, 0.0);
  }

  const double ht = style.title_height;
  const double title_w = label_width(title, ht, he);
  if (title_w <= 0) return;
  const double distance = clearance + depth + (depth > 0 ? ht / 2 : 0);
  // Text grows towards +v, so below or right of the axis its baseline lies
  // a text height further out.
  const double v = side > 0 ? distance : -(distance + ht);
  const double u = len / 2 - title_w / 2;
  draw_label(frame.page_x(u, v), frame.page_y(u, v), title, ht, he,
             std::atan2(frame.d.s, frame.d.c) * 180.0 / 3.14159265358979323846);
}

AxisFrame frame_at(float x, float y, float angle) {
  const Plotter& p = plotter();
  return {p.origin_x + x, p.origin_y + y, direction_of(angle)};
}

std::string_view first_chars(std::string_view text, long count) {
  return text.substr(0, static_cast<std::size_t>(std::clamp<long>(count, 0, static_cast<long>(text.size()))));
}

// How a plotted value becomes inches along its axis.
struct Scale {
  float first, delta;
  bool logarithmic;
  float inches(float value) const {
    const long double v = value;
    return static_cast<float>(logarithmic ? std::log10(v / first) / delta : (v - first) / delta);
  }
};

Scale scale_of(const float* a, int n, int stride, bool logarithmic) {
  return {a[n * stride], a[(n + 1) * stride], logarithmic};
}

void plot_points(const float* x, const float* y, std::int16_t n, std::int16_t k, std::int16_t j,
                 std::int16_t symbol, bool x_log, bool y_log) {
  if (n <= 0 || plotter().out == nullptr) return;
  const int stride = std::max<int>(k, 1);
  const Scale sx = scale_of(x, n, stride, x_log), sy = scale_of(y, n, stride, y_log);
  // j = 0: line only; j > 0: line and a marker every j points; j < 0:
  // markers every -j points and no line.
  const int every = std::abs(j);
  for (int i = 0; i < n; ++i) {
    const double px = sx.inches(x[i * stride]), py = sy.inches(y[i * stride]);
    pen_to(px, py, j >= 0 && i > 0);
    if (every > 0 && i % every == 0) {
      const Plotter& p = plotter();
      draw_marker(p.pen_x, p.pen_y, marker_height, symbol);
    }
  }
}

}  // namespace

void set_device(Device* device) {
  Plotter& p = plotter();
  // The device given before may be gone by now: forget it, unclosed.
  if (p.out != nullptr && p.out == p.chosen) {
    p = Plotter{};
  }
  p.chosen = device;
}

void PLOTS(std::int16_t, std::int16_t, std::int16_t) {
  Plotter& p = plotter();
  if (p.out != nullptr) p.out->close();
  Device* chosen = p.chosen;
  p = Plotter{};
  p.chosen = chosen;
  if (p.chosen != nullptr) {
    p.out = p.chosen;
    return;
  }
  const std::string path = plot_file_path();
  std::string error;
  p.owned = CairoDevice::open(path, error);
  if (!p.owned) plot_output_failed("PLOTS", error, textio::kErrorOpenTransfer);
  p.out = p.owned.get();
}

void NEWPEN(std::int16_t pen) {
  if (Device* device = plotter().out) device->set_pen(pen);
}

void PLOT(float x, float y, std::int16_t pen) {
  Plotter& p = plotter();
  if (pen == -999 || pen == 999) {
    if (p.out != nullptr && p.page_open) p.out->end_page();
    p.page_open = false;
    p.origin_x = p.origin_y = p.pen_x = p.pen_y = 0;
    if (p.out == nullptr) return;
    if (pen == 999) p.out->close();
    check_device(*p.out);
    if (pen == 999) {
      p.out = nullptr;
      p.owned.reset();
    }
    return;
  }
  const int kind = std::abs(pen);
  if (kind != 2 && kind != 3) return;
  pen_to(x, y, kind == 2);
  if (pen < 0) {
    p.origin_x = p.pen_x;
    p.origin_y = p.pen_y;
  }
}

void STAXIS(float number_height, float title_height, float exponent_height, float tick,
            std::int16_t decimals) {
  plotter().axis = {number_height, title_height, exponent_height, tick, decimals};
}

void AXIS(float x, float y, std::string_view title, std::int16_t nc, float len, float angle,
          float first, float delta) {
  if (plotter().out == nullptr) return;
  const AxisFrame frame = frame_at(x, y, angle);
  const AxisStyle& style = plotter().axis;
  // Steps of 99 and more, or below 0.01, would make long numbers: they are
  // shown divided by a power of ten, which follows the title.
  const long double step = std::fabs(static_cast<long double>(delta));
  const bool scaled = std::isfinite(step) && step > 0 && (step >= 99.0f || step < 0.01f);
  const int exponent = scaled ? decade_below(step) : 0;
  std::vector<Tick> ticks;
  if (const std::optional<TickRange> range = visible_ticks(frame, len, 1.0)) {
    for (long double k = range->first; k <= range->last; k += 1.0L) {
      const float value = static_cast<float>(first + k * delta);
      ticks.push_back({static_cast<double>(k), style.tick,
                       {number_text(value / std::pow(10.0L, exponent), style.decimals), ""}});
    }
  }
  Label title_label{std::string(first_chars(title, std::abs(nc))), ""};
  if (scaled) {
    title_label.main += title_label.main.empty() ? "x10" : " x10";
    title_label.raised = std::to_string(exponent);
  }
  draw_axis(frame, len, nc < 0 ? -1 : 1, 1.0, ticks, title_label);
}

void LGAXS(float x, float y, std::string_view title, std::int16_t nc, float len, float angle,
           float first, float delta) {
  if (plotter().out == nullptr) return;
  const AxisFrame frame = frame_at(x, y, angle);
  const AxisStyle& style = plotter().axis;
  std::vector<Tick> ticks;
  const long double start = first;
  const long double decade = 1.0L / delta;  // inches per decade
  // Decade e lies at (e - log10(first)) * decade inches: first need not be
  // a power of ten, though SCALG makes it one.
  const long double start_decade = start > 0 ? std::log10(start) : NAN;
  const std::optional<TickRange> range = visible_ticks(frame, len, decade, start_decade);
  if (range && std::fabs(range->last) < 4000.0L) {
    const int e_first = static_cast<int>(range->first), e_last = static_cast<int>(range->last);
    const bool plain = plain_decades(e_first, e_last);
    const auto at = [&](long double log_value) {
      return static_cast<double>((log_value - start_decade) * decade);
    };
    // Between decades: 2 ... 9 times the decade, when there is room for them.
    const bool minor = decade >= 0.5L;
    for (int e = e_first - 1; e <= e_last; ++e) {
      if (e >= e_first) ticks.push_back({at(e), style.tick, decade_label(e, plain)});
      for (int m = 2; minor && m <= 9; ++m) {
        const double u = at(e + std::log10(static_cast<long double>(m)));
        if (u >= 0 && u <= len) ticks.push_back({u, style.tick / 2, {}});
      }
    }
  }
  draw_axis(frame, len, nc < 0 ? -1 : 1, static_cast<double>(decade), ticks,
            {std::string(first_chars(title, std::abs(nc))), ""});
}

void SCALG(float* a, float len, std::int16_t n, std::int16_t k) {
  const int stride = std::max<int>(k, 1);
  long double low = 0, high = 0;
  bool any = false;
  for (int i = 0; i < n; ++i) {
    const long double v = a[i * stride];
    if (!std::isfinite(v) || v <= 0) continue;  // no logarithm: no place on the axis
    low = any ? std::min(low, v) : v;
    high = any ? std::max(high, v) : v;
    any = true;
  }
  int bottom = 0, top = 1;
  if (any) {
    bottom = decade_below(low);
    top = decade_below(high);
    if (std::pow(10.0L, top) < high) ++top;  // the decade at or above the largest
    top = std::max(top, bottom + 1);
  }
  a[std::max<int>(n, 0) * stride] = static_cast<float>(std::pow(10.0L, bottom));
  a[(std::max<int>(n, 0) + 1) * stride] = static_cast<float>((top - bottom) / static_cast<long double>(len));
}

void LINE(const float* x, const float* y, std::int16_t n, std::int16_t k, std::int16_t j,
          std::int16_t symbol) {
  plot_points(x, y, n, k, j, symbol, false, false);
}

void LGLIN(const float* x, const float* y, std::int16_t n, std::int16_t k, std::int16_t j,
           std::int16_t symbol, std::int16_t log_axis) {
  plot_points(x, y, n, k, j, symbol, log_axis <= 0, log_axis >= 0);
}

void CURVE(const float* x, const float* y, std::int16_t n, float step) {
  Plotter& p = plotter();
  if (p.out == nullptr) return;
  const int count = std::abs(n);
  const bool dashed = step < 0;
  if (dashed) p.out->set_dash(-static_cast<double>(step));
  // A point that is not finite has no place: the curve breaks there. A
  // point far off the page (an estimate that heads for infinity) is reached
  // by a straight line: a spline through it would swing its neighbours'
  // spans, and what it drew on the page would follow that swing, not the
  // points.
  std::vector<Point> run;
  const auto draw_run = [&] {
    const std::vector<Point> path = smooth_curve(run, curve_spacing, curve_samples_per_span);
    for (std::size_t i = 0; i < path.size(); ++i) {
      pen_to_page(path[i].x, path[i].y, i > 0);
    }
    run.clear();
  };
  for (int i = 0; i < count; ++i) {
    const double px = p.origin_x + x[i], py = p.origin_y + y[i];
    if (!std::isfinite(px) || !std::isfinite(py)) {
      draw_run();
      continue;
    }
    const bool far_from_last =
        !run.empty() && std::hypot(px - run.back().x, py - run.back().y) > far_span;
    if (far_from_last) {
      draw_run();
      pen_to_page(px, py, true);
    }
    run.push_back({px, py});
  }
  draw_run();
  if (dashed) p.out->set_dash(0.0);
}

void SYMBOL(float x, float y, float height, std::string_view text, float angle, std::int16_t nc) {
  const Plotter& p = plotter();
  draw_text(p.origin_x + x, p.origin_y + y, height, angle, first_chars(text, std::max<int>(nc, 1)));
}

void NUMBER(float x, float y, float height, float v, float angle, std::int16_t decimals) {
  const Plotter& p = plotter();
  draw_text(p.origin_x + x, p.origin_y + y, height, angle, number_text(v, decimals));
}

}  // namespace plotting
