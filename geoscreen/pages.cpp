// The screening pages. Each page is built the same way: the header and
// footer, a frame with its scales, the grid, what the page shows, the axes
// over it, then the legend and the notes in the panel right of the frame.
// Everything is in page inches, y up, and is cut to the frame before it
// reaches the device.
#include "geoscreen/pages.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>

#include "geoscreen/axes.h"
#include "geoscreen/page_style.h"
#include "geoscreen/presentation.h"
#include "plotting/pages.h"
#include "stats/normal.h"
#include "stats/stats.h"

namespace geoscreen {

namespace {

using plotting::Box;
using plotting::Colour;
using plotting::Device;
using plotting::Point;

using namespace page_style;

constexpr double line_spacing = 1.6;  // of the panel's lines, in text heights

constexpr double frame_width = 0.012;
constexpr double curve_width = 0.025;
constexpr double threshold_width = 0.012;
constexpr double decision_width = 0.04;  // the threshold that decides
constexpr double point_size = 0.075;
constexpr double flag_size = 0.13;
constexpr Colour black = 0x000000;

// Symbol codes of the devices.
constexpr int circle = 1;
constexpr int plus = 3;

// The panel of the legend and the notes, right of the frame.
constexpr double panel_x0 = 8.2;
constexpr double panel_x1 = 10.7;

// Fitted-curve evaluations across the frame's width.
constexpr int curve_samples = 600;
// Corners along each edge of the band at most: a smooth outline needs no
// more, and a large column's page stays light.
constexpr std::int32_t max_band_corners = 500;
// Distinct values beyond which a point covered by the one before is left out.
constexpr std::int32_t thinned_from = 1000;
// Flagged repeats circled on the curve at most.
constexpr std::size_t max_circled = 60;
// Widths of the strip's bars: a flagged step's and another's.
constexpr double flagged_bar = 0.02;
constexpr double faint_bar = 0.008;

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

// The distinct values a page plots: [first, end) of the column's distinct
// values; on a log axis the positive ones only.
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
  return {log ? first_positive(column.distinct) : 0, d};
}

// A distinct value's own step level: the step into it from the value below.
double step_level(const ColumnAnalysis& column, std::int32_t k) {
  return k == 0 ? column.first_step_significance : column.significance[k - 1];
}

std::string count_of(std::int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// ---------------------------------------------------------------- the page

// Where an entry stands in the legend: the data first, then the fit and
// the band, the flags, the deciding threshold, the others, and the words
// without a key last, whatever order they are drawn in.
enum class LegendRank { points, curve, band, flags, decision, threshold, words };

struct LegendEntry {
  enum class Kind { plus, circle, line, fill, none } kind;
  Colour colour;
  std::string text;
  LegendRank rank;
  double width = threshold_width;  // of a line's key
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
      const double y = plot.y_of(y_probability ? stats::normal_quantile(t.value) : t.value);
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
      const double y = plot.y_of(y_probability ? stats::normal_quantile(t.value) : t.value);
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
                     [](const LegendEntry& a, const LegendEntry& b) { return a.rank < b.rank; });
    double y = layout_.strip.y0 - note_height;
    for (const LegendEntry& entry : legend_) {
      const double mid = y + note_height / 2, key = panel_x0 + 0.12;
      device_.set_colour(entry.colour);
      switch (entry.kind) {
        case LegendEntry::Kind::plus:
          device_.set_line_width(0.01);
          device_.symbol(key, mid, point_size * 1.3, plus);
          break;
        case LegendEntry::Kind::circle:
          device_.set_line_width(0.011);
          device_.symbol(key, mid, flag_size, circle);
          break;
        case LegendEntry::Kind::line:
          device_.set_line_width(entry.width);
          line(device_, key - 0.12, mid, key + 0.12, mid);
          break;
        case LegendEntry::Kind::fill:
          device_.fill_polygon({{key - 0.12, mid - 0.06}, {key + 0.12, mid - 0.06}, {key + 0.12, mid + 0.06},
                                {key - 0.12, mid + 0.06}});
          break;
        case LegendEntry::Kind::none: break;
      }
      device_.set_pen(1);
      const double indent = entry.kind == LegendEntry::Kind::none ? 0 : 0.35;
      for (const std::string& text : wrapped(device_, entry.text, note_height, panel_x1 - panel_x0 - indent)) {
        device_.text(panel_x0 + indent, y, note_height, 0, text);
        y -= note_height * line_spacing;
      }
      y -= note_height * 0.5;
    }
    y -= note_height;
    device_.set_colour(grey_text);
    for (const std::string& note : notes_) {
      for (const std::string& text : wrapped(device_, note, note_height, panel_x1 - panel_x0)) {
        device_.text(panel_x0, y, note_height, 0, text);
        y -= note_height * line_spacing;
      }
      y -= note_height * 0.5;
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

// Every method of thresholds.csv that gives the column a threshold.
struct ThresholdLine {
  Threshold method;
  double value;
  bool decides;
};

std::vector<ThresholdLine> threshold_lines(const ColumnAnalysis& column) {
  std::vector<ThresholdLine> lines;
  for (const Threshold t : all_thresholds)
    if (const double v = column.threshold(t); !std::isnan(v)) lines.push_back({t, v, t == column.threshold_method});
  return lines;
}

// The normal score of a plotting position.
double score(double position) { return stats::normal_quantile(position); }

// The frame of a distribution page: the value axis over the column's
// range, the probability axis reaching below both tails of the points.
Plot distribution_plot(const ColumnAnalysis& column, const Plotted& plotted, const std::vector<double>& positions,
                       bool log) {
  Plot plot;
  plot.frame = page_layout().frame;
  double low = column.distinct[plotted.first], high = column.distinct.back();
  // A threshold a little beyond the values widens the axis to show it;
  // one far beyond is named in the legend as off the axis.
  const ValueScale values = padded_scale(low, high, log);
  const double reach = (values.high - values.low) * 0.25;
  for (const ThresholdLine& t : threshold_lines(column)) {
    if (log && !(t.value > 0)) continue;
    const double u = values.unit(t.value);
    if (u > values.high && u <= values.high + reach) high = std::max(high, t.value);
    if (u < values.low && u >= values.low - reach) low = std::min(low, t.value);
  }
  plot.x = padded_scale(low, high, log);
  // Half the smaller tail's position, rounded down: room for the symbols
  // of the smallest and the largest value inside the frame.
  const double tail = std::min(positions[plotted.first], 1 - positions[plotted.end - 1]) / 2;
  const double p_low = plotting::bottom_probability(static_cast<float>(tail));
  plot.y_low = score(p_low);
  plot.y_high = score(1 - p_low);
  return plot;
}

std::vector<Tick> percent_ticks(const Plot& plot) {
  return probability_ticks(plot.y_low, plot.y_high, plot.frame.y1 - plot.frame.y0, label_height, label_space);
}

// The points a page draws: every plotted distinct value at the normal
// score of its plotting position; of more than thinned_from, not one whose
// symbol would land within min_point_spacing of the last one drawn (it is
// covered by it), but the largest values, which the labels point at, always.
struct Points {
  std::vector<std::int32_t> index;  // into distinct, ascending
  std::vector<Point> centres;
};

Points drawn_points(const ColumnAnalysis& column, const Plot& plot, const Plotted& plotted,
                    const std::vector<double>& positions) {
  Points points;
  const std::int32_t always_from = plotted.end - 2 * static_cast<std::int32_t>(labelled_anomalies);
  for (std::int32_t k = plotted.first; k < plotted.end; ++k) {
    const Point c{plot.x_of(column.distinct[k]), plot.y_of(score(positions[k]))};
    if (plotted.count() > thinned_from && !points.centres.empty() && k < always_from) {
      const Point& last = points.centres.back();
      if (std::fabs(c.x - last.x) < min_point_spacing && std::fabs(c.y - last.y) < min_point_spacing) continue;
    }
    points.index.push_back(k);
    points.centres.push_back(c);
  }
  return points;
}

std::string points_note(std::int32_t plotted, std::size_t drawn) {
  std::string note = "Points: the i-th of n ordered values at (i - 0.5)/n, the largest too.";
  if (drawn < static_cast<std::size_t>(plotted))
    note += " " + std::to_string(drawn) + " of the " + std::to_string(plotted) +
            " distinct values are drawn; each other lies within " + readable(min_point_spacing) +
            " in of a drawn one.";
  else
    note += " Each distinct value (" + std::to_string(plotted) + ") is drawn.";
  return note;
}

void add_points(Page& page, const Points& points, std::int32_t plotted, std::string legend) {
  Device& device = page.device();
  device.set_colour(colours::points);
  device.set_line_width(0.01);
  device.symbols(points.centres, point_size, plus);
  device.set_pen(1);
  page.add_legend({LegendEntry::Kind::plus, colours::points, std::move(legend), LegendRank::points});
  page.add_note(points_note(plotted, points.centres.size()));
}

// Which value axis, why, and what a log axis leaves out, said on the page.
void add_axis_notes(Page& page, const ColumnAnalysis& column, const ValueAxis& axis) {
  std::string note = axis.why;
  note[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(note[0])));
  page.add_note(note + ".");
  if (!axis.log) return;
  const auto left_off = static_cast<std::int64_t>(first_positive(column.sorted_values));
  if (left_off > 0)
    page.add_note(count_of(left_off, "value", "values") + " not above 0 " + (left_off == 1 ? "is" : "are") +
                  " left off the log axis.");
}

// Texts packed side by side on one line within [low, high], each as near
// its wish (the x of its centre) as the others let it: pushed right past
// the one before, then back left from the end. False when they do not fit.
bool pack_row(std::vector<double>& centres, const std::vector<double>& widths, double low, double high,
              double gap) {
  const std::size_t n = centres.size();
  for (std::size_t i = 0; i < n; ++i) {
    double left = centres[i] - widths[i] / 2;
    left = std::max(left, low);
    if (i > 0) left = std::max(left, centres[i - 1] + widths[i - 1] / 2 + gap);
    centres[i] = left + widths[i] / 2;
  }
  for (std::size_t i = n; i-- > 0;) {
    double right = centres[i] + widths[i] / 2;
    right = std::min(right, high);
    if (i + 1 < n) right = std::min(right, centres[i + 1] - widths[i + 1] / 2 - gap);
    centres[i] = right - widths[i] / 2;
  }
  return n == 0 || centres[0] - widths[0] / 2 >= low - 1e-9;
}

// Each threshold a vertical line across the frame, the deciding one bold;
// the labels in the strip just above the frame, in as few rows as keep
// them apart, each joined to its line by a leader.
void draw_thresholds(Page& page, const ColumnAnalysis& column, const Plot& plot) {
  Device& device = page.device();
  std::vector<ThresholdLine> lines = threshold_lines(column);
  std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.value < b.value; });
  struct Label {
    double line_x;
    std::string text;
    Colour colour;
  };
  std::vector<Label> labels;
  for (const ThresholdLine& t : lines) {
    const bool shown = plot.x.holds(t.value);
    const Colour colour = colours::threshold_colour(t.method);
    const auto above = column.samples_above[static_cast<std::size_t>(t.method)];
    std::string legend = std::string(threshold_label(t.method)) + " = " + readable(t.value);
    legend += t.decides ? ": the decision, " + count_of(above, "anomaly", "anomalies")
                        : " (" + std::to_string(above) + " above)";
    if (!shown) legend += ", off the axis";
    page.add_legend({LegendEntry::Kind::line, colour, legend, t.decides ? LegendRank::decision : LegendRank::threshold,
                     t.decides ? decision_width : threshold_width});
    if (!shown) continue;
    const double x = plot.x_of(t.value);
    device.set_colour(colour);
    device.set_line_width(t.decides ? decision_width : threshold_width);
    line(device, x, plot.frame.y0, x, plot.frame.y1);
    std::string text = std::string(threshold_name(t.method)) + " " + readable(t.value);
    if (t.decides) text += " (decides)";
    labels.push_back({x, std::move(text), colour});
  }
  const Box& strip = page.layout().labels;
  const double row_height = (strip.y1 - strip.y0) / 3;
  for (std::size_t rows = 1; rows <= 3 && !labels.empty(); ++rows) {
    std::vector<std::vector<double>> centres(rows), widths(rows);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      centres[i % rows].push_back(labels[i].line_x);
      widths[i % rows].push_back(device.text_width(labels[i].text, note_height));
    }
    bool fit = true;
    for (std::size_t r = 0; r < rows; ++r)
      fit = fit && pack_row(centres[r], widths[r], plot.frame.x0 - 0.4, plot.frame.x1 + 0.2, 0.12);
    if (!fit && rows < 3) continue;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const std::size_t r = i % rows;
      const double centre = centres[r][i / rows], width = widths[r][i / rows];
      const double base = strip.y0 + 0.04 + static_cast<double>(r) * row_height;
      device.set_colour(labels[i].colour);
      device.set_line_width(0.008);
      line(device, labels[i].line_x, plot.frame.y1, centre, base - 0.025);
      device.text(centre - width / 2, base, note_height, 0, labels[i].text);
    }
    break;
  }
  device.set_pen(1);
}

