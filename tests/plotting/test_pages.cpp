#include "plotting/pages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "test_pages_support.h"

namespace {

using plotting::DistributionData;
using plotting::PlotPoints;
using plotting::Record;
using plotting::Segment;
using plotting_test::normal_quantile;
using plotting_test::RecordedPlot;
using plotting_test::Survey;

// n values 0, 1, ..., n - 1, each observed once.
Survey one_each(int n) {
  std::vector<std::pair<float, int>> counts;
  for (int v = 0; v < n; ++v) counts.push_back({static_cast<float>(v), 1});
  return Survey(counts);
}

// Ten observations, three of them not positive: -2 once, 0 twice, then
// 1, 2 (twice), 4, 8, 16, 32.
Survey ten_with_three_not_positive() {
  return Survey({{-2, 1}, {0, 2}, {1, 1}, {2, 2}, {4, 1}, {8, 1}, {16, 1}, {32, 1}});
}

PlotPoints points_of(std::int16_t kind) {
  PlotPoints points;
  points.value_axis_kind = kind;
  return points;
}

TEST(BottomProbability, TakesTheLargestMultipleOfTheDecadeBelowTheSmallestTail) {
  struct Row {
    float m;
    float p_low;
  };
  const Row rows[] = {
      // m        p_low
      {0.0041f, 0.004f},  // 4.1 in its decade: 4
      {0.0095f, 0.008f},  // no k up to 9 reaches 9.5: 8
      {0.055f, 0.05f},
      {0.25f, 0.2f},
      {0.1f, 0.08f},      // a whole decade lies one decade up: 8 of the one below
      {0.142857f, 0.1f},  // 1.43 in its decade: 1
  };
  for (const Row& r : rows) {
    EXPECT_FLOAT_EQ(plotting::bottom_probability(r.m), r.p_low) << r.m;
  }
}

TEST(PreparePoints, LogarithmicAxisStartsAtTheFirstPositiveValueAndRenormalizes) {
  Survey survey = ten_with_three_not_positive();
  PlotPoints points = points_of(plotting::logarithmic_axis);
  ASSERT_TRUE(plotting::prepare_points(survey.data(), points));

  EXPECT_EQ(points.first_index, 2);  // the third distinct value, 1
  EXPECT_EQ(points.n_plot, 5);       // 1, 2, 4, 8, 16; never the largest
  EXPECT_EQ(points.f_below, 0.3f);
  // 10 x (1 - 0.3f) is 6.99999988 in extended precision: truncated, 6.
  EXPECT_EQ(survey.n_obs, 6);
  EXPECT_NEAR(points.band_half_width, 1.224 / std::sqrt(6.0), 1e-6);

  const float values[] = {1, 2, 4, 8, 16};
  // (F - 0.3) / 0.7 at each plotted value.
  const double renormalized[] = {1.0 / 7, 3.0 / 7, 4.0 / 7, 5.0 / 7, 6.0 / 7};
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(points.plot_x[j], values[j]) << j;
    EXPECT_NEAR(points.plot_y[j], normal_quantile(renormalized[j]), 2e-5) << j;
  }
  // The gaps that follow the plotted values move to the front.
  const float midpoints[] = {1.5f, 3.0f, 6.0f, 12.0f};
  for (int j = 0; j < 4; ++j) EXPECT_EQ(survey.midpoints[j], midpoints[j]) << j;
  // Both tails are 1/7: the axis starts at 0.1.
  EXPECT_FLOAT_EQ(points.p_low, 0.1f);
  // Fewer than 35 observations: no band.
  EXPECT_EQ(survey.band_low[0], Survey::untouched);
  EXPECT_EQ(survey.band_high[0], Survey::untouched);
}

TEST(PreparePoints, LinearAxisKeepsEveryValueButTheLargest) {
  Survey survey = ten_with_three_not_positive();
  PlotPoints points = points_of(plotting::linear_axis);
  ASSERT_TRUE(plotting::prepare_points(survey.data(), points));

  EXPECT_EQ(points.first_index, 0);
  EXPECT_EQ(points.n_plot, 7);
  EXPECT_EQ(points.f_below, 0.0f);
  EXPECT_EQ(survey.n_obs, 10);
  const float values[] = {-2, 0, 1, 2, 4, 8, 16};
  const double edf[] = {0.1, 0.3, 0.4, 0.6, 0.7, 0.8, 0.9};
  for (int j = 0; j < 7; ++j) {
    EXPECT_EQ(points.plot_x[j], values[j]) << j;
    EXPECT_NEAR(points.plot_y[j], normal_quantile(edf[j]), 2e-5) << j;
  }
  EXPECT_FLOAT_EQ(points.p_low, 0.08f);  // both tails 0.1
}

