// The screening pages. Each page is built the same way: the header and
// footer, a frame with its scales, the grid, what the page shows, the axes
// over it, then the legend and the notes in the panel right of the frame.
// Everything is in page inches, y up, and is cut to the frame before it
// reaches the device.
#include "geoscreen/pages.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <string_view>

#include "geoscreen/axes.h"
#include "geoscreen/presentation.h"
#include "plotting/pages.h"
#include "stats/stats.h"

namespace geoscreen {

namespace {

using plotting::Box;
using plotting::Colour;
using plotting::Device;
using plotting::Point;

// Text heights (of capitals) and the lengths around them, inches.
constexpr double title_height = 0.16;
constexpr double subtitle_height = 0.12;
constexpr double label_height = 0.1;
constexpr double note_height = 0.09;
constexpr double footer_height = 0.085;
constexpr double tick_length = 0.06;
constexpr double label_gap = 0.05;   // between a tick and its label
constexpr double label_space = 0.14; // at least between neighbouring labels
constexpr double margin = 0.6;       // left and right of the title and footer

constexpr double frame_width = 0.012;
constexpr double curve_width = 0.025;
constexpr double threshold_width = 0.016;
constexpr double point_size = 0.075;
constexpr double flag_size = 0.13;
constexpr Colour black = 0x000000;
constexpr Colour grey_text = 0x555555;

// Symbol codes of the devices.
constexpr int circle = 1;
constexpr int plus = 3;

// The panel of the legend and the notes, right of the frame.
constexpr double panel_x0 = 8.25;
constexpr double panel_x1 = 10.5;

// Fitted-curve evaluations across the frame's width.
constexpr int curve_samples = 600;
// Corners along each edge of the band at most: a smooth outline needs no
// more, and a large column's page stays light.
constexpr std::int32_t max_band_corners = 500;
// Flagged repeats circled on the curve at most.
constexpr std::size_t max_circled = 60;
// Width of one bar of the strip of step levels.
constexpr double strip_bin = 0.02;

// ---------------------------------------------------------------- drawing

enum class Align { left, centre, right };

void put_text(Device& device, double x, double y, double height, std::string_view text, Align align,
              double angle = 0) {
  const double width = device.text_width(text, height);
  const double shift = align == Align::left ? 0 : align == Align::centre ? width / 2 : width;
  if (angle == 90) {
    device.text(x, y - shift, height, angle, text);
  } else {
    device.text(x - shift, y, height, angle, text);
  }
}

void line(Device& device, double x0, double y0, double x1, double y1) {
  device.move_to(x0, y0);
  device.line_to(x1, y1);
}

void outline(Device& device, const Box& box) {
  device.move_to(box.x0, box.y0);
  device.line_to(box.x1, box.y0);
  device.line_to(box.x1, box.y1);
  device.line_to(box.x0, box.y1);
  device.line_to(box.x0, box.y0);
}

// The polyline through the points, only its parts inside the box.
void clipped_polyline(Device& device, const std::vector<Point>& points, const Box& box) {
  bool open = false;
  double last_x = 0, last_y = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const auto part = plotting::clip_to_box(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, box);
    if (!part) {
      open = false;
      continue;
    }
    if (!open || part->x0 != last_x || part->y0 != last_y) device.move_to(part->x0, part->y0);
    device.line_to(part->x1, part->y1);
    open = part->x1 == points[i].x && part->y1 == points[i].y;
    last_x = part->x1;
    last_y = part->y1;
  }
}

// The label and its raised exponent ("10" then "-6"), as one measure.
double tick_width(const Device& device, const Tick& tick, double height) {
  double width = device.text_width(tick.label, height);
  if (!tick.exponent.empty()) width += device.text_width(tick.exponent, height * 0.7);
  return width;
}

void put_tick_label(Device& device, double x, double y, const Tick& tick, double height) {
  const double width = tick_width(device, tick, height);
  device.text(x - width / 2, y, height, 0, tick.label);
  if (!tick.exponent.empty())
    device.text(x - width / 2 + device.text_width(tick.label, height), y + height * 0.6, height * 0.7, 0,
                tick.exponent);
}

// Words wrapped to lines no wider than `width` at that height.
std::vector<std::string> wrapped(const Device& device, const std::string& text, double height, double width) {
  std::vector<std::string> lines;
  std::string current;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    const std::string longer = current.empty() ? word : current + " " + word;
    if (!current.empty() && device.text_width(longer, height) > width) {
      lines.push_back(current);
      current = word;
    } else {
      current = longer;
    }
    start = end + 1;
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

// ---------------------------------------------------------------- scales

// A value axis: linear, or logarithmic with its ends in log10 units.
struct ValueScale {
  bool log = false;
  double low = 0, high = 1;  // axis units
  double unit(double v) const { return log ? std::log10(v) : v; }
  double value(double u) const { return log ? std::pow(10.0, u) : u; }
  bool holds(double v) const {
    if (std::isnan(v) || (log && !(v > 0))) return false;
    const double u = unit(v);
    return u >= low && u <= high;
  }
};

// From low to high, widened a little so no point sits on the frame.
ValueScale padded_scale(double low, double high, bool log) {
  ValueScale scale;
  scale.log = log;
  double lo = log ? std::log10(low) : low, hi = log ? std::log10(high) : high;
  const double span = hi - lo;
  const double pad = span > 0 ? span * 0.03 : std::max(std::fabs(lo) * 0.1, 1.0);
  scale.low = lo - pad;
  scale.high = hi + pad;
  return scale;
}

// The frame and its two scales; y is a normal score on every page.
struct Plot {
  Box frame;
  ValueScale x;
  double y_low = -1, y_high = 1;

  double x_of(double v) const {
    return frame.x0 + (x.unit(v) - x.low) / (x.high - x.low) * (frame.x1 - frame.x0);
  }
  double y_of(double score) const {
    return frame.y0 + (score - y_low) / (y_high - y_low) * (frame.y1 - frame.y0);
  }
};

// ---------------------------------------------------------------- the column

// The distinct values a distribution page plots: [first, end) of the
// column's distinct values; on a log axis the positive ones only, and
// never the largest, whose EDF is 1 and lies off the probability scale.
struct Plotted {
  std::int32_t first = 0, end = 0;
  std::int32_t count() const { return end - first; }
};

std::int32_t first_positive(const std::vector<double>& ascending) {
  return static_cast<std::int32_t>(std::upper_bound(ascending.begin(), ascending.end(), 0.0) -
                                   ascending.begin());
}

Plotted plotted_values(const ColumnAnalysis& column, bool log) {
  const auto d = static_cast<std::int32_t>(column.distinct.size());
  return {log ? first_positive(column.distinct) : 0, d - 1};
}

// A distinct value's own step level: the step into it from the value below.
double step_level(const ColumnAnalysis& column, std::int32_t k) {
  return k == 0 ? column.first_step_significance : column.significance[k - 1];
}

std::string count_of(std::int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// ---------------------------------------------------------------- the page

struct LegendEntry {
  enum class Kind { plus, circle, line, fill } kind;
  Colour colour;
  std::string text;
  // The legend lists the data first, then the fit and the band, then the
  // flags and the thresholds, whatever order they are drawn in.
  int rank() const {
    switch (kind) {
      case Kind::plus: return 0;
      case Kind::fill: return 2;
      case Kind::circle: return 3;
      case Kind::line: return colour == colours::curve ? 1 : 4;
    }
    return 4;
  }
};

class Page {
 public:
  Page(Device& device, const ColumnAnalysis& column, const PageContext& context, std::string_view name)
      : device_(device), column_(column), layout_(page_layout()) {
    device_.begin_page();
    header(context, name);
    footer(context);
  }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  ~Page() { device_.end_page(); }

  Device& device() { return device_; }
  const PageLayout& layout() const { return layout_; }
  void add_legend(LegendEntry entry) { legend_.push_back(std::move(entry)); }
  void add_note(std::string note) { notes_.push_back(std::move(note)); }

  // The grid at the labelled ticks, under everything the page shows.
  void grid(const Plot& plot, const std::vector<Tick>& x_ticks, const std::vector<Tick>& y_ticks,
            bool y_probability) {
    device_.set_colour(colours::grid);
    device_.set_line_width(0.008);
    for (const Tick& t : x_ticks) {
      if (!t.label.empty())
        line(device_, plot.x_of(t.value), plot.frame.y0, plot.x_of(t.value), plot.frame.y1);
    }
    for (const Tick& t : y_ticks) {
      if (t.label.empty()) continue;
      const double y = plot.y_of(y_probability ? stats::STDINV(static_cast<float>(t.value)) : t.value);
      line(device_, plot.frame.x0, y, plot.frame.x1, y);
    }
  }

  // The frame, its ticks and labels, and the axis titles, over the data.
  void axes(const Plot& plot, const std::vector<Tick>& x_ticks, const std::string& x_title,
            const std::vector<Tick>& y_ticks, bool y_probability, const std::string& y_title) {
    device_.set_pen(1);
    device_.set_line_width(frame_width);
    outline(device_, plot.frame);
    const double label_y = plot.frame.y0 - tick_length - label_gap - label_height;
    for (const Tick& t : x_ticks) {
      const double x = plot.x_of(t.value);
      line(device_, x, plot.frame.y0, x, plot.frame.y0 - (t.label.empty() ? tick_length / 2 : tick_length));
      if (!t.label.empty()) put_tick_label(device_, x, label_y, t, label_height);
    }
    put_text(device_, (plot.frame.x0 + plot.frame.x1) / 2, label_y - 0.3, subtitle_height, x_title,
             Align::centre);
    double widest = 0;
    for (const Tick& t : y_ticks) {
      const double y = plot.y_of(y_probability ? stats::STDINV(static_cast<float>(t.value)) : t.value);
      line(device_, plot.frame.x0, y, plot.frame.x0 - (t.label.empty() ? tick_length / 2 : tick_length), y);
      if (t.label.empty()) continue;
      put_text(device_, plot.frame.x0 - tick_length - label_gap, y - label_height / 2, label_height, t.label,
               Align::right);
      widest = std::max(widest, device_.text_width(t.label, label_height));
    }
    put_text(device_, plot.frame.x0 - tick_length - label_gap - widest - 0.15,
             (plot.frame.y0 + plot.frame.y1) / 2, subtitle_height, y_title, Align::centre, 90);
  }

  // The legend, then the notes, from the top of the panel down.
  void panel() {
    std::stable_sort(legend_.begin(), legend_.end(),
                     [](const LegendEntry& a, const LegendEntry& b) { return a.rank() < b.rank(); });
    double y = layout_.frame.y1 - note_height;
    device_.set_line_width(threshold_width);
    for (const LegendEntry& entry : legend_) {
      const double mid = y + note_height / 2, key = panel_x0 + 0.12;
      device_.set_colour(entry.colour);
      switch (entry.kind) {
        case LegendEntry::Kind::plus: device_.symbol(key, mid, point_size * 1.3, plus); break;
        case LegendEntry::Kind::circle: device_.symbol(key, mid, flag_size, circle); break;
        case LegendEntry::Kind::line: line(device_, key - 0.12, mid, key + 0.12, mid); break;
        case LegendEntry::Kind::fill:
          device_.fill_polygon({{key - 0.12, mid - 0.06}, {key + 0.12, mid - 0.06}, {key + 0.12, mid + 0.06},
                                {key - 0.12, mid + 0.06}});
          break;
      }
      device_.set_pen(1);
      for (const std::string& text : wrapped(device_, entry.text, note_height, panel_x1 - panel_x0 - 0.35)) {
        device_.text(panel_x0 + 0.35, y, note_height, 0, text);
        y -= note_height * 1.9;
      }
      y -= note_height * 0.6;
    }
    y -= note_height * 1.5;
    device_.set_colour(grey_text);
    for (const std::string& note : notes_) {
      for (const std::string& text : wrapped(device_, note, note_height, panel_x1 - panel_x0)) {
        device_.text(panel_x0, y, note_height, 0, text);
        y -= note_height * 1.8;
      }
      y -= note_height * 0.8;
    }
    device_.set_pen(1);
  }

 private:
  void header(const PageContext& context, std::string_view name) {
    std::string title = analysed_name(column_) + " in " + context.table + ",  n = " + std::to_string(column_.counts.n);
    if (const std::string left = left_out_words(column_.counts); !left.empty()) title += "  (" + left + ")";
    device_.set_pen(1);
    device_.text(margin, 8.05, title_height, 0, title);
    device_.set_colour(grey_text);
    device_.text(margin, 7.8, subtitle_height, 0, name);
    device_.set_pen(1);
  }

  void footer(const PageContext& context) {
    device_.set_colour(grey_text);
    device_.text(margin, 0.3, footer_height, 0, program_line());
    put_text(device_, plotting::letter_landscape.width - margin, 0.3, footer_height, context.date,
             Align::right);
    device_.set_pen(1);
  }

  Device& device_;
  const ColumnAnalysis& column_;
  PageLayout layout_;
  std::vector<LegendEntry> legend_;
  std::vector<std::string> notes_;
};

// ---------------------------------------------------------------- elements

LabelMeasure width_measure(const Device& device) {
  return [&device](const Tick& t) { return tick_width(device, t, label_height); };
}

std::vector<Tick> value_ticks(const Device& device, const Plot& plot) {
  const double length = plot.frame.x1 - plot.frame.x0;
  if (plot.x.log)
    return log_ticks(plot.x.value(plot.x.low), plot.x.value(plot.x.high), length, width_measure(device),
                     label_space);
  return linear_ticks(plot.x.low, plot.x.high, length, width_measure(device), label_space);
}

std::string value_title(const ColumnAnalysis& column, const Plot& plot) {
  return plot.x.log ? name_with_unit(column) + "  (log scale)" : name_with_unit(column);
}

struct ThresholdLine {
  double value;
  Colour colour;
  std::string label;
};

std::vector<ThresholdLine> threshold_lines(const ColumnAnalysis& column, bool with_background) {
  std::vector<ThresholdLine> lines{{column.tukey_upper, colours::tukey, "Tukey fence"},
                                   {column.median_2mad, colours::median_2mad, "median + 2 MAD"}};
  if (with_background && column.mixture_valid())
    lines.push_back({column.mixture[3], colours::background, "background"});
  return lines;
}

// The frame of a distribution page: the value axis over the column's
// range, the probability axis reaching below both tails of the points.
Plot distribution_plot(const ColumnAnalysis& column, const Plotted& plotted, bool log) {
  Plot plot;
  plot.frame = page_layout().frame;
  double low = column.distinct[plotted.first], high = column.distinct.back();
  // A threshold a little beyond the values widens the axis to show it;
  // one far beyond is named in the legend as off the axis.
  const ValueScale values = padded_scale(low, high, log);
  const double reach = (values.high - values.low) * 0.25;
  for (const ThresholdLine& t : threshold_lines(column, true)) {
    if (std::isnan(t.value) || (log && !(t.value > 0))) continue;
    const double u = values.unit(t.value);
    if (u > values.high && u <= values.high + reach) high = t.value;
    if (u < values.low && u >= values.low - reach) low = t.value;
  }
  plot.x = padded_scale(low, high, log);
  const auto f_first = static_cast<float>(column.edf[plotted.first]);
  const auto f_last = static_cast<float>(column.edf[plotted.end - 1]);
  const float p_low = plotting::bottom_probability(std::min(f_first, 1 - f_last));
  plot.y_low = stats::STDINV(p_low);
  plot.y_high = stats::STDINV(1 - p_low);
  return plot;
}

std::vector<Tick> percent_ticks(const Plot& plot) {
  return probability_ticks(plot.y_low, plot.y_high, plot.frame.y1 - plot.frame.y0, label_height, label_space);
}

// The shown points (thinned when many) of the plotted distinct values.
std::vector<std::int32_t> shown_points(const Plotted& plotted) {
  std::vector<std::int32_t> shown = points_shown(plotted.count(), max_point_symbols);
  for (std::int32_t& k : shown) k += plotted.first;
  return shown;
}

void draw_points(Device& device, const std::vector<Point>& centres) {
  device.set_colour(colours::points);
  device.set_line_width(0.01);
  device.symbols(centres, point_size, plus);
  device.set_pen(1);
}

// Each shown value at the normal score of its EDF: the points of every page.
std::vector<Point> distribution_points(const ColumnAnalysis& column, const Plot& plot,
                                       const std::vector<std::int32_t>& shown) {
  std::vector<Point> centres;
  centres.reserve(shown.size());
  for (const std::int32_t k : shown)
    centres.push_back({plot.x_of(column.distinct[k]), plot.y_of(stats::STDINV(column.edf[k]))});
  return centres;
}

std::string points_note(std::int32_t plotted, std::int32_t shown) {
  if (shown < plotted)
    return "Points: " + std::to_string(shown) + " of the " + std::to_string(plotted) +
           " distinct values are drawn: every one in the tails, the middle thinned evenly.";
  return "Points: each distinct value (" + std::to_string(plotted) + "), the largest aside.";
}

void add_points(Page& page, const std::vector<Point>& centres, std::int32_t plotted, std::string legend) {
  draw_points(page.device(), centres);
  page.add_legend({LegendEntry::Kind::plus, colours::points, std::move(legend)});
  page.add_note(points_note(plotted, static_cast<std::int32_t>(centres.size())));
}

// Which value axis, and what a log axis leaves out, said on the page.
void add_axis_notes(Page& page, const ColumnAnalysis& column, const Plot& plot, const PageContext& context) {
  if (!plot.x.log) return;
  const std::int32_t first = first_positive(column.distinct);
  if (context.log_axis) {
    page.add_note("Log value axis, as asked (--log-axis).");
  } else {
    const double decades = std::log10(double{column.distinct.back()} / double{column.distinct[first]});
    page.add_note("Log value axis: the values span " + readable(std::floor(decades * 10) / 10) + " decades.");
  }
  const auto left_off = static_cast<std::int64_t>(first_positive(column.sorted_values));
  if (left_off > 0)
    page.add_note(count_of(left_off, "value", "values") + " not above 0 " + (left_off == 1 ? "is" : "are") +
                  " left off the log axis.");
}

// Vertical lines across the frame, each labelled along its top; a label
// that would touch the one before moves to the other side of its line, or
// is left to the legend.
void draw_thresholds(Page& page, const Plot& plot, std::vector<ThresholdLine> lines) {
  Device& device = page.device();
  std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.value < b.value; });
  double taken_up_to = -1e9;  // the right edge of the last label drawn
  device.set_line_width(threshold_width);
  for (const ThresholdLine& t : lines) {
    const bool shown = plot.x.holds(t.value);
    std::string legend = t.label + " = " + readable(t.value);
    if (!shown) legend += " (off the axis)";
    page.add_legend({LegendEntry::Kind::line, t.colour, legend});
    if (!shown) continue;
    const double x = plot.x_of(t.value);
    device.set_colour(t.colour);
    line(device, x, plot.frame.y0, x, plot.frame.y1);
    const double top = plot.frame.y1 - 0.08;
    // Turned 90 degrees, a label's glyphs lie left of its baseline.
    const double left_side = x - 0.04, right_side = x + 0.04 + label_height;
    if (left_side - label_height > taken_up_to + 0.02) {
      put_text(device, left_side, top, note_height, t.label, Align::right, 90);
      taken_up_to = left_side;
    } else if (right_side <= plot.frame.x1 - 0.02) {
      put_text(device, right_side, top, note_height, t.label, Align::right, 90);
      taken_up_to = right_side;
    }
  }
  device.set_pen(1);
}

// The strip above the frame: each step's level, the most significant per
// bar width in grey, the flagged repeats in their own colour with their
// values above, and the level at which a repeat is flagged.
void draw_step_strip(Page& page, const ColumnAnalysis& column, const Plot& plot, const PageContext& context) {
  Device& device = page.device();
  const Box& strip = page.layout().strip;
  const double height = strip.y1 - strip.y0;
  const auto level_y = [&](double level) { return strip.y0 + std::clamp(level, 0.0, 1.0) * height; };

  const auto bins = static_cast<std::size_t>(std::ceil((strip.x1 - strip.x0) / strip_bin));
  const auto bin_of = [&](double value) {
    return std::min(bins - 1, static_cast<std::size_t>((plot.x_of(value) - strip.x0) / strip_bin));
  };
  std::vector<double> highest(bins, -1);
  const auto d = static_cast<std::int32_t>(column.distinct.size());
  for (std::int32_t k = 0; k < d; ++k) {
    if (!plot.x.holds(column.distinct[k])) continue;
    const std::size_t bin = bin_of(column.distinct[k]);
    highest[bin] = std::max(highest[bin], double{step_level(column, k)});
  }
  device.set_colour(colours::steps);
  device.set_line_width(strip_bin * 0.6);
  for (std::size_t b = 0; b < bins; ++b) {
    if (highest[b] <= 0) continue;
    const double x = strip.x0 + (static_cast<double>(b) + 0.5) * strip_bin;
    line(device, x, strip.y0, x, level_y(highest[b]));
  }

  // The flagged ones, one bar a bar width (the highest), most significant
  // first so that their values' labels win a place above the strip.
  std::vector<const Repeat*> flagged(bins, nullptr);
  for (const Repeat& r : column.flagged_repeats) {
    if (!plot.x.holds(r.value)) continue;
    const std::size_t bin = bin_of(r.value);
    if (flagged[bin] == nullptr || r.significance > flagged[bin]->significance) flagged[bin] = &r;
  }
  std::erase(flagged, nullptr);
  std::stable_sort(flagged.begin(), flagged.end(),
                   [](const Repeat* a, const Repeat* b) { return a->significance > b->significance; });
  device.set_colour(colours::flagged);
  device.set_line_width(strip_bin * 0.6);
  std::vector<std::pair<double, double>> taken;
  for (const Repeat* r : flagged) {
    const double x = plot.x_of(r->value);
    line(device, x, strip.y0, x, level_y(r->significance));
    const std::string text = readable(r->value);
    const double half = device.text_width(text, note_height) / 2;
    const bool free = std::none_of(taken.begin(), taken.end(), [&](const auto& span) {
      return x + half + 0.05 > span.first && x - half - 0.05 < span.second;
    });
    if (free) {
      device.text(x - half, strip.y1 + 0.05, note_height, 0, text);
      taken.emplace_back(x - half, x + half);
    }
  }

  device.set_pen(1);
  device.set_dash(0.04);
  device.set_line_width(0.008);
  const double least = 1 - context.alpha;
  line(device, strip.x0, level_y(least), strip.x1, level_y(least));
  device.set_dash(0);
  device.set_line_width(frame_width * 0.8);
  outline(device, strip);
  put_text(device, strip.x1 + 0.05, level_y(least) - note_height / 2, note_height, readable(least),
           Align::left);
  put_text(device, strip.x0 - 0.05, strip.y1 - note_height, note_height, "1", Align::right);
  put_text(device, strip.x0 - 0.05, strip.y0, note_height, "0", Align::right);
  put_text(device, strip.x0 - 0.2, (strip.y0 + strip.y1) / 2 - note_height / 2, note_height, "Step level",
           Align::right);
}

// The most significant flagged repeats circled where they lie on the
// curve (ties: the larger count); a column where nearly every value
// repeats would otherwise bury its curve in rings.
void draw_flagged_on_curve(Page& page, const ColumnAnalysis& column, const Plot& plot, const Plotted& plotted,
                           double alpha) {
  std::vector<const Repeat*> on_curve;
  for (const Repeat& r : column.flagged_repeats)
    if (r.distinct_index >= plotted.first && r.distinct_index < plotted.end) on_curve.push_back(&r);
  std::stable_sort(on_curve.begin(), on_curve.end(), [](const Repeat* a, const Repeat* b) {
    return a->significance > b->significance || (a->significance == b->significance && a->count > b->count);
  });
  const std::size_t all = column.flagged_repeats.size();
  const std::size_t circled = std::min<std::size_t>(on_curve.size(), max_circled);
  std::vector<Point> centres;
  for (std::size_t i = 0; i < circled; ++i) {
    const Repeat& r = *on_curve[i];
    centres.push_back({plot.x_of(r.value), plot.y_of(stats::STDINV(column.edf[r.distinct_index]))});
  }
  if (all == 0) {
    page.add_note("No repeat flagged: none has a step level of " + readable(1 - alpha) + " or more.");
    return;
  }
  Device& device = page.device();
  device.set_colour(colours::flagged);
  device.set_line_width(0.011);
  device.symbols(centres, flag_size, circle);
  device.set_pen(1);
  std::string text =
      "flagged repeat: step level at least " + readable(1 - alpha) + " (" + std::to_string(all);
  if (circled < on_curve.size()) text += "; the " + std::to_string(circled) + " most significant circled";
  page.add_legend({LegendEntry::Kind::circle, colours::flagged, text + "); levels in the strip above"});
}

// The 90% band about the empirical distribution as a shaded area through
// the shown points, kept to the frame's height.
void draw_band(Page& page, const ColumnAnalysis& column, const Plot& plot,
               const std::vector<std::int32_t>& shown) {
  if (column.counts.n < plotting::min_band_obs) {
    page.add_note("No band: it is drawn from " + std::to_string(plotting::min_band_obs) + " values on.");
    return;
  }
  const float w = plotting::band_half_width(column.counts.n);
  std::vector<Point> lower, upper;
  for (const std::int32_t j : points_shown(static_cast<std::int32_t>(shown.size()), max_band_corners)) {
    const std::int32_t k = shown[j];
    const plotting::BandScores band = plotting::band_scores(column.edf[k], w);
    const double x = plot.x_of(column.distinct[k]);
    lower.push_back({x, plot.y_of(std::clamp(double{band.low}, plot.y_low, plot.y_high))});
    upper.push_back({x, plot.y_of(std::clamp(double{band.high}, plot.y_low, plot.y_high))});
  }
  std::vector<Point> corners = lower;
  corners.insert(corners.end(), upper.rbegin(), upper.rend());
  page.device().set_colour(colours::band);
  page.device().fill_polygon(corners);
  page.device().set_pen(1);
  page.add_legend({LegendEntry::Kind::fill, colours::band, "90% band about the empirical distribution"});
}

// The fitted mixture distribution, evaluated across the frame's width and
// cut to the frame.
void draw_fitted_curve(Page& page, const ColumnAnalysis& column, const Plot& plot) {
  std::vector<Point> points;
  points.reserve(curve_samples + 1);
  // Drawn in single precision: a page cannot show more.
  std::array<float, 4> estimates{};
  std::copy(column.mixture.begin(), column.mixture.end(), estimates.begin());
  for (int i = 0; i <= curve_samples; ++i) {
    const double u = plot.x.low + (plot.x.high - plot.x.low) * i / curve_samples;
    const float f = stats::GASPCDF(static_cast<float>(plot.x.value(u)), estimates.data());
    const double x = plot.frame.x0 + (plot.frame.x1 - plot.frame.x0) * i / curve_samples;
    points.push_back({x, plot.y_of(stats::STDINV(f))});
  }
  Device& device = page.device();
  device.set_colour(colours::curve);
  device.set_line_width(curve_width);
  clipped_polyline(device, points, plot.frame);
  device.set_pen(1);
  page.add_legend({LegendEntry::Kind::line, colours::curve, "fitted mixture distribution"});
}

// The fitted mixture in one line above the frame, where page 1 has its
// strip: its estimates, or why there are none.
void draw_mixture_words(Page& page, const ColumnAnalysis& column) {
  const Box& strip = page.layout().strip;
  Device& device = page.device();
  std::string words;
  if (column.mixture_valid()) {
    const auto& m = column.mixture;
    words = "Fitted mixture: background " + readable(m[3]) + ", measurement error " + readable(m[2]) +
            ", anomalous proportion " + readable(m[0]) + ", anomalous average " + readable(m[1]) + ".";
  } else {
    words = "No fitted mixture: " + invalid_mixture_reason(column.mixture_flag) + ".";
  }
  // Red where no curve says the page lacks one.
  device.set_colour(column.mixture_valid() ? black : colours::curve);
  device.text(strip.x0, strip.y0 + 0.1, label_height, 0, words);
  device.set_pen(1);
}

// What both distribution pages share: the frame, grid, thresholds and
// points, with the axes drawn over them by the caller's finish.
struct DistributionPage {
  bool log;
  Plotted plotted;
  Plot plot;
  std::vector<Tick> x_ticks, y_ticks;
  std::vector<std::int32_t> shown;
};

DistributionPage distribution_page(Page& page, const ColumnAnalysis& column, const PageContext& context) {
  DistributionPage p;
  p.log = uses_log_axis(column, context.log_axis);
  p.plotted = plotted_values(column, p.log);
  p.plot = distribution_plot(column, p.plotted, p.log);
  p.x_ticks = value_ticks(page.device(), p.plot);
  p.y_ticks = percent_ticks(p.plot);
  p.shown = shown_points(p.plotted);
  page.grid(p.plot, p.x_ticks, p.y_ticks, true);
  return p;
}

void finish_distribution_page(Page& page, const ColumnAnalysis& column, const PageContext& context,
                              const DistributionPage& p) {
  page.axes(p.plot, p.x_ticks, value_title(column, p.plot), p.y_ticks, true, "Cumulative probability (%)");
  add_axis_notes(page, column, p.plot, context);
  page.panel();
}

// A column the analysis could not take still gets its page, saying why.
bool drawn_as_not_analysed(Device& device, const ColumnAnalysis& column, const PageContext& context) {
  if (column.analysed && column.distinct.size() >= 2) return false;
  Page page(device, column, context, "Not analysed");
  device.text(page.layout().frame.x0, page.layout().frame.y1, subtitle_height, 0,
              "This column was not analysed: " + column.status + ".");
  return true;
}

}  // namespace