// The strip above the frame: each step's level at its value, the flagged
// repeats' bars strong with their values above, the others faint; with
// more than max_strip_steps steps only the flagged ones, the others
// counted. And the level from which a repeat is flagged.
void draw_step_strip(Page& page, const ColumnAnalysis& column, const Plot& plot, const PageContext& context) {
  Device& device = page.device();
  const Box& strip = page.layout().strip;
  const double height = strip.y1 - strip.y0;
  const auto level_y = [&](double level) { return strip.y0 + std::clamp(level, 0.0, 1.0) * height; };

  const auto d = static_cast<std::int32_t>(column.distinct.size());
  std::vector<bool> flagged(column.distinct.size(), false);
  for (const Repeat& r : column.flagged_repeats) flagged[static_cast<std::size_t>(r.distinct_index)] = true;
  const bool all_steps = column.distinct.size() <= max_strip_steps;
  if (all_steps) {
    device.set_colour(colours::steps);
    device.set_line_width(faint_bar);
    for (std::int32_t k = 0; k < d; ++k) {
      if (flagged[static_cast<std::size_t>(k)] || !plot.x.holds(column.distinct[k]) || !(step_level(column, k) > 0))
        continue;
      const double x = plot.x_of(column.distinct[k]);
      line(device, x, strip.y0, x, level_y(step_level(column, k)));
    }
  }
  // The flagged ones, most significant first so that their values' labels
  // win a place above the strip.
  std::vector<const Repeat*> shown;
  for (const Repeat& r : column.flagged_repeats)
    if (plot.x.holds(r.value)) shown.push_back(&r);
  std::stable_sort(shown.begin(), shown.end(),
                   [](const Repeat* a, const Repeat* b) { return a->significance > b->significance; });
  device.set_colour(colours::flagged);
  device.set_line_width(flagged_bar);
  std::vector<std::pair<double, double>> taken;
  for (const Repeat* r : shown) {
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
  if (!all_steps) {
    const auto others = static_cast<std::int64_t>(column.distinct.size() - column.flagged_repeats.size());
    if (column.flagged_repeats.empty())
      page.add_note("Step levels: of " + std::to_string(column.distinct.size()) +
                    " steps only flagged repeats' would be drawn; none is flagged.");
    else
      page.add_note("Step levels: of " + std::to_string(column.distinct.size()) +
                    " steps only the flagged are drawn (" + count_of(others, "other", "others") + " not).");
  }
}

// The most significant flagged repeats circled where they lie on the
// curve (ties: the larger count); a column where nearly every value
// repeats would otherwise bury its curve in rings.
std::vector<Point> draw_flagged_on_curve(Page& page, const ColumnAnalysis& column, const Plot& plot,
                                         const Plotted& plotted, const std::vector<double>& positions,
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
    centres.push_back({plot.x_of(r.value), plot.y_of(score(positions[r.distinct_index]))});
  }
  if (all == 0) {
    page.add_note("No flagged repeat (step level " + readable(1 - alpha) +
                  " or more and a count well above its neighbours').");
    return centres;
  }
  Device& device = page.device();
  device.set_colour(colours::flagged);
  device.set_line_width(0.011);
  device.symbols(centres, flag_size, circle);
  device.set_pen(1);
  std::string text = "flagged repeat: step level at least " + readable(1 - alpha) + " and a count well above "
                     "its neighbours' (" + std::to_string(all);
  if (circled < on_curve.size()) text += "; the " + std::to_string(circled) + " most significant circled";
  page.add_legend({LegendEntry::Kind::circle, colours::flagged, text + "); levels in the strip above",
                   LegendRank::flags});
  return centres;
}