TEST(PreparePoints, AllPositiveValuesPlotAlikeOnBothAxisKinds) {
  const std::vector<std::pair<float, int>> counts = {{3, 2}, {5, 1}, {9, 4}, {40, 2}, {870, 1}};
  Survey linear_survey(counts), log_survey(counts);
  PlotPoints linear = points_of(plotting::linear_axis);
  PlotPoints logarithmic = points_of(plotting::logarithmic_axis);
  ASSERT_TRUE(plotting::prepare_points(linear_survey.data(), linear));
  ASSERT_TRUE(plotting::prepare_points(log_survey.data(), logarithmic));

  EXPECT_EQ(logarithmic.first_index, 0);
  EXPECT_EQ(logarithmic.f_below, 0.0f);
  EXPECT_EQ(log_survey.n_obs, linear_survey.n_obs);
  ASSERT_EQ(logarithmic.n_plot, linear.n_plot);
  for (int j = 0; j < linear.n_plot; ++j) {
    EXPECT_EQ(logarithmic.plot_x[j], linear.plot_x[j]) << j;
    EXPECT_EQ(logarithmic.plot_y[j], linear.plot_y[j]) << j;
  }
  EXPECT_EQ(logarithmic.p_low, linear.p_low);
}

TEST(PreparePoints, NeedsTwoPointsBesideTheLargestValue) {
  struct Row {
    const char* what;
    std::int16_t kind;
    std::vector<std::pair<float, int>> counts;
    bool prepared;
  };
  const Row rows[] = {
      {"no positive value", plotting::logarithmic_axis, {{-3, 1}, {-1, 2}, {0, 4}}, false},
      {"one positive value", plotting::logarithmic_axis, {{-3, 1}, {0, 2}, {5, 1}}, false},
      {"two positive values", plotting::logarithmic_axis, {{-3, 1}, {2, 2}, {5, 1}}, false},
      {"three positive values", plotting::logarithmic_axis, {{-3, 1}, {2, 2}, {5, 1}, {7, 1}}, true},
      {"two values, linear", plotting::linear_axis, {{-3, 5}, {-1, 5}}, false},
      {"three values, linear", plotting::linear_axis, {{-3, 1}, {-2, 1}, {-1, 1}}, true},
  };
  for (const Row& r : rows) {
    Survey survey(r.counts);
    PlotPoints points = points_of(r.kind);
    EXPECT_EQ(plotting::prepare_points(survey.data(), points), r.prepared) << r.what;
    if (r.prepared) {
      EXPECT_EQ(points.n_plot, 2) << r.what;
    }
  }
}

TEST(PreparePoints, BandFromThirtyFiveObservationsClampedInsideTheUnitInterval) {
  Survey survey = one_each(35);
  PlotPoints points = points_of(plotting::linear_axis);
  ASSERT_TRUE(plotting::prepare_points(survey.data(), points));
  ASSERT_EQ(points.n_plot, 34);

  const double w = 1.224 / std::sqrt(35.0);  // 0.206894
  EXPECT_NEAR(points.band_half_width, w, 1e-6);
  // First point F = 1/35: the lower limit is clamped to 0.0001.
  EXPECT_NEAR(survey.band_low[0], normal_quantile(0.0001), 2e-4);
  EXPECT_NEAR(survey.band_high[0], normal_quantile(1.0 / 35 + w), 2e-5);
  // Last point F = 34/35: the upper limit is clamped to 0.9999.
  EXPECT_NEAR(survey.band_low[33], normal_quantile(34.0 / 35 - w), 2e-5);
  EXPECT_NEAR(survey.band_high[33], normal_quantile(0.9999), 2e-4);
  EXPECT_EQ(survey.band_low[34], Survey::untouched);
}

