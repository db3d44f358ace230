// The map page on the recording device: every sample drawn once where its
// coordinates put it, by the symbol of its class, the anomalous in their
// colour; one scale on both axes (cos of the mean latitude on x for
// degrees); the ten largest anomalies named without two labels touching;
// the legend's counts summing to the samples drawn; the thinning of a
// large map; and the page in pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "geoscreen/column_analysis.h"
#include "geoscreen/map_page.h"
#include "geoscreen/presentation.h"
#include "geoscreen/sample_map.h"
#include "geoscreen/table.h"
#include "plotting/cairo_device.h"
#include "plotting/recording_device.h"

namespace {

using geoscreen::ColumnMap;
using geoscreen::MapPoints;
using plotting::Colour;
using plotting::Record;

// Right of the frame: the legend's own symbols and words.
constexpr double panel_x0 = 8.2;

struct Survey {
  geoscreen::Table table;
  MapPoints points;
  std::vector<ColumnMap> maps;
};

// A table read, analysed and mapped as the command does it.
Survey survey(const std::string& text, const std::string& crs = "") {
  auto read = geoscreen::read_table_text("s.csv", text, {{}, "id"}, {});
  EXPECT_FALSE(read.error) << read.error->to_string();
  Survey s{std::move(*read.table), {}, {}};
  geoscreen::MapCrs map_crs;
  map_crs.label = crs.empty() ? "undefined" : crs;
  map_crs.definition = crs;
  map_crs.geographic = s.table.coordinates->geographic;
  map_crs.unit = crs.empty() ? "" : "m";
  s.points = geoscreen::map_points(s.table, map_crs);
  for (const auto& column : s.table.columns)
    s.maps.push_back(geoscreen::column_map(s.points, column, geoscreen::analyse_column(column, {})));
  return s;
}

// A grid of 15 x 10 samples 50 m apart, with a lognormal-looking Cu; the
// dozen largest sit side by side in one corner, so their labels compete;
// two censored and one missing value, and one row without coordinates.
std::string grid_table() {
  std::string text = "id,x,y,Cu\n";
  int k = 0;
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 15; ++i, ++k) {
      std::string cu = std::to_string(static_cast<int>(std::lround(20 * std::exp(0.6 * std::sin(k * 1.7)))));
      if (i < 4 && j < 3) cu = std::to_string(400 + 10 * k);
      if (k == 40 || k == 77) cu = "<5";
      if (k == 90) cu = "NA";
      text += "S" + std::to_string(k) + "," + std::to_string(180000 + 50 * i) + "," + std::to_string(330000 + 50 * j) +
              "," + cu + "\n";
    }
  text += "S-off,,330100,25\n";
  return text;
}

struct Mark {
  double x, y, size;
  int code;
  Colour colour;
};

struct Walked {
  std::vector<Mark> marks;  // in the frame
  std::vector<Mark> legend_marks;
  std::vector<Record> texts;
};

Walked walk(const plotting::RecordingDevice& device) {
  Walked w;
  Colour colour = 0;
  for (const Record& r : device.records()) {
    if (r.kind == Record::Kind::Colour) colour = r.colour;
    if (r.kind == Record::Kind::Pen) colour = 0;
    if (r.kind == Record::Kind::Symbol) (r.x < panel_x0 ? w.marks : w.legend_marks).push_back({r.x, r.y, r.size, r.code, colour});
    if (r.kind == Record::Kind::Text) w.texts.push_back(r);
  }
  return w;
}

plotting::RecordingDevice drawn(const Survey& s, std::size_t column = 0) {
  plotting::RecordingDevice device;
  geoscreen::draw_map_page(device, s.points, s.maps[column], {"s.csv", "2026-03-01", false, 0.05});
  return device;
}

// The page position of each point, from the marks: a linear map per axis
// through the marks of the points with the least and most x (and y).
struct Fit {
  double x_scale, x_shift, y_scale, y_shift;
};

const Mark* mark_at(const std::vector<Mark>& marks, double x, double y) {
  const Mark* found = nullptr;
  for (const Mark& m : marks)
    if (std::fabs(m.x - x) < 1e-9 && std::fabs(m.y - y) < 1e-9) {
      if (found != nullptr) return nullptr;  // drawn twice
      found = &m;
    }
  return found;
}