// A leader line from a point to its label's near side, stopping short of it.
std::array<Point, 2> leader_to(const Point& p, const Box& label) {
  const bool left = label.x1 <= p.x;
  return {{p, {left ? label.x1 + 0.02 : label.x0 - 0.02, std::clamp(p.y, label.y0, label.y1)}}};
}

// The sample ids of the largest anomalies beside their points, each where
// it meets no other label, no point, no ring and not the frame: beside
// the point if it can, else moved up or down (and out) with a leader line.
void label_largest_anomalies(Page& page, const ColumnAnalysis& column, const Plot& plot,
                             const std::vector<double>& positions, const PageContext& context,
                             const std::vector<Point>& points, const std::vector<Point>& rings) {
  const auto id_of = [&](std::int32_t row) {
    return context.sample_id ? context.sample_id(row) : "row " + std::to_string(row + 1);
  };
  // Samples of equal value share a point and a label.
  struct Label {
    double value;
    std::string text;
  };
  std::vector<Label> labels;
  const std::size_t count = std::min(column.anomalies.size(), labelled_anomalies);
  for (std::size_t i = 0; i < count; ++i) {
    const Anomaly& a = column.anomalies[i];
    if (!labels.empty() && labels.back().value == a.value)
      labels.back().text += ", " + id_of(a.row);
    else
      labels.push_back({a.value, id_of(a.row)});
  }
  if (labels.empty()) return;
  Device& device = page.device();
  const Box inner{plot.frame.x0 + 0.04, plot.frame.y0 + 0.04, plot.frame.x1 - 0.04, plot.frame.y1 - 0.04};
  std::vector<Box> taken;
  std::vector<std::array<Point, 2>> leaders;
  const auto crosses = [](const std::array<Point, 2>& segment, const Box& box) {
    return plotting::clip_to_box(segment[0].x, segment[0].y, segment[1].x, segment[1].y, box).has_value();
  };
  const auto meets = [](const Box& a, const Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
  };
  const auto free = [&](const Box& box) {
    if (box.x0 < inner.x0 || box.x1 > inner.x1 || box.y0 < inner.y0 || box.y1 > inner.y1) return false;
    for (const Box& t : taken)
      if (meets(box, {t.x0 - 0.03, t.y0 - 0.03, t.x1 + 0.03, t.y1 + 0.03})) return false;
    for (const auto& segment : leaders)
      if (crosses(segment, box)) return false;
    const auto near = [&](const std::vector<Point>& centres, double half) {
      return std::any_of(centres.begin(), centres.end(), [&](const Point& p) {
        return meets(box, {p.x - half, p.y - half, p.x + half, p.y + half});
      });
    };
    return !near(points, point_size / 2) && !near(rings, flag_size / 2);
  };
  std::size_t unplaced = 0;
  for (const Label& label : labels) {
    const auto k = static_cast<std::int32_t>(std::lower_bound(column.distinct.begin(), column.distinct.end(),
                                                              label.value) - column.distinct.begin());
    if (!plot.x.holds(label.value) || k >= static_cast<std::int32_t>(column.distinct.size())) {
      ++unplaced;
      continue;
    }
    const Point p{plot.x_of(label.value), plot.y_of(score(positions[k]))};
    const double width = device.text_width(label.text, note_height);
    // Of the free places, the one nearest its point: beside it on the
    // right or the left, else moved out and up or down.
    std::optional<Box> placed;
    double best = 1e9;
    for (int step = 0; step <= 30; ++step) {
      const double dy = (step % 2 == 1 ? 1 : -1) * 0.1 * ((step + 1) / 2);
      for (const double dx : {0.07, 0.2, 0.4, 0.7, 1.0, 1.5, 2.0}) {
        for (const bool left : {false, true}) {
          const double cost = std::fabs(dy) * 2 + dx + (left ? 0.05 : 0);
          if (cost >= best) continue;
          const double x0 = left ? p.x - dx - width : p.x + dx;
          const Box box{x0, p.y + dy - note_height / 2, x0 + width, p.y + dy + note_height / 2};
          if (!free(box)) continue;
          const std::array<Point, 2> leader = leader_to(p, box);
          if (cost > 0.12 && std::any_of(taken.begin(), taken.end(), [&](const Box& t) { return crosses(leader, t); }))
            continue;
          placed = box;
          best = cost;
        }
      }
    }
    const bool leader = placed && best > 0.12;
    if (!placed) {
      ++unplaced;
      continue;
    }
    taken.push_back(*placed);
    device.set_colour(colours::labels);
    if (leader) {
      const std::array<Point, 2> segment = leader_to(p, *placed);
      leaders.push_back(segment);
      device.set_line_width(0.006);
      line(device, segment[0].x, segment[0].y, segment[1].x, segment[1].y);
    }
    device.text(placed->x0, placed->y0, note_height, 0, label.text);
  }
  device.set_pen(1);
  std::string words = count == 1 ? "Sample id of the largest anomaly beside its point"
                                  : "Sample ids of the " + std::to_string(count) + " largest anomalies beside their points";
  if (unplaced > 0) words += " (" + std::to_string(unplaced) + " without room for a label)";
  page.add_legend({LegendEntry::Kind::none, colours::labels, words + ".", LegendRank::words});
}

