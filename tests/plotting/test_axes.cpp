/*
 * Checks the two rounding helpers by themselves, then the axes as AXES draws them, in inches from
 * the corner where the axes meet. The axis tests go through the fixture's draw, which lays out the
 * arrays, calls AXES and hands back its status. What was drawn is read from the recorded segments
 * and texts, sorted by position into ticks, probability labels and value axis texts. The arrays
 * stay in the fixture, so the scaling stored behind the data can be read once draw has returned.
 */
#include "plotting/axes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "test_pages_support.h"

namespace {

using plotting::Record;
using plotting_test::RecordedPlot;

constexpr float h = plotting::text_height;

// Whole numbers are the telling rows: mode 2 takes 20 to 21, and mode 1 takes -23 to -24 but
// leaves 0 and cuts 12.7 to 12. The last two rows expect modes other than 2 to act as mode 1.
TEST(Grint, MovesWholeNumbersOneStepInItsDirection) {
  struct Row {
    float x;
    std::int16_t mode;
    float expected;
  };
  const Row rows[] = {
      // x      mode  expected
      {20.0f, 2, 21.0f},   {0.0f, 2, 1.0f},     {12.3f, 2, 13.0f},   {-2.7f, 2, -2.0f},
      {-23.0f, 1, -24.0f}, {-2.7f, 1, -3.0f},   {12.7f, 1, 12.0f},   {0.0f, 1, 0.0f},
      {5.5f, 0, 5.0f},     {-5.5f, 7, -6.0f},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(plotting::GRINT(r.x, r.mode), r.expected) << r.x << " mode " << r.mode;
  }
}

TEST(Stepr, RoundsStartDownAndStepUpToAPowerOfTen) {
  struct Row {
    float low, high, length;
    float first, step;
    std::int16_t decimals;
  };
  const Row rows[] = {
      // low    high    length  first   step   decimals
      {3.2f, 87.5f, 7, 3.0f, 13.0f, 0},
      {0.0f, 10.0f, 5, 0.0f, 2.1f, 1},
      {-2.3f, 4.1f, 5, -2.4f, 1.4f, 1},
      {0.013f, 0.097f, 7, 0.01f, 0.02f, 2},
  };
  for (const Row& r : rows) {
    // No row expects -1, so an output left unwritten fails.
    float first = -1, step = -1;
    std::int16_t decimals = -1;
    plotting::STEPR(r.low, r.high, r.length, first, step, decimals);
    EXPECT_FLOAT_EQ(first, r.first) << r.low << ".." << r.high;
    EXPECT_FLOAT_EQ(step, r.step) << r.low << ".." << r.high;
    EXPECT_EQ(decimals, r.decimals) << r.low << ".." << r.high;
  }
}

// The frame of a distribution page drawn from points at 1 and 8.
class Axes : public RecordedPlot {
 protected:
  // Runs AXES on a copy of the values, with a 7 inch value axis, a 5 inch probability axis and a
  // tick every 0.05. A status of -1 means AXES never set it.
  std::int16_t draw(std::int16_t kind, float p_low, const std::string& name = "Cu ppm",
                    std::vector<float> values = {1.0f, 8.0f}) {
    xs = values;
    const auto n = static_cast<std::int16_t>(xs.size());
    // Two slots past the n values take the first value and the step per inch; -7 marks them as not
    // yet written.
    xs.resize(n + 2, -7.0f);
    ys.assign(n + 2, -7.0f);
    const std::string field = plotting_test::padded_name(name);
    std::int16_t status = -1;
    plotting::AXES(kind, 7.0f, 5.0f, h, field, static_cast<std::int16_t>(name.size()),
                   "Empirical Distribution", 22, xs.data(), ys.data(), n, p_low, 0.05f, status);
    return status;
  }
  // The short horizontal strokes left of the probability axis, bottom up.
  std::vector<double> tick_heights() const {
    std::vector<double> out;
    for (const plotting::Segment& s : segments()) {
      // A tick runs from the axis to half a text height left of it. The height test below drops
      // the end ticks at 0 and 5 inches, which belong to the axis line.
      const bool tick = std::fabs(s.y1 - s.y2) < 1e-6 && std::fabs(s.x1) < 1e-4 &&
                        std::fabs(s.x2 + h / 2) < 1e-4;
      if (tick && s.y1 > 1e-4 && s.y1 < 5 - 1e-4) out.push_back(s.y1);
    }
    return out;
  }
  // Texts left of the probability axis, at the numbers' left edge.
  std::vector<Record> probability_labels() const {
    // The numbers start about 1.24 inches left of the axis. The angle test keeps out texts that
    // read upwards, such as the title.
    const double xn = -(5.5 * h + 0.02);
    std::vector<Record> out;
    for (const Record& r : texts())
      if (std::fabs(r.x - xn) < 1e-4 && r.angle == 0) out.push_back(r);
    return out;
  }
  // Horizontal texts right of the probability axis: the value axis.
  std::vector<Record> value_axis_texts() const {
    std::vector<Record> out;
    for (const Record& r : texts())
      if (r.x > -0.5 && r.angle == 0) out.push_back(r);
    return out;
  }