TEST(MapPage, EverySampleOnceAtItsPlaceByItsClassOnOneScale) {
  const Survey s = survey(grid_table(), "EPSG:28992");
  const ColumnMap& map = s.maps[0];
  const Walked w = walk(drawn(s));
  // 150 rows with coordinates, one of them missing Cu: 149 symbols.
  ASSERT_EQ(s.points.size(), 150u);
  ASSERT_EQ(w.marks.size(), 149u);
  // Equal scale: a metre as long across as up. The samples span 180000 to
  // 180700 across and 330000 to 330450 up, and the extremes are drawn.
  const auto [left, right] = std::minmax_element(w.marks.begin(), w.marks.end(), [](const Mark& a, const Mark& b) { return a.x < b.x; });
  const auto [low, high] = std::minmax_element(w.marks.begin(), w.marks.end(), [](const Mark& a, const Mark& b) { return a.y < b.y; });
  const double x_scale = (right->x - left->x) / 700, y_scale = (high->y - low->y) / 450;
  ASSERT_GT(x_scale, 0);
  EXPECT_NEAR(x_scale, y_scale, 1e-12);
  const double x0 = left->x, y0 = low->y;
  std::set<const Mark*> seen;
  for (std::size_t p = 0; p < s.points.size(); ++p) {
    const Mark* m = mark_at(w.marks, x0 + (s.points.x[p] - 180000) * x_scale, y0 + (s.points.y[p] - 330000) * y_scale);
    if (map.eda_class[p] == 0 && !map.censored[p]) {
      EXPECT_EQ(m, nullptr) << "a sample without Cu is drawn: " << p;
      continue;
    }
    ASSERT_NE(m, nullptr) << "not drawn, or drawn twice: " << p;
    seen.insert(m);
    const geoscreen::MapSymbol expected = geoscreen::class_symbol(map.censored[p] ? 0 : map.eda_class[p]);
    EXPECT_EQ(m->code, expected.code) << p;
    EXPECT_EQ(m->size, expected.size) << p;
    EXPECT_EQ(m->colour, map.anomalous[p]   ? geoscreen::map_colours::anomalous
                         : map.censored[p] ? geoscreen::map_colours::censored
                                           : geoscreen::map_colours::sample)
        << p;
  }
  EXPECT_EQ(seen.size(), w.marks.size());
  EXPECT_EQ(map.censored_count, 2);
  EXPECT_GE(map.anomalous_count, 12);
}

// The shapes by class: circles below Q1, larger outwards; a cross for the
// middle half; squares above Q3, larger outwards; an open triangle for a
// censored sample, none of the others.
TEST(MapPage, ClassSymbolsGrowOutwardsFromTheMiddle) {
  constexpr int square = 0, circle = 1, triangle = 2, cross = 4;
  EXPECT_EQ(geoscreen::class_symbol(0).code, triangle);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(geoscreen::class_symbol(k).code, circle) << k;
  EXPECT_EQ(geoscreen::class_symbol(4).code, cross);
  for (int k = 5; k <= 7; ++k) EXPECT_EQ(geoscreen::class_symbol(k).code, square) << k;
  for (int k = 1; k < 3; ++k) EXPECT_GT(geoscreen::class_symbol(k).size, geoscreen::class_symbol(k + 1).size);
  for (int k = 5; k < 7; ++k) EXPECT_LT(geoscreen::class_symbol(k).size, geoscreen::class_symbol(k + 1).size);
}

TEST(MapPage, LongitudeIsShrunkByTheCosineOfTheMeanLatitude) {
  // Four corners of 2 by 1 degrees about 60 degrees north: cos 60 = 1/2.
  const Survey s = survey("id,lon,lat,Cu\nA,10,59.5,1\nB,12,59.5,2\nC,10,60.5,3\nD,12,60.5,4\n", "EPSG:4326");
  ASSERT_TRUE(s.points.crs.geographic);
  const Walked w = walk(drawn(s));
  ASSERT_EQ(w.marks.size(), 4u);
  const auto [left, right] = std::minmax_element(w.marks.begin(), w.marks.end(), [](const Mark& a, const Mark& b) { return a.x < b.x; });
  const auto [low, high] = std::minmax_element(w.marks.begin(), w.marks.end(), [](const Mark& a, const Mark& b) { return a.y < b.y; });
  const double across = (right->x - left->x) / 2;  // inches per degree of longitude
  const double up = (high->y - low->y) / 1;        // per degree of latitude
  EXPECT_NEAR(across / up, 0.5, 1e-12);
}

