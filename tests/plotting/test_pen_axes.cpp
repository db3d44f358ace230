// The axis calls of the pen library on the recording device, where every
// character is one height wide: ticks every inch (every decade on a
// logarithmic axis), numbers centred on their ticks on the side the count's
// sign chooses, the title centred beyond them, and SCALG's scaling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "plotting/pen.h"
#include "plotting/recording_device.h"

namespace {

using plotting::Record;
using plotting::Segment;

constexpr double tolerance = 1e-5;
constexpr float hn = 0.2222f;  // numbers and titles
constexpr float he = 0.1111f;  // exponents
constexpr float tick = 0.1111f;

class PenAxis : public ::testing::Test {
 protected:
  void SetUp() override {
    plotting::set_device(&device);
    plotting::PLOTS(0, 0, 3);
    plotting::PLOT(2, 2, -3);
  }
  void TearDown() override { plotting::set_device(nullptr); }

  void style(std::int16_t decimals) { plotting::STAXIS(hn, hn, he, tick, decimals); }

  // Texts and lines relative to the origin at (2, 2).
  std::vector<Record> texts() const {
    std::vector<Record> out = device.texts();
    for (Record& r : out) {
      r.x -= 2;
      r.y -= 2;
    }
    return out;
  }
  std::vector<Segment> segments() const {
    std::vector<Segment> out = device.segments();
    for (Segment& s : out) {
      s.x1 -= 2;
      s.x2 -= 2;
      s.y1 -= 2;
      s.y2 -= 2;
    }
    return out;
  }
  // Upright texts of number height: the numbers of the ticks.
  std::vector<Record> numbers(float height = hn) const {
    std::vector<Record> out;
    for (const Record& r : texts())
      if (r.angle == 0 && std::fabs(r.size - height) < tolerance) out.push_back(r);
    return out;
  }
  std::vector<std::string> number_texts(float height = hn) const {
    std::vector<std::string> out;
    for (const Record& r : numbers(height)) out.push_back(r.text);
    return out;
  }
  // Strokes across a horizontal axis at y = 0, as (x, length below), left to right.
  struct Tick {
    double x, length;
  };
  std::vector<Tick> ticks_below() const {
    std::vector<Tick> out;
    for (const Segment& s : segments()) {
      if (std::fabs(s.x1 - s.x2) > tolerance || std::fabs(s.y1) > tolerance || s.y2 >= 0) continue;
      out.push_back({s.x1, -s.y2});
    }
    std::sort(out.begin(), out.end(), [](const Tick& a, const Tick& b) { return a.x < b.x; });
    return out;
  }
  std::optional<Record> text_saying(const std::string& text) const {
    for (const Record& r : texts())
      if (r.text == text) return r;
    return std::nullopt;
  }

