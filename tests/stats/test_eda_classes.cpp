// The boxplot classes of symbol maps: the cuts and counts of meuse zinc and
// copper against R's, a value on each cut in the lower class, the fence
// compared as the anomaly list compares it, and the one-class column.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "stats/eda_classes.h"

namespace {

using stats::EdaCuts;

std::array<int, 7> class_counts(const EdaCuts& cuts, const std::vector<float>& values) {
  std::array<int, 7> counts{};
  for (const float v : values) ++counts[stats::eda_class(cuts, v) - 1];
  return counts;
}

EdaCuts log_cuts_of(std::vector<float> values) {
  std::sort(values.begin(), values.end());
  return stats::eda_cuts(stats::tukey_hinges_log(values), true);
}

// Meuse (R package sp, data(meuse)), in its row order.
const std::vector<float> meuse_zinc = {
    1022, 1141, 640,  257,  269,  281, 346,  406,  347,  183, 189,  251,  1096, 504,  326, 1032, 606, 711,
    735,  1052, 673,  402,  343,  218, 200,  194,  207,  180, 240,  180,  208,  198,  250, 192,  213, 321,
    569,  833,  906,  1454, 298,  167, 176,  258,  746,  746, 464,  365,  282,  375,  222, 812,  1548, 1839,
    1528, 933,  432,  550,  1571, 1190, 907, 761,  659,  643, 801,  784,  1060, 119,  778, 703,  676, 793,
    685,  593,  549,  680,  539,  560, 1136, 1383, 1161, 1672, 765, 279,  241,  317,  545, 505,  420, 332,
    400,  553,  577,  155,  224,  180, 226,  186,  198,  187, 199,  157,  203,  143,  136, 117,  113, 130,
    192,  240,  221,  140,  128,  166, 191,  232,  203,  722, 210,  198,  139,  253,  703, 832,  262, 142,
    119,  152,  415,  474,  126,  210, 220,  133,  141,  158, 129,  206,  451,  296,  189, 154,  169, 403,
    471,  612,  601,  783,  258,  214, 166,  496,  342,  162, 375};
const std::vector<float> meuse_copper = {
    85, 81, 68, 81, 48, 61, 31, 29, 37, 24, 25, 25, 93, 31, 27, 86, 74, 69, 69, 95, 53, 35, 35, 24, 26, 22,
    27, 24, 22, 21, 29, 21, 27, 26, 27, 32, 50, 67, 77, 108, 32, 21, 22, 21, 51, 50, 38, 26, 24, 32, 24, 47,
    128, 117, 104, 76, 36, 34, 90, 80, 78, 77, 65, 66, 72, 75, 75, 22, 55, 47, 46, 55, 49, 39, 45, 48, 36, 36,
    68, 88, 85, 76, 63, 32, 25, 27, 36, 41, 33, 27, 38, 37, 34, 19, 22, 26, 25, 22, 24, 18, 23, 22, 23, 23,
    23, 18, 20, 22, 27, 25, 30, 23, 24, 21, 24, 21, 23, 53, 33, 22, 23, 25, 30, 47, 31, 20, 16, 17, 26, 34,
    18, 23, 20, 14, 46, 29, 19, 31, 27, 29, 22, 20, 20, 29, 38, 39, 35, 42, 24, 20, 20, 39, 31, 21, 27};

struct MeuseCase {
  const char* name;
  const std::vector<float>* values;
  std::array<double, 6> log_cuts;
  std::array<int, 7> counts;
};

// Worked out in R 4 from sp's data(meuse):
//   z <- fivenum(log10(x)); hw <- z[4] - z[2]
//   cuts <- c(z[2] - 3*hw, z[2] - 1.5*hw, z[2], z[4], z[4] + 1.5*hw, z[4] + 3*hw)
//   sprintf("%.17g", cuts); table(cut(log10(x), c(-Inf, cuts, Inf), right = TRUE))
const MeuseCase meuse_cases[] = {
    {"zinc", &meuse_zinc,
     {0.69971812079770501, 1.498191655529618, 2.2966651902615309, 2.8289808800828062, 3.6274544148147192,
      4.4259279495466322},
     {0, 0, 41, 75, 39, 0, 0}},
    {"copper", &meuse_copper,
     {0.36316221752357247, 0.86244502677058266, 1.3617278360175928, 1.6945830421822663, 2.1938658514292766,
      2.6931486606762869},
     {0, 0, 40, 76, 39, 0, 0}},
};

TEST(EdaClasses, MeuseCutsAndCountsAgreeWithR) {
  for (const MeuseCase& c : meuse_cases) {
    SCOPED_TRACE(c.name);
    const EdaCuts cuts = log_cuts_of(*c.values);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(cuts.at[k], c.log_cuts[k], 1e-15 * std::fabs(c.log_cuts[k])) << k;
    EXPECT_EQ(class_counts(cuts, *c.values), c.counts);
  }
}

TEST(EdaClasses, FifthCutIsTheLogFenceToTheLastBit) {
  for (const MeuseCase& c : meuse_cases) {
    std::vector<float> sorted = *c.values;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(log_cuts_of(sorted).fence, stats::tukey_upper_fence_log(sorted)) << c.name;
    EXPECT_EQ(stats::eda_cuts(stats::tukey_hinges(sorted), false).fence, stats::tukey_upper_fence(sorted))
        << c.name;
  }
}

// Values on the cuts go to the lower class, on both scales. Linear: the
// hinges of 1 ... 7 ... are 10 and 20 (HW 10), cuts -20 -5 10 20 35 50.
// Logarithmic: hinges 10 and 100 (log HW 1), cuts 10^-2, 10^-0.5, 10,
// 100, 10^3.5, 10^5; 10, 100, 1000 and 100000 are exact, and so are their
// logarithms.
TEST(EdaClasses, ValueOnACutBelongsToTheLowerClass) {
  const EdaCuts linear = stats::eda_cuts({10, 20}, false);
  const EdaCuts logs = stats::eda_cuts({1, 2}, true);
  struct Row {
    const EdaCuts* cuts;
    double value;
    int expected;
  };
  const Row rows[] = {
      {&linear, -21, 1}, {&linear, -20, 1}, {&linear, -19.5, 2}, {&linear, -5, 2}, {&linear, -4, 3},
      {&linear, 10, 3},  {&linear, 10.5, 4}, {&linear, 20, 4},    {&linear, 21, 5}, {&linear, 35, 5},
      {&linear, 35.5, 6}, {&linear, 50, 6},  {&linear, 50.5, 7},
      {&logs, 0.005, 1}, {&logs, 0.1, 2},    {&logs, 10, 3},      {&logs, 11, 4},   {&logs, 100, 4},
      {&logs, 1000, 5},  {&logs, 4000, 6},   {&logs, 100000, 6},  {&logs, 100001, 7},
  };
  for (const Row& r : rows) EXPECT_EQ(stats::eda_class(*r.cuts, r.value), r.expected) << r.value;
  EXPECT_EQ(stats::eda_class(linear, NAN), 0);
}

// HW = 0 (more than half the values alike): one cut, Q1, and three classes.
TEST(EdaClasses, NoSpreadBetweenTheHingesLeavesThreeClasses) {
  std::vector<float> sorted = {1, 5, 5, 5, 5, 5, 5, 9};
  const EdaCuts cuts = stats::eda_cuts(stats::tukey_hinges(sorted), false);
  ASSERT_TRUE(cuts.flat());
  for (int k = 0; k < 6; ++k) EXPECT_EQ(cuts.value(k), 5);
  EXPECT_EQ(class_counts(cuts, sorted), (std::array<int, 7>{1, 0, 0, 6, 0, 0, 1}));
  // On the logarithms too, with hinges whose 10^log10 is not the value.
  for (const float v : {5.0f, 8.0f, 24.0f}) {
    sorted = {1, v, v, v, v, v, v, 90};
    EXPECT_TRUE(log_cuts_of(sorted).flat());
    EXPECT_EQ(class_counts(log_cuts_of(sorted), sorted), (std::array<int, 7>{1, 0, 0, 6, 0, 0, 1})) << v;
  }
}

}  // namespace
