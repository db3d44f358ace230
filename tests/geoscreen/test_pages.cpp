// The screening pages on the recording device and in pixels: the title
// and footer, round ticks, percent labels that never overlap, the curve
// kept to its frame, the legend, the threshold lines at their values, what
// a log axis leaves out, the thinning of a large column and reproducible
// bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "geoscreen/axes.h"
#include "geoscreen/column_analysis.h"
#include "geoscreen/pages.h"
#include "geoscreen/plot_files.h"
#include "geoscreen/presentation.h"
#include "geoscreen/table.h"
#include "plotting/cairo_device.h"
#include "plotting/recording_device.h"
#include "project_version.h"
#include "tests/plotting/test_pages_support.h"

namespace {

using geoscreen::ColumnAnalysis;
using geoscreen::FieldKind;
using geoscreen::PageContext;
using plotting::Box;
using plotting::Colour;
using plotting::Record;

// ------------------------------------------------------------ fixtures

// The logistic quantile: a smooth, skewed-enough shape for survey-like
// values without a normal quantile of our own.
double logistic(double p) { return std::log(p / (1 - p)); }

// n values in a scrambled table order (a sorted table is no survey).
std::vector<float> scrambled(std::vector<float> values) {
  std::vector<float> table(values.size());
  const std::size_t n = values.size();
  for (std::size_t i = 0; i < n; ++i) table[(i * 7919) % n] = values[i];
  return table;
}

geoscreen::NumericColumn column_of(const std::string& name, const std::vector<float>& values,
                                   int missing = 0) {
  geoscreen::NumericColumn column;
  column.name = name;
  for (const float v : values) {
    column.values.push_back(v);
    column.kinds.push_back(FieldKind::number);
  }
  for (int i = 0; i < missing; ++i) {
    column.values.push_back(NAN);
    column.kinds.push_back(FieldKind::missing);
  }
  return column;
}

// A copper-like column: a lognormal-ish background rounded to whole ppm,
// with every 16th sample raised into an anomalous tail.
ColumnAnalysis copper(int n = 600, int missing = 0, geoscreen::Engine engine = geoscreen::Engine::double_precision) {
  std::vector<float> values;
  for (int i = 0; i < n; ++i) {
    double v = std::exp(3.2 + 0.4 * logistic((i + 0.5) / n));
    if (i % 16 == 5) v += 60 + (i % 40);
    values.push_back(static_cast<float>(std::round(v)));
  }
  return geoscreen::analyse_column(column_of("Cu", scrambled(values), missing), {.engine = engine});
}

// The same column under the interactive analysis's repeat flag (the step's
// level alone), which flags many of its rounded values: the pages show
// however many a column has.
ColumnAnalysis copper_single_precision() { return copper(600, 0, geoscreen::Engine::single_precision); }

// Gold-like: distinct values over five decades, 0.01 to 1000, and some
// samples at or below zero.
ColumnAnalysis gold(int n, int zeros, int negatives) {
  std::vector<float> values;
  for (int i = 0; i < n; ++i) values.push_back(static_cast<float>(std::pow(10.0, -2 + 5.0 * i / (n - 1))));
  for (int i = 0; i < zeros; ++i) values.push_back(0);
  for (int i = 0; i < negatives; ++i) values.push_back(-1.5f - static_cast<float>(i));
  return geoscreen::analyse_column(column_of("Au", scrambled(values)), {});
}

// Zinc-like, with a long anomalous tail: a lognormal-ish background of
// 2000 samples at two decimals, every 20th raised well above it, so that
// dozens of samples are anomalies and the largest crowd the top right.
ColumnAnalysis zinc_with_tail() {
  constexpr int n = 2000;
  std::vector<float> values;
  for (int i = 0; i < n; ++i) {
    double v = std::exp(4 + 0.35 * logistic((i + 0.5) / n));
    if (i % 20 == 7) v *= 4 + (i % 13);
    values.push_back(static_cast<float>(std::round(v * 100) / 100));
  }
  return geoscreen::analyse_column(column_of("Zn", scrambled(values)), {});
}

PageContext context(bool log_axis = false) { return {"survey.csv", "2026-03-01", log_axis, 0.05}; }
// Sample ids "S-1", "S-2" ... by row.
PageContext with_ids() {
  PageContext c = context();
  c.sample_id = [](std::int32_t row) { return "S-" + std::to_string(row + 1); };
  return c;
}
// A linear value axis whatever the column (--linear-axis), for the tests
// that read values off it.
PageContext linear() {
  PageContext c = context();
  c.linear_axis = true;
  return c;
}

using PageFunction = void (*)(plotting::Device&, const ColumnAnalysis&, const PageContext&);
const PageFunction page_functions[] = {geoscreen::draw_empirical_page, geoscreen::draw_estimated_page,
                                       geoscreen::draw_transformation_page};

plotting::RecordingDevice recorded(PageFunction page, const ColumnAnalysis& column,
                                   const PageContext& c = context()) {
  plotting::RecordingDevice device;
  page(device, column, c);
  return device;
}

// ------------------------------------------------------------ reading a recording

struct Drawn {
  double x0, y0, x1, y1;
  Colour colour;
  double width;
};
struct Mark {
  double x, y;
  int code;
  Colour colour;
};

// The colour in force at each record: a pen resets it to black (pen 1).
struct Walk {
  std::vector<Drawn> lines;
  std::vector<Mark> marks;
  std::vector<Record> texts;
  std::vector<Colour> text_colours;
};

Walk walk(const plotting::RecordingDevice& device) {
  Walk w;
  Colour colour = 0;
  double x = 0, y = 0, width = 0.01;
  for (const Record& r : device.records()) {
    switch (r.kind) {
      case Record::Kind::Colour: colour = r.colour; break;
      case Record::Kind::Width: width = r.size; break;
      case Record::Kind::Pen: colour = r.code == 1 ? 0x000000 : 0x0000FF; break;
      case Record::Kind::Move: x = r.x; y = r.y; break;
      case Record::Kind::Line:
        w.lines.push_back({x, y, r.x, r.y, colour, width});
        x = r.x;
        y = r.y;
        break;
      case Record::Kind::Symbol: w.marks.push_back({r.x, r.y, r.code, colour}); break;
      case Record::Kind::Text:
        w.texts.push_back(r);
        w.text_colours.push_back(colour);
        break;
      default: break;
    }
  }
  return w;
}

std::vector<Drawn> lines_in(const Walk& w, Colour colour) {
  std::vector<Drawn> out;
  std::copy_if(w.lines.begin(), w.lines.end(), std::back_inserter(out),
               [&](const Drawn& d) { return d.colour == colour; });
  return out;
}

// The panel's words right of the frame, in drawing order, as one text:
// a wrapped note reads back whole.
std::string panel_words(const Walk& w) {
  std::string words;
  for (const Record& t : w.texts) {
    if (t.x < geoscreen::page_layout().frame.x1 + 0.1 || t.y < 0.5 || t.y > 7.5) continue;
    words += t.text + " ";
  }
  return words;
}

bool has_text(const Walk& w, const std::string& text) {
  return std::any_of(w.texts.begin(), w.texts.end(), [&](const Record& t) { return t.text == text; });
}

// The value axis as the page labels it: each labelled tick below the
// frame, found by the label centred on a tick mark (the recording device's
// characters are one height wide).
struct AxisTick {
  double x;
  std::string label;
};
std::vector<AxisTick> labelled_value_ticks(const Walk& w) {
  const Box frame = geoscreen::page_layout().frame;
  std::vector<AxisTick> ticks;
  for (const Drawn& d : w.lines) {
    if (d.colour != 0 || d.x0 != d.x1 || d.y0 != frame.y0 || !(d.y1 < frame.y0)) continue;
    for (const Record& t : w.texts) {
      const double centre = t.x + t.size * static_cast<double>(t.text.size()) / 2;
      if (t.angle == 0 && t.y < frame.y0 && t.y > frame.y0 - 0.4 && std::fabs(centre - d.x0) < 1e-9)
        ticks.push_back({d.x0, t.text});
    }
  }
  std::sort(ticks.begin(), ticks.end(), [](const AxisTick& a, const AxisTick& b) { return a.x < b.x; });
  return ticks;
}

// Inches of value v by the page's own labelled ticks, linear or by decades.
double x_by_ticks(const std::vector<AxisTick>& ticks, double v, bool log) {
  const auto unit = [&](double value) { return log ? std::log10(value) : value; };
  const AxisTick& a = ticks.front();
  const AxisTick& b = ticks.back();
  const double ua = unit(std::stod(a.label)), ub = unit(std::stod(b.label));
  return a.x + (unit(v) - ua) / (ub - ua) * (b.x - a.x);
}

bool inside(const Box& box, double x, double y, double slack = 1e-9) {
  return x >= box.x0 - slack && x <= box.x1 + slack && y >= box.y0 - slack && y <= box.y1 + slack;
}

// ------------------------------------------------------------ the tests

TEST(PageText, TitleNamesTableColumnCountAndWhatWasLeftOutAndFooterTheVersionAndDate) {
  const ColumnAnalysis column = copper(600, 3);
  ASSERT_TRUE(column.analysed);
  for (const PageFunction page : page_functions) {
    const Walk w = walk(recorded(page, column));
    const auto title =
        std::find_if(w.texts.begin(), w.texts.end(), [](const Record& t) { return t.y > 7.9; });
    ASSERT_NE(title, w.texts.end());
    EXPECT_EQ(title->text, "Cu in survey.csv,  n = 600  (3 missing)");
    EXPECT_TRUE(has_text(w, std::string("geoscreen ") + project_version));
    EXPECT_TRUE(has_text(w, "2026-03-01"));
    for (const Record& t : w.texts) {
      if (t.text == "2026-03-01" || t.text.rfind("geoscreen ", 0) == 0) {
        EXPECT_LT(t.y, 0.5) << t.text;
      }
    }
  }
}

TEST(PageText, DateComesFromSourceDateEpochWhenItIsAWholeNumber) {
  struct Case {
    const char* epoch;
    std::string date;  // empty: today's, whatever it is
  };
  const Case cases[] = {{"0", "1970-01-01"}, {"951782400", "2000-02-29"}, {"1767225599", "2025-12-31"},
                        {"12x", ""}, {"", ""}};
  for (const Case& c : cases) {
    setenv("SOURCE_DATE_EPOCH", c.epoch, 1);
    const std::string date = geoscreen::run_date();
    if (!c.date.empty()) {
      EXPECT_EQ(date, c.date) << c.epoch;
    } else {
      EXPECT_EQ(date.size(), 10u) << c.epoch;
      EXPECT_GT(date, "2024-01-01") << c.epoch;
    }
  }
  unsetenv("SOURCE_DATE_EPOCH");
}

// A step is 1, 2 or 5 times a power of ten.
bool is_round(double step) {
  const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  const double m = step / power;
  return std::fabs(m - 1) < 1e-9 || std::fabs(m - 2) < 1e-9 || std::fabs(m - 5) < 1e-9;
}

TEST(Ticks, LinearTicksAreRoundMultiplesInsideTheRangeAndTheirLabelsKeepApart) {
  struct Case {
    double low, high, length;
  };
  const Case cases[] = {{-6, 250, 7},       {0.013, 0.097, 7}, {3.2, 87.5, 7},      {-2.3, 4.1, 5},
                        {1e6, 3.5e6, 7},    {0.5, 0.52, 3},    {-1e-4, 3e-4, 6.7},  {0, 1, 0.8},
                        {12345, 12346, 7},  {-980, -3, 6.7},   {4.2, 6.1e4, 6.7}};
  const double h = 0.1, gap = 0.14;
  // Digits are about 0.7 capital heights wide.
  const geoscreen::LabelMeasure measure = [&](const geoscreen::Tick& t) { return 0.7 * h * t.label.size(); };
  for (const Case& c : cases) {
    const auto ticks = geoscreen::linear_ticks(c.low, c.high, c.length, measure, gap);
    ASSERT_GE(ticks.size(), 2u) << c.low << " " << c.high;
    const double step = ticks[1].value - ticks[0].value;
    EXPECT_TRUE(is_round(step)) << c.low << " " << c.high << " step " << step;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      const geoscreen::Tick& t = ticks[i];
      EXPECT_GE(t.value, c.low - 1e-9 * std::fabs(c.high)) << t.label;
      EXPECT_LE(t.value, c.high + 1e-9 * std::fabs(c.high)) << t.label;
      EXPECT_NEAR(t.value / step, std::round(t.value / step), 1e-6) << t.label;
      EXPECT_NEAR(std::stod(t.label), t.value, step * 1e-6) << t.label;
      if (i == 0) continue;
      EXPECT_NEAR(t.value - ticks[i - 1].value, step, step * 1e-6);
      const double inches = step / (c.high - c.low) * c.length;
      EXPECT_GE(inches - (measure(t) + measure(ticks[i - 1])) / 2, gap - 1e-12) << c.low << " " << c.high;
    }
  }
}