struct Box {
  double x0, y0, x1, y1;
};

TEST(MapPage, TheTenLargestAnomaliesAreNamedWithoutTwoLabelsTouching) {
  const Survey s = survey(grid_table(), "EPSG:28992");
  const ColumnMap& map = s.maps[0];
  // The ten largest by the rules: the anomalous samples by value, largest first.
  std::vector<std::size_t> anomalous;
  for (std::size_t p = 0; p < s.points.size(); ++p)
    if (map.anomalous[p]) anomalous.push_back(p);
  std::stable_sort(anomalous.begin(), anomalous.end(),
                   [&](std::size_t a, std::size_t b) { return map.value[a] > map.value[b]; });
  ASSERT_GE(anomalous.size(), 11u);
  std::set<std::string> largest;
  for (std::size_t i = 0; i < 10; ++i) largest.insert(s.points.ids[anomalous[i]]);

  const Walked w = walk(drawn(s));
  std::vector<Box> labels;
  std::set<std::string> named;
  for (const Record& t : w.texts) {
    if (t.text.empty() || t.text[0] != 'S' || t.x > panel_x0) continue;
    named.insert(t.text);
    // The recording device's characters are one height wide.
    labels.push_back({t.x, t.y, t.x + t.size * double(t.text.size()), t.y + t.size});
  }
  EXPECT_EQ(named, largest);
  for (std::size_t i = 0; i < labels.size(); ++i)
    for (std::size_t j = i + 1; j < labels.size(); ++j) {
      const Box& a = labels[i];
      const Box& b = labels[j];
      EXPECT_FALSE(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1) << i << " and " << j;
    }
}

// The numbers right-aligned at the panel's edge, top down: one per class
// shown, the censored, then the anomalous.
std::vector<int> legend_counts(const Walked& w) {
  std::vector<std::pair<double, int>> counts;
  for (const Record& t : w.texts) {
    const double right = t.x + t.size * double(t.text.size());
    if (t.x > panel_x0 && std::fabs(right - 10.5) < 1e-9 && !t.text.empty() && std::isdigit(t.text[0]) &&
        t.text.find("drawn") == std::string::npos)
      counts.push_back({-t.y, std::stoi(t.text)});
  }
  std::sort(counts.begin(), counts.end());
  std::vector<int> out;
  for (const auto& c : counts) out.push_back(c.second);
  return out;
}

TEST(MapPage, TheLegendCountsTheSamplesDrawn) {
  const Survey s = survey(grid_table(), "EPSG:28992");
  const Walked w = walk(drawn(s));
  const std::vector<int> counts = legend_counts(w);
  ASSERT_EQ(counts.size(), 9u);  // seven classes, the censored, the anomalous
  EXPECT_EQ(std::accumulate(counts.begin(), counts.end() - 1, 0), static_cast<int>(w.marks.size()));
  EXPECT_EQ(counts[7], 2);
  EXPECT_EQ(counts[8], s.maps[0].anomalous_count);
  const auto anomalous_marks =
      std::count_if(w.marks.begin(), w.marks.end(), [](const Mark& m) { return m.colour == geoscreen::map_colours::anomalous; });
  EXPECT_EQ(counts[8], anomalous_marks);
}

TEST(MapPage, NoSpreadBetweenTheHingesShowsThreeClassesAndSaysSo) {
  std::string text = "id,x,y,Cu\n";
  for (int k = 0; k < 20; ++k)
    text += std::to_string(k) + "," + std::to_string(k) + "," + std::to_string(k % 4) + "," + (k == 0 ? "2" : k == 19 ? "9" : "5") + "\n";
  const Survey s = survey(text);
  ASSERT_TRUE(s.maps[0].cuts.flat());
  const Walked w = walk(drawn(s));
  EXPECT_EQ(legend_counts(w), (std::vector<int>{1, 18, 1, 1}));
  std::string words;
  for (const Record& t : w.texts) words += t.text + " ";
  EXPECT_NE(words.find("Q1 and Q3 are equal (5)"), std::string::npos) << words;
}