// The 90% band about the empirical distribution as a shaded area through
// the drawn points, kept to the frame's height.
void draw_band(Page& page, const ColumnAnalysis& column, const Plot& plot, const Points& drawn,
               const std::vector<double>& positions) {
  if (column.counts.n < plotting::min_band_obs) {
    page.add_note("No band: it is drawn from " + std::to_string(plotting::min_band_obs) + " values on.");
    return;
  }
  const float w = plotting::band_half_width(column.counts.n);
  std::vector<Point> lower, upper;
  for (const std::int32_t j : points_shown(static_cast<std::int32_t>(drawn.index.size()), max_band_corners)) {
    const std::int32_t k = drawn.index[static_cast<std::size_t>(j)];
    const plotting::BandScores band = plotting::band_scores(static_cast<float>(positions[k]), w);
    const double x = plot.x_of(column.distinct[k]);
    lower.push_back({x, plot.y_of(std::clamp(double{band.low}, plot.y_low, plot.y_high))});
    upper.push_back({x, plot.y_of(std::clamp(double{band.high}, plot.y_low, plot.y_high))});
  }
  std::vector<Point> corners = lower;
  corners.insert(corners.end(), upper.rbegin(), upper.rend());
  page.device().set_colour(colours::band);
  page.device().fill_polygon(corners);
  page.device().set_pen(1);
  page.add_legend({LegendEntry::Kind::fill, colours::band, "90% band about the empirical distribution",
                   LegendRank::band});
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
  page.add_legend({LegendEntry::Kind::line, colours::curve, "fitted mixture distribution", LegendRank::curve,
                   curve_width});
}