TEST(Ticks, LogTicksLabelDecadesAndTwoAndFiveBetweenWhereTheyFit) {
  const double h = 0.1;
  const geoscreen::LabelMeasure measure = [&](const geoscreen::Tick& t) {
    return 0.7 * h * static_cast<double>(t.label.size() + t.exponent.size());
  };
  struct Case {
    double low, high, length;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {0.013,
       870,
       6.7,
       {"0.02", "0.05", "0.1", "0.2", "0.5", "1", "2", "5", "10", "20", "50", "100", "200", "500"}},
      // 10^5 and beyond need powers, so every decade is written as one.
      {1.5, 2e7, 6.7, {"10^1", "10^2", "10^3", "10^4", "10^5", "10^6", "10^7"}},
      // 0.3 inch a decade: "0.001" and "10000" need 0.49, so every second decade.
      {3e-7, 4e6, 4, {"10^-6", "10^-4", "10^-2", "10^0", "10^2", "10^4", "10^6"}},
      {3, 870, 6.7, {"5", "10", "20", "50", "100", "200", "500"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> labels;
    for (const auto& t : geoscreen::log_ticks(c.low, c.high, c.length, measure, 0.14)) {
      EXPECT_GE(t.value, c.low * (1 - 1e-9));
      EXPECT_LE(t.value, c.high * (1 + 1e-9));
      if (!t.label.empty()) labels.push_back(t.exponent.empty() ? t.label : t.label + "^" + t.exponent);
    }
    EXPECT_EQ(labels, c.labels) << c.low << " " << c.high;
  }
}

TEST(Ticks, ThePagesValueAxisIsLabelledInRoundSteps) {
  for (const ColumnAnalysis& column : {copper(), gold(300, 0, 0)}) {
    for (const PageFunction page : page_functions) {
      const auto ticks = labelled_value_ticks(walk(recorded(page, column)));
      ASSERT_GE(ticks.size(), 3u) << column.name;
      const bool log = geoscreen::value_axis(column, context()).log;
      for (std::size_t i = 1; i < ticks.size(); ++i) {
        const double a = std::stod(ticks[i - 1].label), b = std::stod(ticks[i].label);
        if (log) {
          EXPECT_TRUE(is_round(a) && is_round(b)) << a << " " << b;
        } else {
          EXPECT_TRUE(is_round(b - a)) << a << " " << b;
        }
      }
    }
  }
}


// Percent labels, each a box `h` tall centred on its probability, placed
// by an independent normal quantile.
TEST(ProbabilityAxis, LabelsNeverOverlapOnShortOrTallAxes) {
  const double h = 0.1, gap = 0.14;
  const std::set<std::string> known = {"0.0001", "0.001", "0.01", "0.1", "1",  "2",      "5",       "10",
                                       "25",     "50",    "75",   "90",  "95", "98",     "99",      "99.9",
                                       "99.99",  "99.999", "99.9999"};
  for (const double length : {0.6, 1.2, 2.0, 3.5, 5.25, 8.0}) {
    for (const double p_low : {0.3, 0.04, 0.001, 1e-4, 8e-7}) {
      const double z_low = plotting_test::normal_quantile(p_low), z_high = -z_low;
      const auto ticks = geoscreen::probability_ticks(z_low, z_high, length, h, gap);
      std::vector<double> at;
      for (const auto& t : ticks) {
        if (t.label.empty()) continue;
        EXPECT_TRUE(known.count(t.label)) << t.label;
        EXPECT_NEAR(std::stod(t.label) / 100, t.value, 1e-12) << t.label;
        at.push_back((plotting_test::normal_quantile(t.value) - z_low) / (z_high - z_low) * length);
      }
      ASSERT_FALSE(at.empty()) << length << " " << p_low;
      for (std::size_t i = 1; i < at.size(); ++i)
        EXPECT_GE(at[i] - at[i - 1], h + gap - 1e-6) << length << " " << p_low;
    }
  }
}

TEST(ProbabilityAxis, ATallAxisShowsTheWholeRunAndAShortOneTheMiddle) {
  const double z = plotting_test::normal_quantile(0.0005);
  const auto labels = [&](double length) {
    std::vector<std::string> out;
    for (const auto& t : geoscreen::probability_ticks(z, -z, length, 0.1, 0.14))
      if (!t.label.empty()) out.push_back(t.label);
    return out;
  };
  EXPECT_EQ(labels(5.25), (std::vector<std::string>{"0.1", "1", "5", "10", "25", "50", "75", "90", "95", "99",
                                                   "99.9"}));
  // 0.6 inch: 10 and 90 lie 0.18 inch from 50, too near; 0.1 and 99.9 0.28.
  EXPECT_EQ(labels(0.6), (std::vector<std::string>{"0.1", "50", "99.9"}));
}

TEST(ProbabilityAxis, ThePagesPercentLabelsAreApartWhateverTheColumn) {
  for (const ColumnAnalysis& column : {copper(40), copper(600), gold(5000, 0, 0)}) {
    for (const PageFunction page : {geoscreen::draw_empirical_page, geoscreen::draw_estimated_page}) {
      const Walk w = walk(recorded(page, column));
      const Box frame = geoscreen::page_layout().frame;
      std::vector<Record> labels;
      for (const Record& t : w.texts)
        if (t.angle == 0 && t.x < frame.x0 && t.y >= frame.y0 - 0.1 && t.y <= frame.y1) labels.push_back(t);
      ASSERT_GE(labels.size(), 3u);
      std::sort(labels.begin(), labels.end(), [](const Record& a, const Record& b) { return a.y < b.y; });
      for (std::size_t i = 1; i < labels.size(); ++i) {
        EXPECT_GT(labels[i].y, labels[i - 1].y + labels[i - 1].size) << labels[i].text;
        // Right-aligned at one edge, left of the ticks.
        EXPECT_NEAR(labels[i].x + labels[i].size * labels[i].text.size(),
                    labels[0].x + labels[0].size * labels[0].text.size(), 1e-9);
      }
    }
  }
}

// Records like the recording device, but measures text with the font the
// files are drawn in, so label boxes are the ones a reader sees.
class FontMeasured : public plotting::RecordingDevice {
 public:
  double text_width(std::string_view text, double height) const override {
    return font_->text_width(text, height);
  }

 private:
  std::unique_ptr<plotting::CairoDevice> font_ = plotting::CairoDevice::svg_in_memory();
};

// Boxes of the texts of one page in the font: none of the axis labels,
// the title or the panel's words meets another.
TEST(PageText, NoTwoTextsOverlapInTheFilesFont) {
  for (const ColumnAnalysis& column : {copper(40), copper(600, 12), gold(5000, 30, 0), zinc_with_tail()}) {
    for (const PageFunction page : page_functions) {
      FontMeasured device;
      page(device, column, with_ids());
      struct TextBox {
        Box box;
        std::string text;
      };
      std::vector<TextBox> boxes;
      for (const Record& t : device.texts()) {
        const double w = device.text_width(t.text, t.size);
        // Turned 90 degrees, a text runs up from its corner with its glyphs to the left.
        const Box box =
            t.angle == 90 ? Box{t.x - t.size, t.y, t.x, t.y + w} : Box{t.x, t.y, t.x + w, t.y + t.size};
        boxes.push_back({box, t.text});
      }
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
          const Box &a = boxes[i].box, &b = boxes[j].box;
          const bool meet = a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
          EXPECT_FALSE(meet) << column.name << ": '" << boxes[i].text << "' and '" << boxes[j].text << "'";
        }
      }
    }
  }
}