  // After draw, element n holds an axis's first value and n + 1 its step per inch.
  std::vector<float> xs, ys;
};

TEST_F(Axes, TicksEveryStepBetweenTheLimitsAndLabelsThoseClearOfTheLastLabel) {
  ASSERT_EQ(draw(plotting::linear_axis, 0.003f), 0);
  // Heights from the exact normal quantiles: z(0.003) = -2.74778 at the
  // origin, 1.09911 per inch. A label needs more than h = 0.2222 inch from
  // the last label (0.15 and 0.90 clear it by under a thousandth).
  struct Tick {
    const char* label;
    double y;
    bool labelled;
  };
  const Tick ticks[] = {
      {"0.050", 1.0035, true},  {"0.100", 1.3340, true},  {"0.150", 1.5570, true},
      {"0.200", 1.7343, false}, {"0.250", 1.8863, true},  {"0.300", 2.0229, false},
      {"0.350", 2.1494, true},  {"0.400", 2.2695, false}, {"0.450", 2.3857, true},
      {"0.500", 2.5000, false}, {"0.550", 2.6143, true},  {"0.600", 2.7305, false},
      {"0.650", 2.8506, true},  {"0.700", 2.9771, false}, {"0.750", 3.1137, true},
      {"0.800", 3.2657, false}, {"0.850", 3.4430, true},  {"0.900", 3.6660, true},
      {"0.950", 3.9965, true},
  };
  const std::vector<double> heights = tick_heights();
  ASSERT_EQ(heights.size(), std::size(ticks));
  // The two limits are labelled first, top before bottom, then the ticks upwards; the comparison
  // depends on this order.
  std::vector<std::string> expected_labels = {"0.997", "0.003"};
  std::vector<double> expected_label_y = {5 - h / 2, -h / 2};
  for (std::size_t i = 0; i < std::size(ticks); ++i) {
    EXPECT_NEAR(heights[i], ticks[i].y, 5e-4) << ticks[i].label;
    if (!ticks[i].labelled) continue;
    expected_labels.push_back(ticks[i].label);
    // A text's y is its lower edge, so half a height less centres it on the tick.
    expected_label_y.push_back(ticks[i].y - h / 2);
  }
  const std::vector<Record> labels = probability_labels();
  ASSERT_EQ(labels.size(), expected_labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i].text, expected_labels[i]);
    EXPECT_NEAR(labels[i].y, expected_label_y[i], 5e-4) << expected_labels[i];
  }
}

TEST_F(Axes, TickWithinHalfAHeightAboveTheBottomLimitIsNotLabelled) {
  // p_low 0.045: the tick at 0.05 lies 0.0745 inch up, 0.186 inch from the
  // bottom label's reference at -h/2; the tick at 0.10 (0.610 inch) is clear.
  ASSERT_EQ(draw(plotting::linear_axis, 0.045f), 0);
  const std::vector<double> heights = tick_heights();
  ASSERT_GE(heights.size(), 2u);
  EXPECT_NEAR(heights[0], 0.0745, 5e-4);
  EXPECT_NEAR(heights[1], 0.6102, 5e-4);
  const std::vector<Record> labels = probability_labels();
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(labels[0].text, "0.955");
  EXPECT_EQ(labels[1].text, "0.045");
  // The label after the limits is 0.100, although the tick at 0.05 was drawn.
  EXPECT_EQ(labels[2].text, "0.100");
}