// The fitted mixture in one line above the frame, where page 1 has its
// strip: its estimates, or why there are none; and where the mixture is
// explained.
void draw_mixture_words(Page& page, const ColumnAnalysis& column) {
  const Box& strip = page.layout().strip;
  Device& device = page.device();
  std::vector<std::string> lines;
  if (column.mixture_valid()) {
    const auto& m = column.mixture;
    lines.push_back("Fitted mixture: background " + readable(m[3]) + ", measurement error " + readable(m[2]) +
                    ", anomalous proportion " + readable(m[0]) + ", anomalous average " + readable(m[1]) + ".");
  } else {
    lines = wrapped(device, "No fitted mixture: " + invalid_mixture_reason(column.mixture_flag) + ".",
                    label_height, strip.x1 - strip.x0);
  }
  // Red where no curve says the page lacks one.
  device.set_colour(column.mixture_valid() ? black : colours::curve);
  double y = strip.y1 - label_height;
  for (const std::string& text : lines) {
    device.text(strip.x0, y, label_height, 0, text);
    y -= label_height * line_spacing;
  }
  device.set_pen(1);
  page.add_legend({LegendEntry::Kind::none, grey_text,
                   "The mixture and its contamination index: see the report's glossary, and the manual's THE PAGES.",
                   LegendRank::words});
}