TEST(EstimatedPage, FittedCurveStaysInsideTheFrameAndReachesItsEdges) {
  const ColumnAnalysis column = copper();
  ASSERT_TRUE(column.mixture_valid());
  const Walk w = walk(recorded(geoscreen::draw_estimated_page, column));
  const Box frame = geoscreen::page_layout().frame;
  std::vector<Drawn> curve;
  for (const Drawn& d : lines_in(w, geoscreen::colours::curve))
    if (d.x0 < frame.x1 + 0.05) curve.push_back(d);  // the legend's key lies in the panel
  ASSERT_GT(curve.size(), 100u);
  bool meets_edge = false;
  for (const Drawn& d : curve) {
    EXPECT_TRUE(inside(frame, d.x0, d.y0) && inside(frame, d.x1, d.y1)) << d.x0 << " " << d.y0;
    meets_edge |= d.y1 == frame.y1 || d.y0 == frame.y0;
  }
  EXPECT_TRUE(meets_edge);  // this curve leaves the probability range, so it is cut
}

TEST(EstimatedPage, CurveInPixelsLiesInsideTheFrame) {
  constexpr int dpi = 60;
  auto device = plotting::CairoDevice::in_memory({plotting::letter_landscape, dpi});
  geoscreen::draw_estimated_page(*device, copper(), linear());
  device->close();
  const Box frame = geoscreen::page_layout().frame;
  const auto near_curve = [](std::uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return r > 0xA0 && g < 0x70 && b < 0x70;
  };
  int in_frame = 0;
  const int rows = static_cast<int>(8.5 * dpi), columns = 11 * dpi;
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < static_cast<int>(frame.x1 * dpi) + 3; ++col) {
      if (!near_curve(device->pixel(1, col, row))) continue;
      const double x = (col + 0.5) / dpi, y = 8.5 - (row + 0.5) / dpi;
      EXPECT_TRUE(inside(frame, x, y, 0.03)) << col << " " << row;
      ++in_frame;
    }
  }
  EXPECT_GT(in_frame, 200);
  // The frame's left edge is dark about half way up (where the curve
  // or a grid line does not cross it).
  const auto dark = [&](int col, int row) {
    const std::uint32_t rgb = device->pixel(1, col, row);
    return ((rgb >> 16) & 0xFF) < 0xB0;
  };
  const int middle = static_cast<int>((8.5 - (frame.y0 + frame.y1) / 2) * dpi);
  int dark_rows = 0;
  for (int row = middle - 20; row <= middle + 20; ++row)
    dark_rows += dark(static_cast<int>(frame.x0 * dpi), row) || dark(static_cast<int>(frame.x0 * dpi) - 1, row);
  EXPECT_GT(dark_rows, 30);
  (void)columns;
}