TEST(PreparePoints, BandCountsOnlyTheObservationsFromTheFirstPositiveValueOn) {
  // 40 observations of which 5 are not positive: 40 x 0.875 = 35 exactly.
  std::vector<std::pair<float, int>> counts = {{-1, 5}};
  for (int v = 1; v <= 35; ++v) counts.push_back({static_cast<float>(v), 1});
  Survey survey(counts);
  PlotPoints points = points_of(plotting::logarithmic_axis);
  ASSERT_TRUE(plotting::prepare_points(survey.data(), points));
  EXPECT_EQ(survey.n_obs, 35);
  EXPECT_NEAR(points.band_half_width, 1.224 / std::sqrt(35.0), 1e-6);
  EXPECT_NE(survey.band_low[0], Survey::untouched);
}

// A page drawn from prepared points, seen on the recording device.
class Pages : public RecordedPlot {
 protected:
  // Prepares survey's points and draws page 1 on page 1 of the recording.
  PlotPoints draw_empirical(Survey& survey, std::int16_t kind) {
    PlotPoints points = points_of(kind);
    EXPECT_TRUE(plotting::prepare_points(survey.data(), points));
    EXPECT_EQ(plotting::draw_empirical_page(survey.data(), points), 0);
    return points;
  }
  // Pages 1 and 2 (the estimated page is page 2 of the recording).
  PlotPoints draw_estimated(Survey& survey, std::int16_t kind) {
    PlotPoints points = draw_empirical(survey, kind);
    plotting::draw_estimated_page(survey.data(), points);
    return points;
  }
  std::vector<Record> dots(int page) const { return texts_saying(".", page); }
};

constexpr const char* legend = ". . 90% Confidence Interval about Empirical Distribution(+)";

// Values 1, 2, 3, 4 are plotted (8 is the largest) with the distribution
// 0.25, 0.5, 0.625, 0.75: both tails 0.25, so the axis runs from 0.2 to 0.8,
// and STEPR(1, 4, 7) starts the value axis at 1 with 0.5 per inch.
Survey four_points_with_gaps(float s1, float s2, float s3) {
  Survey survey({{1, 2}, {2, 2}, {3, 1}, {4, 1}, {8, 2}});
  survey.significance = {s1, s2, s3, 0.5f};
  return survey;
}

TEST_F(Pages, GapLinesRiseToTheSignificanceLevelWithinTheAxis) {
  // Significance 0 stays on the value axis (p = 0.2 at the origin), 0.5 is
  // the middle of the axis, 0.9999 is held at 0.8, the top.
  Survey survey = four_points_with_gaps(0.0f, 0.5f, 0.9999f);
  const PlotPoints points = draw_empirical(survey, plotting::linear_axis);
  ASSERT_FLOAT_EQ(points.p_low, 0.2f);
  ASSERT_FLOAT_EQ(points.plot_x[4], 1.0f);
  ASSERT_FLOAT_EQ(points.plot_x[5], 0.5f);

  // The gap lines are the last lines of the page: midpoints 1.5, 2.5, 3.5.
  const std::vector<Segment> s = segments();
  ASSERT_GE(s.size(), 3u);
  const double expected[3][2] = {{1.0, 0.0}, {3.0, 2.5}, {5.0, 5.0}};  // x, top
  for (int g = 0; g < 3; ++g) {
    const Segment& line = s[s.size() - 3 + g];
    EXPECT_NEAR(line.x1, expected[g][0], 1e-5) << g;
    EXPECT_NEAR(line.x2, expected[g][0], 1e-5) << g;
    EXPECT_NEAR(line.y1, 0.0, 1e-5) << g;
    EXPECT_NEAR(line.y2, expected[g][1], 1e-4) << g;
  }
}