  plotting::RecordingDevice device;
};

// ---------------------------------------------------------------- AXIS

TEST_F(PenAxis, AxisNumbersEveryInchFromFirstByDelta) {
  struct Row {
    float first, delta;
    std::int16_t decimals;
    float len;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {3, 13, 0, 7, {"3", "16", "29", "42", "55", "68", "81", "94"}},
      {-2.4f, 1.4f, 1, 7, {"-2.4", "-1.0", "0.4", "1.8", "3.2", "4.6", "6.0", "7.4"}},
      {0.01f, 0.02f, 2, 7, {"0.01", "0.03", "0.05", "0.07", "0.09", "0.11", "0.13", "0.15"}},
      {5, -1, 0, 3, {"5", "4", "3", "2"}},
      {0, 98, 0, 2, {"0", "98", "196"}},  // below 99: not scaled
      {0, 2.5f, 2, 5.5f, {"0.00", "2.50", "5.00", "7.50", "10.00", "12.50"}},
  };
  // Small numbers, so that none is too wide for its inch (each character of
  // the recording device is as wide as it is high).
  constexpr float small = 0.1f;
  for (const Row& r : rows) {
    device.clear();
    plotting::STAXIS(small, hn, he, tick, r.decimals);
    plotting::AXIS(0, 0, "", 0, r.len, 0, r.first, r.delta);
    EXPECT_EQ(number_texts(small), r.expected) << r.first << " by " << r.delta;
  }
}

TEST_F(PenAxis, AxisBelowItsLineWithANegativeCount) {
  style(0);
  plotting::AXIS(0, 0, "Cu ppm    ", -6, 7, 0, 3, 13);
  const std::vector<Segment> lines = segments();
  ASSERT_FALSE(lines.empty());
  // The axis line, then a tick of the STAXIS length on the numbers' side.
  EXPECT_NEAR(lines[0].x1, 0, tolerance);
  EXPECT_NEAR(lines[0].x2, 7, tolerance);
  EXPECT_NEAR(lines[0].y1, 0, tolerance);
  EXPECT_NEAR(lines[0].y2, 0, tolerance);
  const std::vector<Tick> ticks = ticks_below();
  ASSERT_EQ(ticks.size(), 8u);
  for (int k = 0; k <= 7; ++k) {
    EXPECT_NEAR(ticks[k].x, k, tolerance);
    EXPECT_NEAR(ticks[k].length, tick, tolerance);
  }
  // Each number centred under its tick, clear of it.
  const std::vector<Record> labels = numbers();
  ASSERT_EQ(labels.size(), 9u);  // 8 numbers and the title, all upright
  double lowest = 0;
  for (int k = 0; k <= 7; ++k) {
    const Record& n = labels[k];
    EXPECT_NEAR(n.x + n.text.size() * hn / 2, k, tolerance) << n.text;
    EXPECT_LE(n.y + hn, -tick) << n.text;
    lowest = std::min(lowest, n.y);
  }
  const std::optional<Record> title = text_saying("Cu ppm");
  ASSERT_TRUE(title);
  EXPECT_NEAR(title->x + 6 * hn / 2, 3.5, tolerance);
  EXPECT_LE(title->y + hn, lowest);
  EXPECT_EQ(title->angle, 0);
}

TEST_F(PenAxis, AxisAboveItsLineWithACountOfZeroOrMore) {
  for (const std::int16_t nc : {0, 4}) {
    device.clear();
    style(0);
    plotting::AXIS(0, 0, "Name", nc, 3, 0, 0, 1);
    const std::vector<Record> labels = numbers();
    ASSERT_EQ(labels.size(), nc == 0 ? 4u : 5u);
    for (int k = 0; k <= 3; ++k) EXPECT_GE(labels[k].y, tick) << nc;
    EXPECT_TRUE(ticks_below().empty());
    if (nc > 0) {
      const std::optional<Record> title = text_saying("Name");
      ASSERT_TRUE(title);
      EXPECT_GE(title->y, labels[0].y + hn);
    }
  }
}

TEST_F(PenAxis, AxisAtNinetyDegreesHasNumbersAndTitleOnItsLeft) {
  style(2);
  const std::string title = "Normalizing Transformation";
  plotting::AXIS(0, 0, title, 26, 5, 90, -2.5f, 1);
  const std::vector<Segment> lines = segments();
  ASSERT_FALSE(lines.empty());
  EXPECT_NEAR(lines[0].x1, 0, tolerance);
  EXPECT_NEAR(lines[0].x2, 0, tolerance);
  EXPECT_NEAR(lines[0].y2 - lines[0].y1, 5, tolerance);
  // Ticks to the left at every inch.
  std::vector<double> tick_heights;
  for (const Segment& s : lines) {
    if (std::fabs(s.y1 - s.y2) < tolerance && std::fabs(s.x1) < tolerance) {
      EXPECT_NEAR(s.x2, -tick, tolerance);
      tick_heights.push_back(s.y1);
    }
  }
  EXPECT_EQ(tick_heights, (std::vector<double>{0, 1, 2, 3, 4, 5}));
  // Upright numbers, centred on their ticks' heights, ending left of them.
  const std::vector<Record> labels = numbers();
  const std::vector<std::string> expected = {"-2.50", "-1.50", "-0.50", "0.50", "1.50", "2.50"};
  ASSERT_EQ(labels.size(), expected.size());
  double leftmost = 0;
  for (std::size_t k = 0; k < labels.size(); ++k) {
    EXPECT_EQ(labels[k].text, expected[k]);
    EXPECT_NEAR(labels[k].y + hn / 2, k, tolerance);
    EXPECT_LE(labels[k].x + labels[k].text.size() * hn, -tick);
    leftmost = std::min(leftmost, labels[k].x);
  }
  // The title reads upwards, centred along the axis, left of the numbers.
  const std::optional<Record> t = text_saying(title);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->angle, 90);
  EXPECT_NEAR(t->y + 26 * hn / 2, 2.5, tolerance);
  EXPECT_LE(t->x, leftmost);
}