TEST(EstimatedPage, LegendNamesEachElementBesideAKeyInItsColour) {
  const ColumnAnalysis column = copper();
  const Walk w = walk(recorded(geoscreen::draw_estimated_page, column));
  const std::string words = panel_words(w);
  struct Entry {
    std::string text;
    Colour colour;
  };
  const Entry entries[] = {
      {"distinct value at its plotting position", geoscreen::colours::points},
      {"fitted mixture distribution", geoscreen::colours::curve},
      {"90% band about the empirical distribution", geoscreen::colours::band},
      {"Tukey fence (logs) = " + geoscreen::readable(column.tukey_upper_log) + ": the decision, " +
           std::to_string(column.anomalies.size()) + " anomalies",
       geoscreen::colours::tukey_log},
      {"Tukey fence = " + geoscreen::readable(column.tukey_upper), geoscreen::colours::tukey},
      {"median + 2 MAD = " + geoscreen::readable(column.median_2mad), geoscreen::colours::median_2mad},
      {"mixture background + 2 SD = " + geoscreen::readable(column.threshold(geoscreen::Threshold::mixture)),
       geoscreen::colours::background},
  };
  ASSERT_EQ(column.threshold_method, geoscreen::Threshold::tukey_log);
  const plotting::RecordingDevice device = recorded(geoscreen::draw_estimated_page, column);
  for (const Entry& e : entries) {
    EXPECT_NE(words.find(e.text), std::string::npos) << e.text << "\nin: " << words;
    // A key in that colour in the panel: a line, a marker or a fill.
    bool keyed = false;
    for (const Drawn& d : w.lines) keyed |= d.colour == e.colour && d.x0 > 8 && d.y0 == d.y1;
    for (const Mark& m : w.marks) keyed |= m.colour == e.colour && m.x > 8;
    Colour colour = 0;
    for (const Record& r : device.records()) {
      if (r.kind == Record::Kind::Colour) colour = r.colour;
      if (r.kind == Record::Kind::Fill && colour == e.colour && r.corners[0].x > 8) keyed = true;
    }
    EXPECT_TRUE(keyed) << e.text;
  }
  // The estimates themselves, in one line above the frame.
  const auto& m = column.mixture;
  EXPECT_TRUE(has_text(w, "Fitted mixture: background " + geoscreen::readable(m[3]) + ", measurement error " +
                              geoscreen::readable(m[2]) + ", anomalous proportion " +
                              geoscreen::readable(m[0]) + ", anomalous average " + geoscreen::readable(m[1]) +
                              "."));
}

TEST(EstimatedPage, InvalidEstimatesGiveNoCurveAndOneLineSayingWhy) {
  ColumnAnalysis column = copper();
  column.mixture_flag = 1;
  const Walk w = walk(recorded(geoscreen::draw_estimated_page, column));
  EXPECT_TRUE(lines_in(w, geoscreen::colours::curve).empty());
  EXPECT_TRUE(lines_in(w, geoscreen::colours::background).empty());
  // Said in words a reader knows, over the lines above the frame, and
  // where the explanation is.
  std::string above;
  for (const Record& t : w.texts)
    if (t.y > geoscreen::page_layout().strip.y0 && t.x < geoscreen::page_layout().frame.x1) above += t.text + " ";
  EXPECT_NE(above.find("No fitted mixture: the skewness and kurtosis do not fit a background with a fraction of "
                       "added anomalous values (the contamination index lies outside 0 to 1)."),
            std::string::npos)
      << above;
  EXPECT_NE(panel_words(w).find("see the report's glossary, and the manual's THE PAGES."), std::string::npos);
}