PageLayout page_layout() {
  return {{1.25, 1.3, 7.95, 6.55}, {1.25, 6.72, 7.95, 7.32}};
}

bool uses_log_axis(const ColumnAnalysis& column, bool asked) {
  const std::int32_t first = first_positive(column.distinct);
  const auto d = static_cast<std::int32_t>(column.distinct.size());
  if (d - first < 2) return false;
  if (asked) return true;
  // Of its own accord only when the axis leaves out no more than a tenth
  // of the values: a column mostly at or below zero is no log-scale column.
  const auto left_off = static_cast<double>(first_positive(column.sorted_values));
  if (left_off > 0.1 * static_cast<double>(column.sorted_values.size())) return false;
  return double{column.distinct.back()} > 1000.0 * double{column.distinct[first]};
}

std::vector<std::int32_t> points_shown(std::int32_t n, std::int32_t limit) {
  std::vector<std::int32_t> shown;
  if (n <= 0) return shown;
  if (n <= limit) {
    shown.resize(static_cast<std::size_t>(n));
    std::iota(shown.begin(), shown.end(), 0);
    return shown;
  }
  const std::int32_t tail = limit / 4;
  const std::int32_t middle = limit - 2 * tail;
  const std::int64_t span = n - 2 * std::int64_t{tail};
  shown.reserve(static_cast<std::size_t>(limit));
  for (std::int32_t i = 0; i < tail; ++i) shown.push_back(i);
  // The centre of each of `middle` equal parts of the middle run.
  for (std::int64_t j = 0; j < middle; ++j)
    shown.push_back(static_cast<std::int32_t>(tail + (2 * j + 1) * span / (2 * middle)));
  for (std::int32_t i = n - tail; i < n; ++i) shown.push_back(i);
  return shown;
}