// n samples on a grid 173 wide, in table order, their ids their rows, in
// no named reference system.
MapPoints grid_points(int n) {
  MapPoints points;
  for (int p = 0; p < n; ++p) {
    points.rows.push_back(p);
    points.x.push_back(p % 173);
    points.y.push_back(p / 173);
    points.ids.push_back(std::to_string(p));
  }
  points.crs.label = "undefined";
  return points;
}

// A plain map: n samples in table order, each of the given class, the
// anomalous ones among class 6 and 7.
ColumnMap plain_map(const std::vector<int>& classes) {
  ColumnMap map;
  for (const int k : classes) {
    map.value.push_back(k);
    map.limit.push_back(NAN);
    map.eda_class.push_back(static_cast<std::uint8_t>(k));
    map.censored.push_back(0);
    map.anomalous.push_back(k >= 6);
  }
  return map;
}

TEST(MapPage, ALargeMapIsThinnedFromTheMiddleClassesKeepingEveryAnomaly) {
  struct Row {
    std::array<int, 7> per_class;  // samples of classes 1 to 7
    int limit;
    std::array<int, 7> drawn;
  };
  const Row rows[] = {
      // All fit.
      {{1, 2, 3, 4, 3, 2, 1}, 16, {1, 2, 3, 4, 3, 2, 1}},
      // The middle classes are thinned together, evenly in table order:
      // 16 - 6 = 10 of their 21, which run 3 4 5 3 4 5 3 4 5 4 4 ...; the
      // 2nd, 4th ... 20th are one 3, one 5 and eight 4s.
      {{1, 2, 3, 15, 3, 2, 1}, 16, {1, 2, 1, 8, 1, 2, 1}},
      // Then the outer ones (2 of the 10 in classes 1, 2); the anomalous
      // (6 and 7) whatever the limit.
      {{5, 5, 5, 5, 5, 10, 10}, 22, {1, 1, 0, 0, 0, 10, 10}},
      {{0, 0, 5, 5, 5, 10, 10}, 12, {0, 0, 0, 0, 0, 10, 10}},
  };
  for (const Row& r : rows) {
    std::vector<int> classes;
    // Interleaved in table order, so the thinning of a class is seen to be even.
    for (int round = 0; round < 40; ++round)
      for (int k = 1; k <= 7; ++k)
        if (round < r.per_class[k - 1]) classes.push_back(k);
    const ColumnMap map = plain_map(classes);
    const std::vector<std::int32_t> drawn = geoscreen::map_points_drawn(map, r.limit);
    std::array<int, 7> per_class{};
    for (const std::int32_t p : drawn) ++per_class[map.eda_class[p] - 1];
    EXPECT_EQ(per_class, r.drawn) << r.limit;
    EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end()));
  }
}

TEST(MapPage, AboveTwentyThousandSymbolsTheMapSaysItIsThinned) {
  std::vector<int> classes(30000, 4);
  for (int p = 0; p < 30000; p += 100) classes[p] = 7;
  const ColumnMap map = plain_map(classes);
  const MapPoints points = grid_points(30000);
  ColumnMap counted = map;
  counted.class_counts = {0, 0, 0, 29700, 0, 0, 300};
  counted.anomalous_count = 300;
  counted.cuts = stats::eda_cuts({1, 2}, false);
  plotting::RecordingDevice device;
  geoscreen::draw_map_page(device, points, counted, {"s.csv", "2026-03-01", false, 0.05});
  const Walked w = walk(device);
  EXPECT_EQ(w.marks.size(), std::size_t(geoscreen::max_map_symbols));
  EXPECT_EQ(std::count_if(w.marks.begin(), w.marks.end(),
                          [](const Mark& m) { return m.colour == geoscreen::map_colours::anomalous; }),
            300);
  std::string words;
  for (const Record& t : w.texts) words += t.text + " ";
  EXPECT_NE(words.find("Thinned to 20000 symbols"), std::string::npos);
  EXPECT_NE(words.find("29700 19700 drawn"), std::string::npos) << words;
  // Of the middle class, every 1.5th: spread over the whole map.
  double lowest = 1e9, highest = -1e9;
  for (const Mark& m : w.marks) lowest = std::min(lowest, m.y), highest = std::max(highest, m.y);
  EXPECT_GT(highest - lowest, 4.0);
}