TEST_F(Pages, PointsArePlusSignsAtTheirScaledPositions) {
  Survey survey = four_points_with_gaps(0.5f, 0.5f, 0.5f);
  draw_empirical(survey, plotting::linear_axis);
  // y: z(F) from z(0.2) = -0.841621 at the origin, 0.336648 per inch.
  const double z0 = normal_quantile(0.2), dz = -2 * z0 / 5;
  const double expected[4][2] = {{0, (normal_quantile(0.25) - z0) / dz},
                                 {2, (0 - z0) / dz},
                                 {4, (normal_quantile(0.625) - z0) / dz},
                                 {6, (normal_quantile(0.75) - z0) / dz}};
  const std::vector<Record> plus = symbols();
  ASSERT_EQ(plus.size(), 4u);
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(plus[j].code, 3) << j;
    EXPECT_NEAR(plus[j].x, expected[j][0], 1e-5) << j;
    EXPECT_NEAR(plus[j].y, expected[j][1], 1e-4) << j;
  }
}

TEST_F(Pages, LogarithmicValueAxisPlacesPointsAndGapsByDecades) {
  // 2, 20 and 200 are plotted: the axis starts at 1 with 3/7 decade per inch.
  Survey survey({{2, 2}, {20, 2}, {200, 2}, {900, 2}});
  survey.midpoints = {10.0f, 100.0f, 550.0f};
  survey.significance = {0.9999f, 0.9999f, 0.9999f};
  const PlotPoints points = draw_empirical(survey, plotting::logarithmic_axis);
  ASSERT_FLOAT_EQ(points.plot_x[3], 1.0f);
  ASSERT_FLOAT_EQ(points.plot_x[4], 3.0f / 7);

  const std::vector<Record> plus = symbols();
  ASSERT_EQ(plus.size(), 3u);
  const double decades[] = {std::log10(2.0), std::log10(20.0), std::log10(200.0)};
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(plus[j].x, decades[j] * 7 / 3, 1e-5) << j;

  // Two gap lines (the third gap follows the largest value), to the top.
  const std::vector<Segment> s = segments();
  ASSERT_GE(s.size(), 2u);
  const double x[] = {7.0 / 3, 14.0 / 3};
  for (int g = 0; g < 2; ++g) {
    const Segment& line = s[s.size() - 2 + g];
    EXPECT_NEAR(line.x1, x[g], 1e-5) << g;
    EXPECT_NEAR(line.x2, x[g], 1e-5) << g;
    EXPECT_NEAR(line.y2, 5.0, 1e-4) << g;
  }
}

TEST_F(Pages, BandDotsAndLegendFromThirtyFiveObservations) {
  struct Row {
    int observations;
    bool band;
  };
  for (const Row r : {Row{34, false}, Row{35, true}}) {
    restart();
    Survey survey = one_each(r.observations);
    draw_estimated(survey, plotting::linear_axis);
    EXPECT_EQ(!dots(2).empty(), r.band) << r.observations;
    const std::vector<Record> legends = texts_saying(legend, 2);
    ASSERT_EQ(legends.size(), r.band ? 1u : 0u) << r.observations;
    if (!r.band) continue;
    EXPECT_NEAR(legends[0].x, 0.2222, 1e-5);
    EXPECT_NEAR(legends[0].y, 5.4444, 1e-4);
    EXPECT_NEAR(legends[0].size, 0.1111, 1e-6);
  }
}

TEST_F(Pages, BandDotsLieInsideTheFrameAndSkipThePointAtTheLeftEnd) {
  // Values 0 ... 33 are plotted: STEPR(0, 33, 7) starts at 0 with 4.8 per
  // inch, so the point at 0 would put its dot 0.0556 inch left of the axis.
  Survey survey = one_each(35);
  draw_estimated(survey, plotting::linear_axis);
  const std::vector<Record> band = dots(2);
  ASSERT_FALSE(band.empty());
  bool second_point_has_a_dot = false;
  for (const Record& dot : band) {
    EXPECT_GE(dot.x, 0.0);
    EXPECT_LE(dot.x, 7.0);
    EXPECT_GE(dot.y, 0.0);
    EXPECT_LE(dot.y, 5.0);
    EXPECT_NEAR(dot.size, 0.1111, 1e-6);
    // Each dot sits half its height left of a point v / 4.8.
    const double v = (dot.x + 0.1111 / 2) * 4.8;
    EXPECT_NEAR(v, std::round(v), 1e-3) << dot.x;
    EXPECT_GE(std::round(v), 1.0) << dot.x;
    if (std::round(v) == 1.0) second_point_has_a_dot = true;
  }
  EXPECT_TRUE(second_point_has_a_dot);
}