void draw_empirical_page(Device& device, const ColumnAnalysis& column, const PageContext& context) {
  if (drawn_as_not_analysed(device, column, context)) return;
  Page page(device, column, context,
            "Empirical distribution on a normal-probability scale, with the steps' levels");
  const DistributionPage p = distribution_page(page, column, context);
  draw_thresholds(page, p.plot, threshold_lines(column, false));
  add_points(page, distribution_points(column, p.plot, p.shown), p.plotted.count(),
             "distinct value at its empirical distribution");
  draw_flagged_on_curve(page, column, p.plot, p.plotted, context.alpha);
  draw_step_strip(page, column, p.plot, context);
  finish_distribution_page(page, column, context, p);
}

void draw_estimated_page(Device& device, const ColumnAnalysis& column, const PageContext& context) {
  if (drawn_as_not_analysed(device, column, context)) return;
  Page page(device, column, context,
            "Empirical distribution with its 90% band, and the fitted mixture distribution");
  const DistributionPage p = distribution_page(page, column, context);
  draw_band(page, column, p.plot, p.shown);
  draw_thresholds(page, p.plot, threshold_lines(column, true));
  add_points(page, distribution_points(column, p.plot, p.shown), p.plotted.count(),
             "distinct value at its empirical distribution");
  if (column.mixture_valid()) draw_fitted_curve(page, column, p.plot);
  draw_mixture_words(page, column);
  finish_distribution_page(page, column, context, p);
}