// What both distribution pages share: the frame, grid, points and their
// positions, with the axes drawn over them by the caller's finish.
struct DistributionPage {
  ValueAxis axis;
  Plotted plotted;
  std::vector<double> positions;
  Plot plot;
  std::vector<Tick> x_ticks, y_ticks;
  Points points;
};

DistributionPage distribution_page(Page& page, const ColumnAnalysis& column, const PageContext& context) {
  DistributionPage p;
  p.axis = value_axis(column, context);
  p.plotted = plotted_values(column, p.axis.log);
  p.positions = plotting_positions(column);
  p.plot = distribution_plot(column, p.plotted, p.positions, p.axis.log);
  p.x_ticks = value_ticks(page.device(), p.plot);
  p.y_ticks = percent_ticks(p.plot);
  p.points = drawn_points(column, p.plot, p.plotted, p.positions);
  page.grid(p.plot, p.x_ticks, p.y_ticks, true);
  return p;
}

void finish_distribution_page(Page& page, const ColumnAnalysis& column, const DistributionPage& p) {
  page.axes(p.plot, p.x_ticks, value_title(column, p.plot), p.y_ticks, true, "Cumulative probability (%)");
  add_axis_notes(page, column, p.axis);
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

namespace colours {
plotting::Colour threshold_colour(Threshold threshold) {
  switch (threshold) {
    case Threshold::tukey_log: return tukey_log;
    case Threshold::tukey: return tukey;
    case Threshold::median_2mad_log: return median_2mad_log;
    case Threshold::median_2mad: return median_2mad;
    case Threshold::mean_2sd: return mean_2sd;
    case Threshold::p98: return p98;
    case Threshold::mixture: return background;
    case Threshold::any: break;
  }
  return black;
}
}  // namespace colours

PageLayout page_layout() {
  return {{1.25, 1.3, 7.95, 6.0}, {1.25, 6.03, 7.95, 6.5}, {1.25, 6.72, 7.95, 7.27}};
}

ValueAxis value_axis(const ColumnAnalysis& column, const PageContext& context) {
  if (context.linear_axis) return {false, "linear value axis, as asked (--linear-axis)"};
  const std::int32_t first = first_positive(column.distinct);
  const auto d = static_cast<std::int32_t>(column.distinct.size());
  if (context.log_axis) {
    if (d - first >= 2) return {true, "logarithmic value axis, as asked (--log-axis)"};
    return {false, "linear value axis: fewer than 2 distinct values above 0 for --log-axis"};
  }
  if (d == 0 || first > 0) return {false, "linear value axis: a value at or below 0"};
  const double ratio = column.distinct.back() / column.distinct.front();
  if (ratio >= 20) return {true, "logarithmic value axis: largest / smallest = " + readable(ratio)};
  // Cut, not rounded, so that a ratio just below 20 never reads as 20.
  const double shown = std::floor(ratio * 100) / 100;
  return {false, "linear value axis: largest / smallest = " + readable(shown) + ", below 20"};
}

std::vector<double> plotting_positions(const ColumnAnalysis& column) {
  std::vector<double> positions(column.distinct.size());
  std::int64_t total = 0;
  for (const std::int32_t c : column.distinct_counts) total += c;
  std::int64_t below_and_at = 0;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    below_and_at += column.distinct_counts[k];
    positions[k] = (static_cast<double>(below_and_at) - 0.5) / static_cast<double>(total);
  }
  return positions;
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
  draw_thresholds(page, column, p.plot);
  add_points(page, p.points, p.plotted.count(), "distinct value at its plotting position");
  const std::vector<Point> rings = draw_flagged_on_curve(page, column, p.plot, p.plotted, p.positions, context.alpha);
  label_largest_anomalies(page, column, p.plot, p.positions, context, p.points.centres, rings);
  draw_step_strip(page, column, p.plot, context);
  finish_distribution_page(page, column, p);
}