TEST_F(Axes, DrawsTheAxisWithEndTicksAndTheTitleReadingUpwards) {
  ASSERT_EQ(draw(plotting::linear_axis, 0.003f), 0);
  const std::vector<plotting::Segment> s = segments();
  ASSERT_GE(s.size(), 3u);
  // One unbroken pen path: in along the top tick, down the axis, out along the bottom tick.
  const double expected[3][4] = {{-h / 2, 5, 0, 5}, {0, 5, 0, 0}, {0, 0, -h / 2, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(s[i].x1, expected[i][0], 1e-5) << i;
    EXPECT_NEAR(s[i].y1, expected[i][1], 1e-5) << i;
    EXPECT_NEAR(s[i].x2, expected[i][2], 1e-5) << i;
    EXPECT_NEAR(s[i].y2, expected[i][3], 1e-5) << i;
  }
  const std::vector<Record> title = texts_saying("Empirical Distribution");
  ASSERT_EQ(title.size(), 1u);
  EXPECT_NEAR(title[0].x, -(5.5 * h + 0.02) - h, 1e-5);
  EXPECT_NEAR(title[0].y, 3 * h, 1e-5);
  EXPECT_EQ(title[0].angle, 90);
}

TEST_F(Axes, StoresTheScalingOfBothAxes) {
  ASSERT_EQ(draw(plotting::linear_axis, 0.003f), 0);
  // STEPR(1, 8, 7): first 1.0, step 1.1 per inch.
  EXPECT_FLOAT_EQ(xs[2], 1.0f);
  EXPECT_FLOAT_EQ(xs[3], 1.1f);
  EXPECT_NEAR(ys[2], -2.74778, 2e-4);
  // The limits lie evenly about zero, so the 5 inches span twice 2.74778, or 1.09911 per inch.
  EXPECT_NEAR(ys[3], 2 * 2.74778 / 5, 2e-4);
}

// The smallest value, 3, puts the start at 1, stored as the value and not as its logarithm. The
// axis runs to 1000, above 870: three decades over 7 inches.
TEST_F(Axes, LogarithmicAxisStartsAtThePowerOfTenBelowTheSmallestValue) {
  ASSERT_EQ(draw(plotting::logarithmic_axis, 0.003f, "Cu ppm", {3.0f, 50.0f, 870.0f}), 0);
  EXPECT_FLOAT_EQ(xs[3], 1.0f);
  EXPECT_FLOAT_EQ(xs[4], 3.0f / 7.0f);
}

// At 0.5 the lower and upper limits meet, and above it they would cross, leaving no range to
// scale. The call returns 1 and the scaling slots keep their -7.
TEST_F(Axes, LowLimitOfOneHalfOrMoreDrawsNothing) {
  for (const float p_low : {0.5f, 0.6f}) {
    restart();
    EXPECT_EQ(draw(plotting::linear_axis, p_low), 1) << p_low;
    EXPECT_TRUE(segments().empty()) << p_low;
    EXPECT_TRUE(texts().empty()) << p_low;
    EXPECT_EQ(xs[2], -7.0f);
    EXPECT_EQ(ys[2], -7.0f);
  }
}

TEST_F(Axes, ValueAxisNumbersGoBelowANamedAxisAndAboveAnUnnamedOne) {
  for (const plotting_test::NamedAxisCase& r : plotting_test::named_axis_cases) {
    restart();
    ASSERT_EQ(draw(plotting::linear_axis, 0.003f, r.name), 0);
    const std::vector<Record> value_texts = value_axis_texts();
    int numbers = 0;
    for (const Record& t : value_texts) {
      // A text with any other character is the axis name, not a number.
      if (t.text.find_first_not_of("0123456789.-") != std::string::npos) continue;
      ++numbers;
      EXPECT_EQ(t.y > 0, r.numbers_above) << "'" << r.name << "' number " << t.text;
    }
    EXPECT_EQ(numbers, 8) << "'" << r.name << "'";  // one an inch, 0 to 7
    EXPECT_EQ(texts_saying("Cu ppm").size(), std::string(r.name).empty() ? 0u : 1u);
  }
}

}  // namespace