void draw_transformation_page(Device& device, const ColumnAnalysis& column, const PageContext& context) {
  if (drawn_as_not_analysed(device, column, context)) return;
  Page page(device, column, context, "Normalizing transformation: the normal score of each distinct value");
  // Every distinct value but the largest, on a linear value axis.
  const Plotted plotted = plotted_values(column, false);
  Plot plot;
  plot.frame = page_layout().frame;
  plot.x = padded_scale(column.distinct.front(), column.distinct[plotted.end - 1], false);
  const ValueScale scores =
      padded_scale(stats::STDINV(column.edf.front()), stats::STDINV(column.edf[plotted.end - 1]), false);
  plot.y_low = scores.low;
  plot.y_high = scores.high;
  const std::vector<Tick> x_ticks = value_ticks(device, plot);
  const std::vector<Tick> y_ticks =
      linear_ticks(plot.y_low, plot.y_high, plot.frame.y1 - plot.frame.y0,
                   [](const Tick&) { return label_height; }, label_space);
  page.grid(plot, x_ticks, y_ticks, false);
  add_points(page, distribution_points(column, plot, shown_points(plotted)), plotted.count(),
             "distinct value at the normal score of its empirical distribution");
  page.axes(plot, x_ticks, name_with_unit(column), y_ticks, false, "Normal score");
  page.panel();
}

void draw_column_pages(Device& device, const ColumnAnalysis& column, const PageContext& context) {
  draw_empirical_page(device, column, context);
  draw_estimated_page(device, column, context);
  draw_transformation_page(device, column, context);
}

}  // namespace geoscreen