TEST(EstimatedPage, NoBandBelowThirtyFiveValues) {
  const plotting::RecordingDevice device = recorded(geoscreen::draw_estimated_page, copper(34));
  const Walk w = walk(device);
  EXPECT_EQ(panel_words(w).find("90% band"), std::string::npos);
  EXPECT_NE(panel_words(w).find("No band: it is drawn from 35 values on."), std::string::npos);
  const auto fills = std::count_if(device.records().begin(), device.records().end(),
                                   [](const Record& r) { return r.kind == Record::Kind::Fill; });
  EXPECT_EQ(fills, 0);
}

// Every threshold that applies is a vertical line where the page's own
// labelled ticks put its value, across the whole frame, the deciding one
// bolder than the rest; a threshold off the axis is only named. Each
// drawn one has its label in the strip above the frame, joined by a
// leader line that starts at the line's top.
TEST(Thresholds, EveryApplicableThresholdStandsAtItsValueTheDecidingOneBold) {
  struct Case {
    ColumnAnalysis column;
    PageFunction page;
    PageContext context;
  };
  // 1 to 20 and 26: hinges 6 and 16, so Tukey's fence 31 lies beyond the
  // values, near enough for the axis to reach it.
  std::vector<float> beyond_values = {26};
  for (int k = 1; k <= 20; ++k) beyond_values.push_back(static_cast<float>(k));
  const ColumnAnalysis beyond = geoscreen::analyse_column(column_of("Ni", beyond_values), {});
  ASSERT_EQ(beyond.tukey_upper, 31);
  const Case cases[] = {{beyond, geoscreen::draw_empirical_page, linear()},
                        {beyond, geoscreen::draw_empirical_page, context()},
                        {copper(), geoscreen::draw_empirical_page, linear()},
                        {copper(), geoscreen::draw_estimated_page, context()},
                        {gold(400, 0, 0), geoscreen::draw_empirical_page, context()}};
  const Box frame = geoscreen::page_layout().frame, labels = geoscreen::page_layout().labels;
  for (const Case& c : cases) {
    const bool log = geoscreen::value_axis(c.column, c.context).log;
    const Walk w = walk(recorded(c.page, c.column, c.context));
    const auto ticks = labelled_value_ticks(w);
    ASSERT_GE(ticks.size(), 2u);
    int drawn = 0;
    for (const geoscreen::Threshold t : geoscreen::all_thresholds) {
      const double value = c.column.threshold(t);
      if (std::isnan(value)) continue;
      const Colour colour = geoscreen::colours::threshold_colour(t);
      std::vector<Drawn> across, leaders;
      for (const Drawn& d : lines_in(w, colour)) {
        if (d.y0 == frame.y0 && d.y1 == frame.y1) across.push_back(d);
        if (d.y0 == frame.y1 && d.y1 > frame.y1 && d.y1 < labels.y1) leaders.push_back(d);
      }
      const double x = x_by_ticks(ticks, value, log);
      if (x < frame.x0 || x > frame.x1) {
        EXPECT_TRUE(across.empty()) << value;
        continue;
      }
      ++drawn;
      ASSERT_EQ(across.size(), 1u) << geoscreen::threshold_name(t) << " " << value;
      EXPECT_NEAR(across[0].x0, x, 1e-6) << value;
      EXPECT_EQ(across[0].x0, across[0].x1);
      const bool decides = t == c.column.threshold_method;
      EXPECT_EQ(across[0].width > 0.03, decides) << geoscreen::threshold_name(t);
      ASSERT_EQ(leaders.size(), 1u) << geoscreen::threshold_name(t);
      EXPECT_EQ(leaders[0].x0, across[0].x0);
      std::string label = std::string(geoscreen::threshold_name(t)) + " " + geoscreen::readable(value);
      if (decides) label += " (decides)";
      EXPECT_TRUE(std::any_of(w.texts.begin(), w.texts.end(), [&](const Record& r) {
        return r.text == label && r.y > frame.y1 && r.y < labels.y1;
      })) << label;
    }
    EXPECT_GE(drawn, 4) << c.column.name;
  }
}

TEST(Thresholds, FlaggedRepeatsAreCircledOnTheCurveWithTheirLevelsInTheStrip) {
  const ColumnAnalysis column = copper_single_precision();
  ASSERT_FALSE(column.flagged_repeats.empty());
  ASSERT_LT(column.flagged_repeats.size(), 60u);  // few enough to circle each one
  const Walk w = walk(recorded(geoscreen::draw_empirical_page, column, linear()));
  const auto ticks = labelled_value_ticks(w);
  const Box frame = geoscreen::page_layout().frame, strip = geoscreen::page_layout().strip;
  std::vector<Mark> circles;
  for (const Mark& m : w.marks)
    if (m.colour == geoscreen::colours::flagged && inside(frame, m.x, m.y)) circles.push_back(m);
  std::vector<Drawn> bars;
  for (const Drawn& d : lines_in(w, geoscreen::colours::flagged)) {
    if (d.x0 > frame.x1) continue;  // the legend
    // In the strip, never across the data.
    EXPECT_GE(std::min(d.y0, d.y1), strip.y0 - 1e-9);
    EXPECT_LE(std::max(d.y0, d.y1), strip.y1 + 1e-9);
    bars.push_back(d);
  }
  for (const auto& r : column.flagged_repeats) {
    const double x = x_by_ticks(ticks, r.value, false);
    // Ringed on the curve, the largest value too: around the plus sign of its own point.
    EXPECT_TRUE(std::any_of(circles.begin(), circles.end(), [&](const Mark& m) {
      return std::fabs(m.x - x) < 1e-6 && std::any_of(w.marks.begin(), w.marks.end(), [&](const Mark& p) {
               return p.colour == geoscreen::colours::points && p.x == m.x && p.y == m.y;
             });
    }))
        << r.value;
    // A bar at its value rising at least to its level (a bar stands for
    // the highest of the levels within its width).
    const double top = strip.y0 + r.significance * (strip.y1 - strip.y0);
    EXPECT_TRUE(std::any_of(bars.begin(), bars.end(), [&](const Drawn& d) {
      return std::fabs(d.x0 - x) <= 0.02 && std::max(d.y0, d.y1) >= top - 1e-6;
    })) << r.value;
  }
  EXPECT_EQ(circles.size(), column.flagged_repeats.size());
}

