// The map page. Built as the other pages are: the header and footer, a
// frame with its scales and grid, the samples by class over it, the
// labels, the scale bar, then the legend and the notes in the panel right
// of the frame. Everything is in page inches, y up.
#include "geoscreen/map_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <string>
#include <string_view>

#include "geoscreen/axes.h"
#include "geoscreen/page_style.h"
#include "geoscreen/presentation.h"

namespace geoscreen {

namespace {

using plotting::Box;
using plotting::Colour;
using plotting::Device;
using plotting::Point;

using namespace page_style;

constexpr double panel_x0 = 8.25;
constexpr double panel_x1 = 10.5;
constexpr Colour grid_colour = 0xE3E3E3;

// Where the map may lie; its frame takes the data's proportions inside.
constexpr Box map_area{1.25, 1.3, 7.95, 7.35};

// Symbol codes of the devices.
constexpr int square = 0;
constexpr int circle = 1;
constexpr int triangle = 2;
constexpr int cross = 4;

// Metres in a degree of latitude, on the sphere of the mean earth radius.
constexpr double metres_per_degree = 6371008.8 * 3.14159265358979323846 / 180;

void put_text(Device& device, double x, double y, double height, std::string_view text, double align = 0) {
  device.text(x - align * device.text_width(text, height), y, height, 0, text);
}


void outline(Device& device, const Box& box) {
  device.move_to(box.x0, box.y0);
  device.line_to(box.x1, box.y0);
  device.line_to(box.x1, box.y1);
  device.line_to(box.x0, box.y1);
  device.line_to(box.x0, box.y0);
}

// ---------------------------------------------------------------- the frame

// Page inches from coordinates: one scale for both axes, x first shrunk
// by `x_factor` (cos(mean latitude) for degrees, else 1).
struct MapScale {
  Box frame;
  double x_low = 0, y_low = 0;  // coordinates at the lower left corner
  double x_high = 1, y_high = 1;
  double x_factor = 1;
  double inches_per_unit = 1;  // along y, and along x after the factor
  double x_of(double x) const { return frame.x0 + (x - x_low) * x_factor * inches_per_unit; }
  double y_of(double y) const { return frame.y0 + (y - y_low) * inches_per_unit; }
};

// The span of the values, widened by a little on both sides (and made
// some width when every value is the same).
std::pair<double, double> padded(double low, double high) {
  const double span = high - low;
  const double pad = span > 0 ? span * 0.04 : std::max(std::fabs(low) * 1e-3, 1e-3);
  return {low - pad, high + pad};
}

MapScale map_scale(const MapPoints& points) {
  const auto [x_min, x_max] = std::minmax_element(points.x.begin(), points.x.end());
  const auto [y_min, y_max] = std::minmax_element(points.y.begin(), points.y.end());
  MapScale s;
  if (points.crs.geographic) {
    const double mean_latitude = std::accumulate(points.y.begin(), points.y.end(), 0.0) / double(points.size());
    s.x_factor = std::max(std::cos(mean_latitude * 3.14159265358979323846 / 180), 1e-3);
  }
  std::tie(s.x_low, s.x_high) = padded(*x_min, *x_max);
  std::tie(s.y_low, s.y_high) = padded(*y_min, *y_max);
  const double width = (s.x_high - s.x_low) * s.x_factor, height = s.y_high - s.y_low;
  const double area_width = map_area.x1 - map_area.x0, area_height = map_area.y1 - map_area.y0;
  s.inches_per_unit = std::min(area_width / width, area_height / height);
  // The widened span fills the frame along its tighter axis and is centred
  // along the other.
  const double w = width * s.inches_per_unit, h = height * s.inches_per_unit;
  const double x0 = map_area.x0 + (area_width - w) / 2, y0 = map_area.y1 - h;
  s.frame = {x0, y0, x0 + w, y0 + h};
  return s;
}

std::vector<Tick> axis_ticks(const Device& device, double low, double high, double length, bool horizontal) {
  const LabelMeasure measure = [&device, horizontal](const Tick& t) {
    return horizontal ? device.text_width(t.label, label_height) : label_height;
  };
  return linear_ticks(low, high, length, measure, label_space);
}

void draw_grid_and_axes(Device& device, const MapScale& s, const MapPoints& points) {
  const std::vector<Tick> x_ticks = axis_ticks(device, s.x_low, s.x_high, s.frame.x1 - s.frame.x0, true);
  const std::vector<Tick> y_ticks = axis_ticks(device, s.y_low, s.y_high, s.frame.y1 - s.frame.y0, false);
  device.set_colour(grid_colour);
  device.set_line_width(0.008);
  for (const Tick& t : x_ticks) line(device, s.x_of(t.value), s.frame.y0, s.x_of(t.value), s.frame.y1);
  for (const Tick& t : y_ticks) line(device, s.frame.x0, s.y_of(t.value), s.frame.x1, s.y_of(t.value));
  device.set_pen(1);
  device.set_line_width(0.012);
  outline(device, s.frame);
  const double label_y = s.frame.y0 - tick_length - label_gap - label_height;
  for (const Tick& t : x_ticks) {
    const double x = s.x_of(t.value);
    line(device, x, s.frame.y0, x, s.frame.y0 - tick_length);
    put_text(device, x, label_y, label_height, t.label, 0.5);
  }
  double widest = 0;
  for (const Tick& t : y_ticks) {
    const double y = s.y_of(t.value);
    line(device, s.frame.x0, y, s.frame.x0 - tick_length, y);
    put_text(device, s.frame.x0 - tick_length - label_gap, y - label_height / 2, label_height, t.label, 1);
    widest = std::max(widest, device.text_width(t.label, label_height));
  }
  put_text(device, (s.frame.x0 + s.frame.x1) / 2, label_y - 0.28, subtitle_height, points.x_name, 0.5);
  const double title_x = s.frame.x0 - tick_length - label_gap - widest - 0.12;
  const double mid = (s.frame.y0 + s.frame.y1) / 2;
  device.text(title_x, mid - device.text_width(points.y_name, subtitle_height) / 2, subtitle_height, 90,
              points.y_name);
}

// A bar of a round length, about a fifth of the frame's width, in metres
// or kilometres when the system says metres.
void draw_scale_bar(Device& device, const MapScale& s, const MapCrs& crs) {
  const double metres_per_unit = crs.geographic ? metres_per_degree : crs.metres_per_unit;
  const bool metres = crs.geographic || crs.unit == "m";
  const double inches_per_metre = s.inches_per_unit / metres_per_unit;
  const double wanted = (s.frame.x1 - s.frame.x0) / 5 / inches_per_metre;  // in ground metres (or units)
  // The largest of 1, 2 or 5 x 10^k not above the wanted length.
  const double power = std::pow(10.0, std::floor(std::log10(wanted)));
  double length = power;
  for (const double m : {5.0, 2.0})
    if (m * power <= wanted) {
      length = m * power;
      break;
    }
  std::string text;
  if (metres) {
    text = length >= 1000 ? readable(length / 1000) + " km" : readable(length) + " m";
  } else {
    text = readable(length) + " " + (crs.unit.empty() ? "coordinate units" : crs.unit);
  }
  // Above the frame's right end, where it hides no sample.
  const double x1 = s.frame.x1, x0 = x1 - length * inches_per_metre, y0 = s.frame.y1 + 0.12;
  device.set_pen(1);
  device.set_line_width(0.02);
  line(device, x0, y0, x1, y0);
  line(device, x0, y0 - 0.04, x0, y0 + 0.04);
  line(device, x1, y0 - 0.04, x1, y0 + 0.04);
  put_text(device, x0 - 0.08, y0 - note_height / 2, note_height, text, 1);
}

// ---------------------------------------------------------------- the samples

// Tiers of the thinning, the first kept longest: 0 anomalous, 1 the outer
// classes (1, 2, 6 and 7) and the censored, 2 the middle classes (3, 4 and
// 5, inside the inner fences); -1 for a point not drawn at all (no value).
int tier_of(const ColumnMap& map, std::size_t p) {
  if (map.censored[p]) return 1;
  const int k = map.eda_class[p];
  if (k == 0) return -1;
  if (map.anomalous[p]) return 0;
  return k >= 3 && k <= 5 ? 2 : 1;
}

// Which points are drawn: the tiers in turn, the first that does not fit
// whole thinned evenly in table order (every class of it alike), and none
// of the later ones.
std::vector<std::int32_t> thinned(const ColumnMap& map, std::int32_t limit) {
  std::array<std::vector<std::int32_t>, 3> tiers;
  for (std::size_t p = 0; p < map.eda_class.size(); ++p)
    if (const int t = tier_of(map, p); t >= 0) tiers[static_cast<std::size_t>(t)].push_back(static_cast<std::int32_t>(p));
  std::vector<std::int32_t> drawn = tiers[0];
  std::int64_t room = std::max<std::int64_t>(0, limit - static_cast<std::int64_t>(drawn.size()));
  for (std::size_t t = 1; t < tiers.size(); ++t) {
    const auto& tier = tiers[t];
    const auto m = static_cast<std::int64_t>(tier.size());
    if (m <= room) {
      drawn.insert(drawn.end(), tier.begin(), tier.end());
      room -= m;
      continue;
    }
    // The centre of each of `room` equal parts of the tier.
    for (std::int64_t j = 0; j < room; ++j) drawn.push_back(tier[static_cast<std::size_t>((2 * j + 1) * m / (2 * room))]);
    room = 0;
  }
  std::sort(drawn.begin(), drawn.end());
  return drawn;
}

// The symbols by class and colour, each group in one call, the middle
// classes first so the outer ones and the anomalies lie on top.
void draw_samples(Device& device, const MapScale& s, const MapPoints& points, const ColumnMap& map,
                  const std::vector<std::int32_t>& drawn) {
  constexpr std::array<int, 8> order = {4, 3, 5, 2, 6, 0, 1, 7};
  std::vector<plotting::MarkerGroup> groups;
  for (const bool anomalous : {false, true}) {
    for (const int k : order) {
      const MapSymbol symbol = class_symbol(k);
      plotting::MarkerGroup group{anomalous ? map_colours::anomalous : k == 0 ? map_colours::censored : map_colours::sample,
                                  anomalous ? 0.018 : 0.011, symbol.size, symbol.code, {}};
      for (const std::int32_t p : drawn) {
        const bool censored = map.censored[p] != 0;
        if ((censored ? 0 : map.eda_class[p]) != k || (map.anomalous[p] != 0) != anomalous) continue;
        group.centres.push_back({s.x_of(points.x[p]), s.y_of(points.y[p])});
      }
      if (!group.centres.empty()) groups.push_back(std::move(group));
    }
  }
  device.marker_layer(groups);
  device.set_pen(1);
}

// ---------------------------------------------------------------- labels

struct Rect {
  double x0, y0, x1, y1;
  bool overlaps(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// The largest anomalies (ties: table order), at most labelled_anomalies.
std::vector<std::int32_t> largest_anomalies(const ColumnMap& map) {
  std::vector<std::int32_t> found;
  for (std::size_t p = 0; p < map.anomalous.size(); ++p)
    if (map.anomalous[p]) found.push_back(static_cast<std::int32_t>(p));
  std::stable_sort(found.begin(), found.end(),
                   [&map](std::int32_t a, std::int32_t b) { return map.value[a] > map.value[b]; });
  if (found.size() > labelled_anomalies) found.resize(labelled_anomalies);
  return found;
}

// Each label beside its sample where it overlaps no label placed before
// and stays in the frame: next to the symbol first, then further out with
// a leader line; a label that finds no place is left to the notes.
std::size_t draw_labels(Device& device, const MapScale& s, const MapPoints& points, const ColumnMap& map) {
  std::vector<Rect> taken;
  std::size_t unplaced = 0;
  const std::array<Point, 8> directions = {{{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}}};
  const double h = note_height;
  device.set_colour(0x000000);
  for (const std::int32_t p : largest_anomalies(map)) {
    const std::string& id = points.ids[p];
    const double w = device.text_width(id, h);
    const double cx = s.x_of(points.x[p]), cy = s.y_of(points.y[p]);
    const double near = class_symbol(map.eda_class[p]).size / 2 + 0.03;
    bool placed = false;
    for (const double reach : {near, near + 0.18, near + 0.36, near + 0.6}) {
      for (const Point& d : directions) {
        // The label's box touches the circle of radius reach on the side d.
        const double bx = d.x > 0 ? cx + reach : d.x < 0 ? cx - reach - w : cx - w / 2;
        const double by = d.y > 0 ? cy + reach : d.y < 0 ? cy - reach - h : cy - h / 2;
        const Rect box{bx - 0.02, by - 0.02, bx + w + 0.02, by + h + 0.02};
        if (box.x0 < s.frame.x0 || box.x1 > s.frame.x1 || box.y0 < s.frame.y0 || box.y1 > s.frame.y1) continue;
        if (std::any_of(taken.begin(), taken.end(), [&box](const Rect& r) { return r.overlaps(box); })) continue;
        taken.push_back(box);
        if (reach > near) {
          device.set_line_width(0.006);
          line(device, cx, cy, std::clamp(cx, bx, bx + w), std::clamp(cy, by, by + h));
        }
        // No white ground: it would hide the samples beneath.
        device.text(bx, by, h, 0, id);
        placed = true;
        break;
      }
      if (placed) break;
    }
    unplaced += !placed;
  }
  device.set_pen(1);
  return unplaced;
}

// ---------------------------------------------------------------- the panel

std::string class_limits(const ColumnMap& map, int k) {
  const auto& cuts = map.cuts;
  if (cuts.flat()) {
    const std::string q1 = readable(cuts.value(2));
    return k == 1 ? "below " + q1 : k == 4 ? "equal to " + q1 : "above " + q1;
  }
  if (k == 1) return "up to " + readable(cuts.value(0));
  if (k == 7) return "above " + readable(cuts.value(5));
  return readable(cuts.value(k - 2)) + " to " + readable(cuts.value(k - 1));
}

class Panel {
 public:
  Panel(Device& device, double top) : device_(device), y_(top) {}

  void heading(const std::string& text) {
    device_.set_pen(1);
    put_text(device_, panel_x0, y_, label_height, text);
    y_ -= label_height * 2.2;
  }
  // A symbol, its words and, right-aligned, a count (and below it how many
  // are drawn, when not all are).
  void entry(const MapSymbol& symbol, Colour colour, const std::string& text, const std::string& count,
             const std::string& drawn = {}) {
    const double mid = y_ + note_height / 2;
    device_.set_colour(colour);
    device_.set_line_width(0.011);
    device_.symbol(panel_x0 + 0.12, mid, symbol.size, symbol.code);
    device_.set_pen(1);
    put_text(device_, panel_x0 + 0.35, y_, note_height, text);
    put_text(device_, panel_x1, y_, note_height, count, 1);
    if (!drawn.empty()) {
      y_ -= note_height * 1.6;
      device_.set_colour(grey_text);
      put_text(device_, panel_x1, y_, note_height * 0.9, drawn, 1);
      device_.set_pen(1);
    }
    y_ -= std::max(note_height * 2.2, symbol.size + 0.06);
  }
  void note(const std::string& text) {
    device_.set_colour(grey_text);
    for (const std::string& part : wrapped(text)) {
      put_text(device_, panel_x0, y_, note_height, part);
      y_ -= note_height * 1.8;
    }
    y_ -= note_height * 0.8;
    device_.set_pen(1);
  }
  void space(double inches) { y_ -= inches; }

 private:
  std::vector<std::string> wrapped(const std::string& text) const {
    std::vector<std::string> lines;
    std::string current;
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find(' ', start);
      if (end == std::string::npos) end = text.size();
      const std::string word = text.substr(start, end - start);
      const std::string longer = current.empty() ? word : current + " " + word;
      if (!current.empty() && device_.text_width(longer, note_height) > panel_x1 - panel_x0) {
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

  Device& device_;
  double y_;
};

std::string count_of(std::int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

void draw_panel(Device& device, const MapPoints& points, const ColumnMap& map, const std::vector<std::int32_t>& drawn,
                std::size_t unplaced) {
  std::array<std::int32_t, 8> drawn_of{};  // by class, 0 the censored
  for (const std::int32_t p : drawn) ++drawn_of[map.censored[p] ? 0 : map.eda_class[p]];
  const bool thinned = drawn.size() < static_cast<std::size_t>(map.censored_count) +
                                          static_cast<std::size_t>(std::accumulate(map.class_counts.begin(), map.class_counts.end(), 0));
  const auto drawn_text = [&](int k, std::int32_t all) {
    return thinned && drawn_of[k] < all ? std::to_string(drawn_of[k]) + " drawn" : std::string();
  };
  Panel panel(device, map_area.y1 - label_height);
  panel.heading(std::string("Boxplot classes") + (map.cuts.log10 ? " (of the log10 values)" : ""));
  if (!map.unit.empty()) panel.note("Limits in " + map.unit + "; a value on a limit is in the lower class.");
  else panel.note("A value on a limit is in the lower class.");
  for (int k = 1; k <= 7; ++k) {
    if (map.cuts.flat() && k != 1 && k != 4 && k != 7) continue;
    panel.entry(class_symbol(k), map_colours::sample, class_limits(map, k), std::to_string(map.class_counts[k - 1]),
                drawn_text(k, map.class_counts[k - 1]));
  }
  if (map.censored_count > 0)
    panel.entry(class_symbol(0), map_colours::censored, "below detection", std::to_string(map.censored_count),
                drawn_text(0, map.censored_count));
  panel.entry({square, 0.1}, map_colours::anomalous, "anomalous: above " + readable(map.threshold),
              std::to_string(map.anomalous_count));
  panel.space(note_height);
  panel.note("Anomalous: above the " + std::string(threshold_label(map.method)) + ", in red, whatever the class.");
  if (map.cuts.flat())
    panel.note("Q1 and Q3 are equal (" + readable(map.cuts.value(2)) +
               "): the classes are below, on and above it.");
  if (map.anomalous_count > 0) {
    const std::size_t named = std::min<std::size_t>(labelled_anomalies, static_cast<std::size_t>(map.anomalous_count));
    std::string text = "The " + (named == 1 ? std::string("largest anomaly is") : "largest " + std::to_string(named) + " are") +
                       " named by id.";
    if (unplaced > 0) text += " " + count_of(static_cast<std::int64_t>(unplaced), "label", "labels") + " found no room.";
    panel.note(text);
  }
  if (thinned)
    panel.note("Thinned to " + std::to_string(drawn.size()) +
               " symbols: every anomalous sample is drawn, the middle classes (3 to 5) thinned evenly first.");
  if (map.missing_count > 0) panel.note(count_of(map.missing_count, "sample", "samples") + " without a value not drawn.");
  if (points.without_coordinates > 0)
    panel.note(count_of(points.without_coordinates, "row", "rows") + " without both coordinates left off.");
}

// ---------------------------------------------------------------- the page

void header_and_footer(Device& device, const MapPoints& points, const ColumnMap& map, const PageContext& context) {
  device.set_pen(1);
  device.text(margin, 8.05, title_height, 0,
              map.column + " in " + context.table + ",  " + count_of(static_cast<std::int64_t>(points.size()), "sample", "samples") +
                  " with coordinates");
  device.set_colour(grey_text);
  device.text(margin, 7.8, subtitle_height, 0, "Map of the boxplot classes, the anomalies named");
  device.text(margin, 0.3, footer_height, 0, program_line());
  put_text(device, plotting::letter_landscape.width / 2, 0.3, footer_height, "CRS: " + points.crs.label, 0.5);
  put_text(device, plotting::letter_landscape.width - margin, 0.3, footer_height, context.date, 1);
  device.set_pen(1);
}

}  // namespace

MapSymbol class_symbol(int eda_class) {
  static constexpr std::array<MapSymbol, 8> symbols = {{{triangle, 0.09},
                                                        {circle, 0.17},
                                                        {circle, 0.125},
                                                        {circle, 0.08},
                                                        {cross, 0.06},
                                                        {square, 0.075},
                                                        {square, 0.115},
                                                        {square, 0.16}}};
  return symbols[static_cast<std::size_t>(std::clamp(eda_class, 0, 7))];
}

std::vector<std::int32_t> map_points_drawn(const ColumnMap& map, std::int32_t limit) { return thinned(map, limit); }

void draw_map_page(Device& device, const MapPoints& points, const ColumnMap& map, const PageContext& context) {
  device.begin_page();
  header_and_footer(device, points, map, context);
  if (points.size() == 0) {
    put_text(device, map_area.x0, map_area.y1, subtitle_height, "No sample has both coordinates.");
    device.end_page();
    return;
  }
  const MapScale scale = map_scale(points);
  draw_grid_and_axes(device, scale, points);
  const std::vector<std::int32_t> drawn = thinned(map, max_map_symbols);
  draw_samples(device, scale, points, map, drawn);
  const std::size_t unplaced = draw_labels(device, scale, points, map);
  draw_scale_bar(device, scale, points.crs);
  draw_panel(device, points, map, drawn, unplaced);
  device.end_page();
}

}  // namespace geoscreen