void draw_estimated_page(Device& device, const ColumnAnalysis& column, const PageContext& context) {
  if (drawn_as_not_analysed(device, column, context)) return;
  Page page(device, column, context,
            "Empirical distribution with its 90% band, and the fitted mixture distribution");
  const DistributionPage p = distribution_page(page, column, context);
  draw_band(page, column, p.plot, p.points, p.positions);
  draw_thresholds(page, column, p.plot);
  add_points(page, p.points, p.plotted.count(), "distinct value at its plotting position");
  if (column.mixture_valid()) draw_fitted_curve(page, column, p.plot);
  draw_mixture_words(page, column);
  finish_distribution_page(page, column, p);
}

void draw_transformation_page(Device& device, const ColumnAnalysis& column, const PageContext& context) {
  if (drawn_as_not_analysed(device, column, context)) return;
  Page page(device, column, context, "Normalizing transformation: the normal score of each distinct value");
  const ValueAxis axis = value_axis(column, context);
  const Plotted plotted = plotted_values(column, axis.log);
  const std::vector<double> positions = plotting_positions(column);
  Plot plot;
  plot.frame = page_layout().frame;
  plot.x = padded_scale(column.distinct[plotted.first], column.distinct.back(), axis.log);
  const ValueScale scores = padded_scale(score(positions[plotted.first]), score(positions.back()), false);
  plot.y_low = scores.low;
  plot.y_high = scores.high;
  const std::vector<Tick> x_ticks = value_ticks(device, plot);
  const std::vector<Tick> y_ticks =
      linear_ticks(plot.y_low, plot.y_high, plot.frame.y1 - plot.frame.y0,
                   [](const Tick&) { return label_height; }, label_space);
  page.grid(plot, x_ticks, y_ticks, false);
  add_points(page, drawn_points(column, plot, plotted, positions), plotted.count(),
             "distinct value at the normal score of its plotting position");
  page.axes(plot, x_ticks, value_title(column, plot), y_ticks, false, "Normal score");
  add_axis_notes(page, column, axis);
  page.panel();
}

void draw_column_pages(Device& device, const ColumnAnalysis& column, const PageContext& context) {
  draw_empirical_page(device, column, context);
  draw_estimated_page(device, column, context);
  draw_transformation_page(device, column, context);
}

}  // namespace geoscreen