TEST(Thresholds, AColumnFlaggedAlmostEverywhereHasOnlyItsMostSignificantRepeatsCircled) {
  // Whole numbers 1 to 100, the number k written k times: every value repeats.
  std::vector<float> values;
  for (int k = 1; k <= 100; ++k) values.insert(values.end(), k, static_cast<float>(k));
  const ColumnAnalysis column = geoscreen::analyse_column(column_of("Pb", scrambled(values)),
                                                          {.engine = geoscreen::Engine::single_precision});
  ASSERT_GT(column.flagged_repeats.size(), 60u);
  const Walk w = walk(recorded(geoscreen::draw_empirical_page, column));
  const auto circles = std::count_if(w.marks.begin(), w.marks.end(), [](const Mark& m) {
    return m.colour == geoscreen::colours::flagged && m.x < geoscreen::page_layout().frame.x1;
  });
  EXPECT_EQ(circles, 60);
  EXPECT_NE(panel_words(w).find("(" + std::to_string(column.flagged_repeats.size()) +
                                "; the 60 most significant circled)"),
            std::string::npos)
      << panel_words(w);
}

TEST(LogAxis, LogarithmicWhenAllPositiveAndTheLargestAtLeastTwentyTimesTheSmallest) {
  const auto of = [](std::vector<float> values) {
    return geoscreen::analyse_column(column_of("x", values), {});
  };
  enum Asked { nothing, log, linear };
  struct Case {
    std::vector<float> values;
    Asked asked;
    bool log;
    std::string why;
  };
  const Case cases[] = {
      {{1, 2, 5, 19}, nothing, false, "linear value axis: largest / smallest = 19, below 20"},
      {{1, 2, 5, 21}, nothing, true, "logarithmic value axis: largest / smallest = 21"},
      {{0.5, 3, 10}, nothing, true, "logarithmic value axis: largest / smallest = 20"},  // exactly 20
      {{0, 1, 10, 100, 1e4}, nothing, false, "linear value axis: a value at or below 0"},
      {{-2, 1, 10, 100, 1e4}, nothing, false, "linear value axis: a value at or below 0"},
      {{1, 2, 3}, log, true, "logarithmic value axis, as asked (--log-axis)"},
      {{-1, 0, 5}, log, false, "linear value axis: fewer than 2 distinct values above 0 for --log-axis"},
      {{1, 10, 1e4}, linear, false, "linear value axis, as asked (--linear-axis)"},
  };
  for (const Case& c : cases) {
    PageContext asked = context(c.asked == log);
    asked.linear_axis = c.asked == linear;
    const geoscreen::ValueAxis axis = geoscreen::value_axis(of(c.values), asked);
    EXPECT_EQ(axis.log, c.log) << c.values.back();
    EXPECT_EQ(axis.why, c.why);
    // Every page says it, as a sentence of its notes.
    std::string sentence = c.why + ".";
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    for (const PageFunction page : page_functions) {
      const std::string words = panel_words(walk(recorded(page, of(c.values), asked)));
      EXPECT_NE(words.find(sentence), std::string::npos) << words;
    }
  }
}

TEST(LogAxis, PageSaysWhichAxisAndCountsTheValuesItLeavesOut) {
  const ColumnAnalysis column = gold(200, 7, 3);
  for (const PageFunction page : page_functions) {
    const Walk w = walk(recorded(page, column, context(true)));
    const std::string words = panel_words(w);
    EXPECT_NE(words.find("10 values not above 0 are left off the log axis."), std::string::npos) << words;
    EXPECT_NE(words.find("Logarithmic value axis, as asked (--log-axis)."), std::string::npos) << words;
    EXPECT_TRUE(has_text(w, "Au  (log scale)"));
    for (const Mark& m : w.marks) EXPECT_GE(m.x, geoscreen::page_layout().frame.x0);
  }
}

// The smallest columns the analysis takes, and one it does not: each page
// is drawn whole, its points inside the frame.
TEST(SmallColumns, EveryPageIsDrawnWholeWithItsPointsInTheFrame) {
  struct Case {
    std::vector<float> values;
    bool log_axis;
  };
  const Case cases[] = {{{1, 2}, false},
                        {{1, 1, 1, 2}, false},
                        {{-3, 0, 5, 7}, true},
                        {{2, 2, 2, 2, 9, 9}, true},
                        {{4, 4}, false}};
  const Box frame = geoscreen::page_layout().frame;
  for (const Case& c : cases) {
    const ColumnAnalysis column = geoscreen::analyse_column(column_of("Mo", c.values), {});
    for (const PageFunction page : page_functions) {
      const plotting::RecordingDevice device = recorded(page, column, context(c.log_axis));
      ASSERT_FALSE(device.records().empty());
      EXPECT_EQ(device.records().front().kind, Record::Kind::BeginPage);
      EXPECT_EQ(device.records().back().kind, Record::Kind::EndPage);
      const Walk w = walk(device);
      for (const Mark& m : w.marks) {
        if (m.x < frame.x1) {
          EXPECT_TRUE(inside(frame, m.x, m.y)) << c.values.back() << " " << m.x << " " << m.y;
        }
      }
      for (const Drawn& d : w.lines) EXPECT_TRUE(std::isfinite(d.x1) && std::isfinite(d.y1));
      if (!column.analysed) {
        EXPECT_TRUE(has_text(w, "This column was not analysed: only 1 distinct value."));
      }
    }
  }
}