// In pixels: an anomalous sample's square is red where it is drawn, the
// lower left corner's too (a scale bar on a white ground there hid it).
TEST(MapPage, AnomaliesAreRedInPixels) {
  const Survey s = survey(grid_table(), "EPSG:28992");
  const Walked w = walk(drawn(s));
  const auto red = std::find_if(w.marks.begin(), w.marks.end(),
                                [](const Mark& m) { return m.colour == geoscreen::map_colours::anomalous; });
  ASSERT_NE(red, w.marks.end());
  constexpr int dpi = 100;
  auto device = plotting::CairoDevice::in_memory({plotting::letter_landscape, dpi});
  geoscreen::draw_map_page(*device, s.points, s.maps[0], {"s.csv", "2026-03-01", false, 0.05});
  device->close();
  // The square's left side, half its size left of the centre.
  const int column = static_cast<int>(std::lround((red->x - red->size / 2) * dpi));
  const int row = static_cast<int>(std::lround((8.5 - red->y) * dpi));
  bool found = false;
  for (int d = -2; d <= 2 && !found; ++d) {
    const std::uint32_t rgb = device->pixel(1, column + d, row);
    found = ((rgb >> 16) & 0xFF) > 0xA0 && ((rgb >> 8) & 0xFF) < 0x80 && (rgb & 0xFF) < 0x80;
  }
  EXPECT_TRUE(found);
}

}  // namespace

namespace {

// Above 4000 symbols the cairo device stamps one drawing of each marker:
// in pixels the anomalous squares are still red where they are, and a
// vector page holds them as pictures, not as 30,000 outlines.
TEST(MapPage, ALargeMapIsStampedWhereTheSymbolsAre) {
  std::vector<int> classes(30000, 4);
  for (int p = 0; p < 30000; p += 100) classes[p] = 7;
  ColumnMap map = plain_map(classes);
  map.class_counts = {0, 0, 0, 29700, 0, 0, 300};
  map.anomalous_count = 300;
  map.cuts = stats::eda_cuts({1, 2}, false);
  const MapPoints points = grid_points(30000);
  const geoscreen::PageContext context{"s.csv", "2026-03-01", false, 0.05};
  plotting::RecordingDevice recorded;
  geoscreen::draw_map_page(recorded, points, map, context);
  const Walked w = walk(recorded);
  constexpr int dpi = 100;
  auto device = plotting::CairoDevice::in_memory({plotting::letter_landscape, dpi});
  geoscreen::draw_map_page(*device, points, map, context);
  device->close();
  int red = 0, found = 0;
  for (const Mark& m : w.marks) {
    if (m.colour != geoscreen::map_colours::anomalous) continue;
    ++red;
    const int row = static_cast<int>(std::lround((8.5 - m.y) * dpi));
    for (int d = -2; d <= 2; ++d) {
      const std::uint32_t rgb = device->pixel(1, static_cast<int>(std::lround((m.x - m.size / 2) * dpi)) + d, row);
      if (((rgb >> 16) & 0xFF) > 0xA0 && ((rgb >> 8) & 0xFF) < 0x80 && (rgb & 0xFF) < 0x80) {
        ++found;
        break;
      }
    }
  }
  EXPECT_EQ(red, 300);
  EXPECT_GT(found, 290);  // a few left sides lie under a neighbour's square

  auto svg = plotting::CairoDevice::svg_in_memory({plotting::letter_landscape, dpi});
  geoscreen::draw_map_page(*svg, points, map, context);
  svg->close();
  const std::string& page = svg->page_svg(1);
  EXPECT_NE(page.find("<image"), std::string::npos);
  EXPECT_LT(page.size(), 3'000'000u);
  // Each mask's picture scaled from its pixels to the page's points (72 an
  // inch), not to inches: cairo's SVG surface places a mask without the
  // page's transformation, which once left the symbols a dot in a corner.
  const std::size_t mask = page.find("<mask id=");
  ASSERT_NE(mask, std::string::npos);
  const std::size_t matrix = page.find("transform=\"matrix(", mask);
  ASSERT_NE(matrix, std::string::npos);
  EXPECT_NEAR(std::stod(page.substr(matrix + 18, 12)), 72.0 / dpi, 1e-6);
}

}  // namespace