TEST_F(PenAxis, LargeAndSmallStepsAreScaledByAPowerOfTenAfterTheTitle) {
  struct Row {
    float delta;
    const char* exponent;  // nullptr: not scaled
    std::vector<std::string> numbers;
  };
  const Row rows[] = {
      {250, "2", {"0.00", "2.50", "5.00", "7.50"}},
      {99, "1", {"0.00", "9.90", "19.80", "29.70"}},
      {0.005f, "-3", {"0.00", "5.00", "10.00", "15.00"}},
      {0.0099f, "-3", {"0.00", "9.90", "19.80", "29.70"}},
      {98.9f, nullptr, {"0.00", "98.90", "197.80", "296.70"}},
      {0.01f, nullptr, {"0.00", "0.01", "0.02", "0.03"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.delta);
    device.clear();
    plotting::STAXIS(0.1f, hn, he, tick, 2);  // numbers narrow enough for every inch
    plotting::AXIS(0, 0, "Cu", -2, 3, 0, 0, r.delta);
    std::vector<std::string> got;
    const Record* exponent = nullptr;
    const Record* title = nullptr;
    const std::vector<Record> all = texts();
    for (const Record& t : all) {
      if (t.text.rfind("Cu", 0) == 0) {
        title = &t;
      } else if (std::fabs(t.size - he) < tolerance) {
        exponent = &t;
      } else {
        got.push_back(t.text);
      }
    }
    EXPECT_EQ(got, r.numbers);
    ASSERT_NE(title, nullptr);
    if (r.exponent == nullptr) {
      EXPECT_EQ(exponent, nullptr);
      EXPECT_EQ(title->text, "Cu");
      continue;
    }
    ASSERT_NE(exponent, nullptr);
    EXPECT_EQ(exponent->text, r.exponent);
    // Raised, straight after the title's end.
    EXPECT_NEAR(exponent->x, title->x + title->text.size() * hn, tolerance);
    EXPECT_GT(exponent->y, title->y);
    EXPECT_LT(exponent->y, title->y + hn);
  }
}

// ---------------------------------------------------------------- SCALG

TEST_F(PenAxis, ScalgStartsAtAPowerOfTenAndCoversWholeDecades) {
  struct Row {
    std::vector<float> values;
    float len;
    float first, delta;
  };
  const Row rows[] = {
      // values               len  first    decades per inch
      {{3, 50, 870}, 7, 1, 3.0f / 7},
      {{870, 3}, 7, 1, 3.0f / 7},       // any order
      {{0.05f, 0.5f}, 5, 0.01f, 2.0f / 5},
      {{10, 1000}, 4, 10, 2.0f / 4},   // powers of ten are their own bounds
      {{5, 5}, 2, 1, 1.0f / 2},        // at least one decade
      {{1, 10}, 7, 1, 1.0f / 7},
  };
  for (const Row& r : rows) {
    std::vector<float> a = r.values;
    const auto n = static_cast<std::int16_t>(a.size());
    a.resize(n + 2, -7);
    plotting::SCALG(a.data(), r.len, n, 1);
    EXPECT_FLOAT_EQ(a[n], r.first) << r.values[0];
    EXPECT_FLOAT_EQ(a[n + 1], r.delta) << r.values[0];
    for (std::int16_t i = 0; i < n; ++i) EXPECT_EQ(a[i], r.values[i]);
  }
}

// ---------------------------------------------------------------- LGAXS

TEST_F(PenAxis, LogarithmicAxisFromThreeTo870OverSevenInches) {
  float a[] = {3, 870, 0, 0};
  plotting::SCALG(a, 7, 2, 1);
  style(2);
  plotting::LGAXS(0, 0, "Cu ppm", -6, 7, 0, a[2], a[3]);

  // Decade e of 1, 10, 100, 1000 lies at 7e/3 inches; the multiples 2 ... 9
  // between decades at 7/3 (e + log10 m), with shorter ticks.
  std::vector<double> major, minor;
  for (const Tick& t : ticks_below()) {
    (std::fabs(t.length - tick) < tolerance ? major : minor).push_back(t.x);
    EXPECT_LE(t.length, tick + tolerance);
  }
  ASSERT_EQ(major.size(), 4u);
  for (int e = 0; e <= 3; ++e) EXPECT_NEAR(major[e], 7.0 * e / 3, 1e-5) << e;
  ASSERT_EQ(minor.size(), 24u);
  for (int e = 0, i = 0; e < 3; ++e) {
    for (int m = 2; m <= 9; ++m, ++i) {
      EXPECT_NEAR(minor[i], 7.0 / 3 * (e + std::log10(m)), 1e-5) << m << "e" << e;
    }
  }

  const std::vector<Record> labels = numbers();
  const std::vector<std::string> expected = {"1", "10", "100", "1000"};
  ASSERT_EQ(labels.size(), 5u);  // and the title
  double lowest = 0;
  for (int e = 0; e <= 3; ++e) {
    EXPECT_EQ(labels[e].text, expected[e]);
    EXPECT_NEAR(labels[e].x + labels[e].text.size() * hn / 2, 7.0 * e / 3, 1e-5);
    EXPECT_LE(labels[e].y + hn, -tick);
    lowest = std::min(lowest, labels[e].y);
  }
  const std::optional<Record> title = text_saying("Cu ppm");
  ASSERT_TRUE(title);
  EXPECT_NEAR(title->x + 6 * hn / 2, 3.5, tolerance);
  EXPECT_LE(title->y + hn, lowest);
}

TEST_F(PenAxis, LogarithmicAxisBeyondTenThousandIsLabelledInPowersOfTen) {
  constexpr float small = 0.1f;  // numbers narrow enough for every decade
  plotting::STAXIS(small, hn, he, tick, 2);
  plotting::LGAXS(0, 0, "", 0, 7, 0, 1e-3f, 1);  // 0.001 to 10000
  EXPECT_EQ(number_texts(small),
            (std::vector<std::string>{"0.001", "0.01", "0.1", "1", "10", "100", "1000", "10000"}));

  device.clear();
  plotting::LGAXS(0, 0, "", 0, 7, 0, 1e-6f, 1);  // 10^-6 to 10^1
  EXPECT_EQ(number_texts(small), std::vector<std::string>(8, "10"));
  std::vector<std::string> exponents;
  for (const Record& r : texts())
    if (std::fabs(r.size - he) < tolerance) exponents.push_back(r.text);
  EXPECT_EQ(exponents, (std::vector<std::string>{"-6", "-5", "-4", "-3", "-2", "-1", "0", "1"}));
}

TEST_F(PenAxis, LogarithmicAxisNeedNotStartOnADecade) {
  style(2);
  // From 2, one decade per 2 inches: 10 at 2 log10(5), 100 one decade on.
  plotting::LGAXS(0, 0, "", 0, 5, 0, 2, 0.5f);
  const std::vector<Record> labels = numbers();
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].text, "10");
  EXPECT_NEAR(labels[0].x + hn, 2 * std::log10(5.0), 1e-5);
  EXPECT_EQ(labels[1].text, "100");
  EXPECT_NEAR(labels[1].x + hn * 1.5, 2 * std::log10(5.0) + 2, 1e-5);
}

}  // namespace