TEST(Thinning, AllPointsUpToTheLimitThenWholeTailsAndAnEvenMiddle) {
  EXPECT_TRUE(geoscreen::points_shown(0, 100).empty());
  EXPECT_EQ(geoscreen::points_shown(5, 100), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(geoscreen::points_shown(100, 100).size(), 100u);
  for (const std::int32_t n : {101, 1000, 999999}) {
    const auto shown = geoscreen::points_shown(n, 100);
    ASSERT_EQ(shown.size(), 100u) << n;
    for (std::int32_t i = 0; i < 25; ++i) {
      EXPECT_EQ(shown[i], i);
      EXPECT_EQ(shown[75 + i], n - 25 + i);
    }
    std::set<std::int32_t> gaps;
    for (std::size_t i = 26; i < 75; ++i) gaps.insert(shown[i] - shown[i - 1]);
    EXPECT_LE(*gaps.rbegin() - *gaps.begin(), 1) << n;
    EXPECT_GT(*gaps.begin(), 0) << n;
  }
}

// Every page draws the largest value: its point is the rightmost of the
// page, at the largest value's place on the page's own value axis.
TEST(EveryValue, TheLargestIsDrawnOnEveryPage) {
  for (const ColumnAnalysis& column : {copper(), copper(40), gold(300, 0, 0), zinc_with_tail()}) {
    for (const PageFunction page : page_functions) {
      const Walk w = walk(recorded(page, column));
      const auto ticks = labelled_value_ticks(w);
      const bool log = geoscreen::value_axis(column, context()).log;
      double rightmost = -1;
      for (const Mark& m : w.marks)
        if (m.colour == geoscreen::colours::points && m.x < geoscreen::page_layout().frame.x1)
          rightmost = std::max(rightmost, m.x);
      EXPECT_NEAR(rightmost, x_by_ticks(ticks, column.distinct.back(), log), 1e-6) << column.name;
      EXPECT_NE(panel_words(w).find("Points: the i-th of n ordered values at (i - 0.5)/n, the largest too."),
                std::string::npos)
          << panel_words(w);
    }
  }
}

// The positions themselves: (i - 0.5)/n for the i-th of n, a distinct
// value at the last of its equal values.
TEST(EveryValue, PlottingPositionsAreIMinusAHalfOverN) {
  const ColumnAnalysis column = geoscreen::analyse_column(column_of("x", {3, 1, 2, 2, 5}), {});
  EXPECT_EQ(geoscreen::plotting_positions(column), (std::vector<double>{0.1, 0.5, 0.7, 0.9}));
}

// The ten largest anomalies are named beside their points: each label in
// the frame, clear of every point symbol, ring and other label (in the
// real font; the legend is right of the frame), and where a label had to
// move, a leader line from its point.
TEST(AnomalyLabels, TheTenLargestAreNamedClearOfPointsFrameAndEachOther) {
  for (const ColumnAnalysis& column : {zinc_with_tail(), copper(600), gold(5000, 30, 0)}) {
    ASSERT_FALSE(column.anomalies.empty());
    FontMeasured device;
    geoscreen::draw_empirical_page(device, column, with_ids());
    const Walk w = walk(device);
    const Box frame = geoscreen::page_layout().frame;
    std::vector<Box> labels;
    std::string named;
    for (std::size_t k = 0; k < w.texts.size(); ++k) {
      if (w.text_colours[k] != geoscreen::colours::labels) continue;
      const Record& t = w.texts[k];
      if (t.x > frame.x1) continue;  // the legend's line about them
      labels.push_back({t.x, t.y, t.x + device.text_width(t.text, t.size), t.y + t.size});
      named += t.text + ", ";
    }
    const std::size_t expected = std::min<std::size_t>(10, column.anomalies.size());
    for (std::size_t k = 0; k < expected; ++k) {
      const std::string id = "S-" + std::to_string(column.anomalies[k].row + 1);
      EXPECT_NE(named.find(id + ", "), std::string::npos) << column.name << ": " << id << " in " << named;
    }
    const auto meets = [](const Box& a, const Box& b) {
      return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
    };
    for (std::size_t i = 0; i < labels.size(); ++i) {
      EXPECT_TRUE(inside(frame, labels[i].x0, labels[i].y0) && inside(frame, labels[i].x1, labels[i].y1));
      for (std::size_t j = i + 1; j < labels.size(); ++j) EXPECT_FALSE(meets(labels[i], labels[j]));
      for (const Mark& m : w.marks) {
        if (m.x > frame.x1) continue;
        const double half = (m.code == 1 ? 0.13 : 0.075) / 2;
        EXPECT_FALSE(meets(labels[i], {m.x - half, m.y - half, m.x + half, m.y + half}))
            << column.name << " label " << i << " over a point at " << m.x << " " << m.y;
      }
    }
    EXPECT_NE(panel_words(w).find("Sample ids of the " + std::to_string(expected) + " largest anomalies beside their "
                                  "points."),
              std::string::npos)
        << panel_words(w);
  }
}

// The strip of step levels: with 1,000 steps of which 3 are flagged
// repeats, only those 3 are drawn, strongly, and the others are counted;
// with a few steps every one is drawn, the others faintly.
TEST(StepStrip, BeyondSixtyStepsOnlyTheFlaggedAreDrawnAndTheOthersCounted) {
  struct Case {
    int distinct;
    std::size_t faint;
    std::string note;
  };
  for (const Case& c : {Case{1000, 0, "Step levels: of 1000 steps only the flagged are drawn (997 others not)."},
                        Case{40, 37, ""}}) {
    // 1 ... distinct twice each (a step of some level), and three values 40 times more.
    std::vector<float> values;
    for (int v = 1; v <= c.distinct; ++v) values.insert(values.end(), 2, static_cast<float>(v));
    for (const int spike : {c.distinct / 5, c.distinct / 2, c.distinct * 4 / 5})
      values.insert(values.end(), 40, static_cast<float>(spike));
    const ColumnAnalysis column = geoscreen::analyse_column(column_of("Pb", scrambled(values)), {});
    ASSERT_EQ(column.flagged_repeats.size(), 3u);
    const Walk w = walk(recorded(geoscreen::draw_empirical_page, column));
    const Box strip = geoscreen::page_layout().strip;
    const auto in_strip = [&](Colour colour) {
      std::vector<Drawn> bars;
      for (const Drawn& d : lines_in(w, colour))
        if (d.x0 == d.x1 && d.y0 == strip.y0 && d.y1 > strip.y0 && d.x0 <= strip.x1) bars.push_back(d);
      return bars;
    };
    const std::vector<Drawn> strong = in_strip(geoscreen::colours::flagged), faint = in_strip(geoscreen::colours::steps);
    EXPECT_EQ(strong.size(), 3u) << c.distinct;
    EXPECT_EQ(faint.size(), c.faint) << c.distinct;
    for (const Drawn& f : faint)
      for (const Drawn& s : strong) EXPECT_LT(f.width, s.width);
    if (!c.note.empty()) {
      EXPECT_NE(panel_words(w).find(c.note), std::string::npos) << panel_words(w);
    }
  }
}

class LargeColumn : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    constexpr int n = 1000000;
    std::vector<float> values;
    values.reserve(n);
    for (int i = 0; i < n; ++i)
      values.push_back(static_cast<float>(std::exp(2 + 0.8 * logistic((i + 0.5) / n))));
    column = new ColumnAnalysis(geoscreen::analyse_column(column_of("Zn", scrambled(values)), {}));
  }
  static void TearDownTestSuite() { delete column; }
  static ColumnAnalysis* column;
};
ColumnAnalysis* LargeColumn::column = nullptr;