TEST_F(Pages, EstimatedCurveIsDashedInPenTwoWithAFloorButNoCeiling) {
  // Background 10 with error 0.5: at 0 the estimate is far below p_low and
  // held there; at 33 it is 1 less about 1e-11, far above the frame.
  Survey survey = one_each(35);
  const PlotPoints points = draw_estimated(survey, plotting::linear_axis);
  EXPECT_EQ(points.plot_y[0], 0.0f);
  EXPECT_GT(points.plot_y[33], 5.0f);
  // Points and band were turned into inches.
  EXPECT_NEAR(points.plot_x[1], 1 / 4.8, 1e-5);

  std::vector<int> pens;
  for (const Record& r : records_of(Record::Kind::Pen, 2)) pens.push_back(r.code);
  EXPECT_EQ(pens, (std::vector<int>{2, 1}));
  bool dashed = false;
  for (const Record& r : records_of(Record::Kind::Dash, 2)) dashed = dashed || r.size > 0;
  EXPECT_TRUE(dashed);
  // The part of the curve above the frame is cut at the page's edge: the
  // device sees no infinite or runaway coordinate.
  for (const Segment& line : segments(2)) {
    EXPECT_TRUE(std::isfinite(line.y2) && line.y2 <= plotting::page_height) << line.y2;
  }
}

TEST_F(Pages, TransformationPageShowsEveryValueButTheLargest) {
  // Values 1, 2, 3 with distribution 0.25, 0.75, 1: two points.
  // y: STEPR(-0.6745, 0.6745, 5) gives -0.7 and 0.3 per inch, one decimal;
  // x: STEPR(1, 2, 7) gives 1 and 0.2 per inch, one decimal.
  Survey survey({{1, 1}, {2, 2}, {3, 1}});
  PlotPoints points = points_of(plotting::linear_axis);
  plotting::draw_transformation_page(survey.data(), points);

  const std::vector<Record> plus = symbols();
  ASSERT_EQ(plus.size(), 2u);
  EXPECT_NEAR(plus[0].x, 0.0, 1e-5);
  EXPECT_NEAR(plus[0].y, (normal_quantile(0.25) + 0.7) / 0.3, 1e-4);
  EXPECT_NEAR(plus[1].x, 5.0, 1e-5);
  EXPECT_NEAR(plus[1].y, (normal_quantile(0.75) + 0.7) / 0.3, 1e-4);

  for (const char* label : {"1.0", "1.2", "1.4", "1.6", "1.8", "2.0", "2.2", "2.4"}) {
    EXPECT_EQ(texts_saying(label).size(), 1u) << label;
  }
  for (const char* label : {"-0.7", "-0.4", "-0.1", "0.2", "0.5", "0.8"}) {
    EXPECT_EQ(texts_saying(label).size(), 1u) << label;
  }
  const std::vector<Record> title = texts_saying("Normalizing Transformation");
  ASSERT_EQ(title.size(), 1u);
  EXPECT_EQ(title[0].angle, 90);
  EXPECT_LT(title[0].x, 0.0);
  EXPECT_EQ(texts_saying("Cu ppm").size(), 1u);
}

TEST_F(Pages, TransformationPageTakesNonPositiveValuesWhateverTheAxisKind) {
  Survey survey = ten_with_three_not_positive();
  PlotPoints points = points_of(plotting::logarithmic_axis);
  plotting::draw_transformation_page(survey.data(), points);
  EXPECT_EQ(symbols().size(), 7u);
  EXPECT_EQ(points.plot_x[0], -2.0f);
}

TEST_F(Pages, TransformationPageValueNumbersGoAboveAnUnnamedAxis) {
  for (const plotting_test::NamedAxisCase& r : plotting_test::named_axis_cases) {
    restart();
    Survey survey({{1, 1}, {2, 2}, {3, 1}}, r.name);
    PlotPoints points = points_of(plotting::linear_axis);
    plotting::draw_transformation_page(survey.data(), points);
    const std::vector<Record> first_number = texts_saying("1.0");
    ASSERT_EQ(first_number.size(), 1u) << r.name;
    EXPECT_EQ(first_number[0].y > 0, r.numbers_above) << "'" << r.name << "'";
  }
}

}  // namespace