// A million distinct values: a point is left out only where a drawn one
// covers it, so the symbols are few, none of the plotted values lies
// farther than the spacing from a drawn symbol, and the page says so.
TEST_F(LargeColumn, PagesDrawOnlyThePointsNotCoveredAndSaySo) {
  ASSERT_GT(column->distinct.size(), 500000u);
  for (const PageFunction page : page_functions) {
    const Walk w = walk(recorded(page, *column));
    std::vector<Mark> points;
    for (const Mark& m : w.marks)
      if (m.colour == geoscreen::colours::points && m.x < geoscreen::page_layout().frame.x1) points.push_back(m);
    EXPECT_LT(points.size(), 3000u);
    EXPECT_GT(points.size(), 300u);
    const std::string plotted = std::to_string(column->distinct.size());
    EXPECT_NE(panel_words(w).find(std::to_string(points.size()) + " of the " + plotted +
                                  " distinct values are drawn; each other lies within 0.015 in of a drawn one."),
              std::string::npos)
        << panel_words(w);
    // Consecutive drawn points: a gap wider than the spacing in both
    // directions between two of them would hide a value that was left out.
    // The largest values, which labels point at, are drawn whatever their spacing.
    for (std::size_t i = 1; i + 2 * geoscreen::labelled_anomalies < points.size(); ++i) {
      const double dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y;
      EXPECT_GE(std::max(std::fabs(dx), std::fabs(dy)), geoscreen::min_point_spacing - 1e-12);
    }
  }
}

// The SVG text with cairo's surface numbers (id="surface12") taken out.
std::string without_surface_numbers(const std::string& svg) {
  const std::string mark = "id=\"surface";
  std::string out;
  std::size_t from = 0;
  for (std::size_t at; (at = svg.find(mark, from)) != std::string::npos;) {
    out.append(svg, from, at + mark.size() - from);
    from = at + mark.size();
    while (from < svg.size() && svg[from] >= '0' && svg[from] <= '9') ++from;
  }
  return out.append(svg, from);
}

TEST_F(LargeColumn, EachPageFileStaysUnderHalfAMegabyte) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("geoscreen-pages-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  for (const char* name : {"zn.pdf", "zn.png", "zn.svg"}) {
    std::string error;
    auto device =
        plotting::CairoDevice::open((folder / name).string(), error, {plotting::letter_landscape, 150, true});
    ASSERT_TRUE(device) << error;
    geoscreen::draw_column_pages(*device, *column, context());
    device->close();
    ASSERT_EQ(device->error(), "");
  }
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_LT(entry.file_size(), 500000u) << entry.path();
    ++files;
  }
  EXPECT_EQ(files, 7);  // one PDF, three PNG and three SVG pages
  std::filesystem::remove_all(folder);
}

// The report's picture of one page, for a page too heavy as SVG, is the
// very image the page file of --plots png holds: the same page, drawn
// whole, after the others were laid out as ever.
TEST(PagePicture, OnePageAsPngIsThatPageOfThePageFiles) {
  const auto folder = std::filesystem::temp_directory_path() / ("geoscreen-png-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::string error;
  {
    auto device = plotting::CairoDevice::open((folder / "cu.png").string(), error,
                                              {.page = geoscreen::page_size, .dots_per_inch = 60, .quick_png = true});
    ASSERT_TRUE(device) << error;
    geoscreen::draw_column_pages(*device, copper(), context());
    device->close();
  }
  const auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const geoscreen::Table table;
  const std::vector<ColumnAnalysis> columns = {copper()};
  const geoscreen::Screening screening{table, columns, {"Cu"}};
  for (const int page : {1, 2, 3}) {
    const std::string picture = geoscreen::png_page(screening, 0, context(), page, 60);
    ASSERT_GT(picture.size(), 1000u);
    EXPECT_TRUE(picture == read(folder / ("cu-" + std::to_string(page) + ".png"))) << page;
  }
  EXPECT_TRUE(geoscreen::png_page(screening, 0, context(), 4, 60).empty());
  std::filesystem::remove_all(folder);
}

// The report's pages carry their words as SVG text, each as wide as the
// page measured it, so a browser's find reaches a threshold on a page;
// no glyph outline is left.
TEST(PagePicture, TheReportsPagesHoldTheirWordsAsText) {
  const geoscreen::Table table;
  const std::vector<ColumnAnalysis> columns = {copper()};
  const geoscreen::Screening screening{table, columns, {"Cu"}};
  const std::vector<std::string> pages = geoscreen::svg_pages(screening, 0, context());
  ASSERT_EQ(pages.size(), 3u);
  const auto font = plotting::CairoDevice::svg_in_memory();
  const std::string title = "Cu in survey.csv,  n = 600";
  const std::string decision = "tukey-log " + geoscreen::readable(columns[0].tukey_upper_log) + " (decides)";
  char width[32];
  std::snprintf(width, sizeof width, "%.2f", font->text_width(decision, 0.09) * 72);
  for (const std::string& page : pages) {
    EXPECT_EQ(page.find("glyph"), std::string::npos);
    EXPECT_NE(page.find(">" + title + "</text>"), std::string::npos);
  }
  EXPECT_NE(pages[0].find("textLength=\"" + std::string(width) + "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"#A6A600\">" +
                          decision + "</text>"),
            std::string::npos)
      << pages[0].substr(pages[0].find("<g font-family"), 3000);
}

TEST(Reproducible, SameColumnAndDateGiveTheSameBytes) {
  setenv("SOURCE_DATE_EPOCH", "1767225600", 1);
  const auto pdf = [] {
    const auto path =
        std::filesystem::temp_directory_path() / ("geoscreen-same-" + std::to_string(getpid()) + ".pdf");
    std::string error;
    {
      auto device = plotting::CairoDevice::open(path.string(), error, {plotting::letter_landscape});
      PageContext c = context();
      c.date = geoscreen::run_date();
      geoscreen::draw_column_pages(*device, copper(), c);
      device->close();
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
  };
  const std::string first = pdf(), second = pdf();
  unsetenv("SOURCE_DATE_EPOCH");
  ASSERT_GT(first.size(), 1000u);
  EXPECT_EQ(first, second);
  // And the SVG pages, which carry no date of their own; cairo numbers its
  // surfaces through the process, the one thing a second drawing in the
  // same process changes (a rerun of the program starts the count afresh).
  const auto svg = [] {
    auto device = plotting::CairoDevice::svg_in_memory({plotting::letter_landscape});
    geoscreen::draw_column_pages(*device, copper(), context());
    device->close();
    const std::string pages = device->page_svg(1) + device->page_svg(2) + device->page_svg(3);
    return without_surface_numbers(pages);
  };
  const std::string svg_first = svg(), svg_second = svg();
  EXPECT_TRUE(svg_first == svg_second);
}

}  // namespace
