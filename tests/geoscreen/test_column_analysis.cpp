// One column's analysis on small columns worked out by hand: which fields
// enter, when a column cannot be analysed, the flagged repeats and the top
// one, the robust thresholds and the samples above them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "geoscreen/column_analysis.h"
#include "geoscreen/table.h"

namespace {

using geoscreen::FieldKind;
constexpr float no_value = NAN;

struct Field {
  FieldKind kind;
  float value;  // as the reader leaves it
};

geoscreen::NumericColumn column_of(const std::vector<Field>& fields) {
  geoscreen::NumericColumn column;
  column.name = "Cu";
  for (const Field& f : fields) {
    column.kinds.push_back(f.kind);
    column.values.push_back(f.value);
  }
  return column;
}

geoscreen::NumericColumn numbers(const std::vector<float>& values) {
  std::vector<Field> fields;
  for (float v : values) fields.push_back({FieldKind::number, v});
  return column_of(fields);
}

using geoscreen::Engine;

geoscreen::ColumnAnalysis analyse(const geoscreen::NumericColumn& column, bool log10 = false, double alpha = 0.05,
                                  Engine engine = Engine::double_precision) {
  return geoscreen::analyse_column(column, {.log10 = log10, .alpha = alpha, .engine = engine});
}

// The interactive analysis's repeat flag: the step's level alone.
geoscreen::ColumnAnalysis analyse_single(const geoscreen::NumericColumn& column, double alpha = 0.05) {
  return analyse(column, false, alpha, Engine::single_precision);
}

// ---- Which values enter ----------------------------------------------

// Row 0: 1; row 1 missing; row 2 "<1", entered as 0.5 (half its limit:
// ROS needs positive values); row 3 below a limit that is not known, left
// out; row 4 ">100" counted as 100; rows 5 and 6: -2 and 0.
const std::vector<Field> mixed_fields = {
    {FieldKind::number, 1},     {FieldKind::missing, no_value},     {FieldKind::below_detection, 1},
    {FieldKind::below_detection, no_value}, {FieldKind::above_limit, 100}, {FieldKind::number, -2},
    {FieldKind::number, 0}};

TEST(ColumnIntake, EachKindOfFieldIsCountedAndEntersByItsRule) {
  const auto a = analyse(column_of(mixed_fields));
  ASSERT_TRUE(a.analysed) << a.status;
  EXPECT_EQ(a.name, "Cu");
  EXPECT_EQ(a.counts.n, 5);
  EXPECT_EQ(a.counts.missing, 1);
  EXPECT_EQ(a.counts.below_detection, 2);  // the dropped one too
  EXPECT_EQ(a.counts.above_limit, 1);
  EXPECT_EQ(a.counts.left_out, 1);
  EXPECT_EQ(a.sorted_values, (std::vector<double>{-2, 0, 0.5, 1, 100}));
  EXPECT_EQ(a.sorted_rows, (std::vector<std::int32_t>{5, 6, 2, 0, 4}));
}

TEST(ColumnIntake, TheLogarithmLeavesOutWhatIsNotPositive) {
  // -2 and 0 have no logarithm: left out beside the dropped "<1".
  const auto a = analyse(column_of(mixed_fields), true);
  ASSERT_TRUE(a.analysed) << a.status;
  EXPECT_EQ(a.counts.n, 3);
  EXPECT_EQ(a.counts.left_out, 3);
  EXPECT_EQ(a.counts.missing, 1);
  // log10 0.5, 1, 100 to the nearest double: -0.3010299956639812, 0, 2;
  // the single-precision engine's are the nearest floats, -0.30103001.
  EXPECT_EQ(a.sorted_values, (std::vector<double>{-0.3010299956639812, 0, 2}));
  EXPECT_EQ(a.sorted_rows, (std::vector<std::int32_t>{2, 0, 4}));
  const auto single = analyse(column_of(mixed_fields), true, 0.05, Engine::single_precision);
  EXPECT_EQ(single.sorted_values, (std::vector<double>{-0.30103001f, 0, 2}));
}

TEST(ColumnIntake, TooFewValuesOrDistinctValuesAreNotAnalysed) {
  struct Case {
    std::vector<Field> fields;
    const char* status;
    std::int32_t n;
  };
  const Case cases[] = {
      {{}, "no values", 0},
      {{{FieldKind::missing, no_value}, {FieldKind::missing, no_value}}, "no values", 0},
      {{{FieldKind::number, 3}, {FieldKind::missing, no_value}}, "only 1 value", 1},
      {{{FieldKind::number, 3}, {FieldKind::number, 3}, {FieldKind::above_limit, 3}}, "only 1 distinct value", 3},
      {{{FieldKind::number, 0.0f}, {FieldKind::number, -0.0f}}, "only 1 distinct value", 2},  // +0 and -0
  };
  for (const Case& c : cases) {
    const auto a = analyse(column_of(c.fields));
    EXPECT_FALSE(a.analysed) << c.status;
    EXPECT_FALSE(a.mixture_valid()) << c.status;
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.counts.n, c.n) << c.status;
    EXPECT_TRUE(a.sorted_values.empty() && a.distinct.empty() && a.anomalies.empty()) << c.status;
  }
  // With the logarithm: 1 positive value among three.
  const auto a = analyse(numbers({-1, 0, 5}), true);
  EXPECT_EQ(a.status, "only 1 value");
  EXPECT_EQ(a.counts.left_out, 2);
}

// ---- Repeated values ---------------------------------------------------

TEST(ColumnRepeats, FlaggedByTheirStepsLevelInSinglePrecision) {
  // N = 10, a value occurring k times: 1 - ((1 - k/10) / 0.9)^10.
  //   k = 4 as the lowest value: 1 - (2/3)^10 = 0.98266, by its own step;
  //   k = 3 above the lowest: 1 - (7/9)^10 = 0.91925, flagged only when
  //   alpha reaches 0.1.
  struct Case {
    std::vector<float> values;
    double alpha;
    std::vector<float> flagged;
    std::vector<std::int32_t> counts, distinct_index;
    std::vector<double> levels;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.05, {}, {}, {}, {}},
      {{3, 1, 1, 2, 1, 4, 5, 1, 6, 7}, 0.05, {1}, {4}, {0}, {1 - std::pow(2.0 / 3, 10)}},
      {{0, 1, 1, 1, 2, 3, 4, 5, 6, 7}, 0.05, {}, {}, {}, {}},
      {{0, 1, 1, 1, 2, 3, 4, 5, 6, 7}, 0.1, {1}, {3}, {1}, {1 - std::pow(7.0 / 9, 10)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.values) + " alpha " + std::to_string(c.alpha));
    const auto a = analyse_single(numbers(c.values), c.alpha);
    ASSERT_EQ(a.flagged_repeats.size(), c.flagged.size());
    for (std::size_t i = 0; i < c.flagged.size(); ++i) {
      const geoscreen::Repeat& r = a.flagged_repeats[i];
      EXPECT_EQ(r.value, c.flagged[i]);
      EXPECT_EQ(r.count, c.counts[i]);
      EXPECT_EQ(r.distinct_index, c.distinct_index[i]);
      EXPECT_NEAR(r.significance, c.levels[i], 1e-6);
    }
    EXPECT_EQ(geoscreen::top_repeat(a) == nullptr, c.flagged.empty());
  }
}

TEST(ColumnRepeats, TheLowestValuesLevelComesFromItsOwnStep) {
  // 1 1 1 1 2 ... 7 (N = 10): EDF(1) = 0.4, level 1 - (0.6 / 0.9)^10.
  for (const Engine engine : {Engine::single_precision, Engine::double_precision}) {
    const auto a = analyse(numbers({1, 1, 1, 1, 2, 3, 4, 5, 6, 7}), false, 0.05, engine);
    EXPECT_NEAR(a.first_step_significance, 1 - std::pow(2.0 / 3, 10), engine == Engine::single_precision ? 1e-6 : 1e-15);
    // A lowest value met once has the level 0, as every single value.
    EXPECT_EQ(analyse(numbers({1, 2, 2, 3}), false, 0.05, engine).first_step_significance, 0.0);
  }
}

TEST(ColumnRepeats, TopRepeatTiesGoToTheLargerCountThenTheSmallerValueInSinglePrecision) {
  // N = 16, 1 and 3 five times each: both steps are 5/16 exactly, so both
  // levels are 1 - (11/15)^16 = 0.99303, bit for bit: the smaller value.
  {
    const auto a = analyse_single(numbers({3, 1, 3, 1, 3, 1, 3, 1, 3, 1, 2, 4, 5, 6, 7, 8}));
    ASSERT_EQ(a.flagged_repeats.size(), 2u);
    EXPECT_EQ(a.flagged_repeats[0].significance, a.flagged_repeats[1].significance);
    const geoscreen::Repeat* top = geoscreen::top_repeat(a);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->value, 1);
    EXPECT_EQ(top->count, 5);
  }
  // N = 64, 5 twenty times and 9 forty times: 1 - (44/63)^64 and a still
  // smaller remainder both round to a level of exactly 1: the larger count.
  {
    std::vector<float> values = {1, 2, 12, 13};
    values.insert(values.end(), 20, 5.0f);
    values.insert(values.end(), 40, 9.0f);
    const auto a = analyse_single(numbers(values));
    ASSERT_EQ(a.flagged_repeats.size(), 2u);
    EXPECT_EQ(a.flagged_repeats[0].significance, 1.0f);
    EXPECT_EQ(a.flagged_repeats[1].significance, 1.0f);
    const geoscreen::Repeat* top = geoscreen::top_repeat(a);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->value, 9);
    EXPECT_EQ(top->count, 40);
  }
}

// ---- Thresholds and anomalies ------------------------------------------

// 1..18, 28 and 100 (N = 20), shuffled, behind a missing first field:
//   median (10 + 11) / 2 = 10.5; deviations 0.5 0.5 1.5 1.5 ... 4.5 4.5
//   5.5 ..., the middle two 4.5 and 5.5: MAD 1.4826 x 5 = 7.413, median
//   + 2 MAD = 25.326;
//   type 7: q1 at 5.75, q3 at 15.25, p95 at 19.05: 28 + 0.05 x 72 = 31.6,
//   p98 at 19.62: 28 + 0.62 x 72 = 72.64;
//   n4 = 5.5: hinges (5 + 6) / 2 and (15 + 16) / 2, fence 15.5 + 1.5 x 10
//   = 30.5; on the logarithms the hinges are log sqrt 30 and log sqrt 240,
//   fence 240^1.25 / 30^0.75 = 73.692;
//   mean 299 / 20 = 14.95, squared deviations 168459/20, sd (over n - 1)
//   sqrt(168459/380) = 21.055003155894724, mean + 2 sd = 57.06000631178945.
// So 100 is above all five thresholds and 28 above median + 2 MAD alone.
const std::vector<float> outlier_values = {7, 3, 100, 12, 1, 15, 18, 5, 9, 28, 2, 14, 6, 17, 10, 4, 16, 8, 11, 13};

geoscreen::NumericColumn outlier_column() {
  std::vector<Field> fields = {{FieldKind::missing, no_value}};
  for (float v : outlier_values) fields.push_back({FieldKind::number, v});
  return column_of(fields);
}

TEST(ColumnThresholds, RobustStatisticsOfTheColumn) {
  const auto a = analyse(outlier_column());
  ASSERT_TRUE(a.analysed) << a.status;
  EXPECT_EQ(a.median, 10.5);
  EXPECT_NEAR(a.mad, 7.413, 1e-12);
  EXPECT_EQ(a.q1, 5.75);
  EXPECT_EQ(a.q3, 15.25);
  EXPECT_NEAR(a.p95, 31.6, 1e-12);
  EXPECT_NEAR(a.p98, 72.64, 1e-12);
  EXPECT_EQ(a.tukey_upper, 30.5);
  EXPECT_NEAR(a.tukey_upper_log, std::pow(240.0, 1.25) / std::pow(30.0, 0.75), 1e-11);
  EXPECT_NEAR(a.median_2mad, 25.326, 1e-12);
  EXPECT_NEAR(a.summary[1], 21.055003155894724, 1e-13);
  EXPECT_NEAR(a.mean_2sd, 57.06000631178945, 1e-13);
  // The summary's own mean and deviation.
  EXPECT_EQ(a.mean_2sd, a.summary[0] + 2 * a.summary[1]);
}

// R on the same values: 10^(median(l) + 2 mad(l)) = 40.143885446800681
// for l = log10(x); the moment coefficients give a contamination index of
// 1.0767, above 1, so the mixture is not valid and gives no threshold.
// The values are all positive, so the log fence (73.692) decides: 100
// alone; above any of the five of version 1.0, 28 too (median + 2 MAD).
TEST(ColumnThresholds, AnomaliesAreAboveTheChosenThresholdLargestFirst) {
  const auto a = analyse(outlier_column());
  EXPECT_EQ(a.threshold_method, geoscreen::Threshold::tukey_log);
  EXPECT_NEAR(a.median_2mad_log, 40.143885446800681, 1e-12);
  EXPECT_TRUE(std::isnan(a.threshold(geoscreen::Threshold::mixture)));
  EXPECT_EQ(geoscreen::why_not_applicable(a, geoscreen::Threshold::mixture), "the mixture estimates are not valid");
  ASSERT_EQ(a.anomalies.size(), 1u);
  // Row 0 is the missing field: 100 sits on row 3, 28 on row 10.
  EXPECT_EQ(a.anomalies[0].row, 3);
  EXPECT_EQ(a.anomalies[0].value, 100);
  EXPECT_EQ(a.anomalies[0].rank, 1);
  EXPECT_EQ(geoscreen::exceeded_names(a.anomalies[0]), "tukey-log;tukey;median-2mad-log;median-2mad;mean-2sd;p98");
  // Samples above each method, in thresholds.csv's order (the mixture's
  // count is none of them).
  EXPECT_EQ(a.samples_above, (std::array<std::int64_t, 7>{1, 1, 1, 2, 1, 1, 0}));

  const auto any = geoscreen::analyse_column(outlier_column(), {.threshold = geoscreen::Threshold::any});
  EXPECT_EQ(any.threshold_value(), 25.326);
  ASSERT_EQ(any.anomalies.size(), 2u);
  EXPECT_EQ(any.anomalies[1].row, 10);
  EXPECT_EQ(any.anomalies[1].value, 28);
  EXPECT_EQ(any.anomalies[1].rank, 2);
  EXPECT_EQ(geoscreen::exceeded_names(any.anomalies[1]), "median-2mad");
}

TEST(ColumnThresholds, AMethodThatDoesNotApplyGivesWayToTheDefault) {
  const auto a = geoscreen::analyse_column(outlier_column(), {.threshold = geoscreen::Threshold::mixture});
  EXPECT_EQ(a.threshold_method, geoscreen::Threshold::tukey_log);
  EXPECT_EQ(a.notes, std::vector<std::string>{"mixture does not apply to this column (the mixture estimates are "
                                              "not valid); tukey-log decides instead"});
}

TEST(ColumnThresholds, NoPositiveValueMeansNoLogThresholds) {
  // The same column less 200: every threshold but those on logarithms
  // moves with it; the Tukey fence decides, and only -100 is above it.
  std::vector<float> values;
  for (float v : outlier_values) values.push_back(v - 200);
  const auto a = analyse(numbers(values));
  ASSERT_TRUE(a.analysed) << a.status;
  EXPECT_TRUE(std::isnan(a.tukey_upper_log));
  EXPECT_TRUE(std::isnan(a.median_2mad_log));
  EXPECT_EQ(a.threshold_method, geoscreen::Threshold::tukey);
  EXPECT_EQ(a.tukey_upper, 30.5 - 200);
  ASSERT_EQ(a.anomalies.size(), 1u);
  EXPECT_EQ(a.anomalies[0].value, -100);
  EXPECT_EQ(geoscreen::exceeded_names(a.anomalies[0]), "tukey;median-2mad;mean-2sd;p98");
}

TEST(ColumnThresholds, EveryThresholdHasItsName) {
  std::vector<std::string> names;
  for (auto t : geoscreen::all_thresholds) names.emplace_back(geoscreen::threshold_name(t));
  EXPECT_EQ(names, (std::vector<std::string>{"tukey-log", "tukey", "median-2mad-log", "median-2mad", "mean-2sd", "p98",
                                             "mixture"}));
}

// ---- Counts beyond 16 bits ---------------------------------------------

TEST(ColumnLarge, TwoHundredThousandRowsKeepEveryValueWithItsRow) {
  // Three significant digits, so values repeat, and every 50th field missing.
  std::mt19937 random(42);
  std::lognormal_distribution<float> concentration(3.0f, 0.5f);
  std::vector<Field> fields(200000);
  std::int32_t missing = 0;
  for (std::size_t r = 0; r < fields.size(); ++r) {
    if (r % 50 == 0) {
      fields[r] = {FieldKind::missing, no_value};
      ++missing;
    } else {
      fields[r] = {FieldKind::number, std::round(concentration(random) * 10) / 10};
    }
  }
  const auto column = column_of(fields);
  const auto a = analyse(column);
  ASSERT_TRUE(a.analysed) << a.status;
  const std::int32_t n = 200000 - missing;
  EXPECT_EQ(a.counts.n, n);
  EXPECT_EQ(a.counts.missing, missing);
  ASSERT_EQ(a.sorted_values.size(), static_cast<std::size_t>(n));
  EXPECT_TRUE(std::is_sorted(a.sorted_values.begin(), a.sorted_values.end()));
  std::vector<bool> seen(fields.size(), false);
  for (std::int32_t p = 0; p < n; ++p) {
    const std::int32_t row = a.sorted_rows[p];
    ASSERT_FALSE(seen[row]) << row;
    seen[row] = true;
    ASSERT_EQ(a.sorted_values[p], column.values[row]) << p;
  }
  EXPECT_EQ(std::accumulate(a.distinct_counts.begin(), a.distinct_counts.end(), std::int64_t{0}), n);
  EXPECT_EQ(a.edf.back(), 1.0);
  EXPECT_EQ(a.gap.size(), a.distinct.size() - 1);
  for (std::size_t i = 0; i < a.anomalies.size(); ++i) {
    EXPECT_EQ(a.anomalies[i].rank, static_cast<std::int32_t>(i + 1));
    EXPECT_GT(a.anomalies[i].value, a.threshold_value());
    if (i > 0) {
      EXPECT_GE(a.anomalies[i - 1].value, a.anomalies[i].value);
    }
  }
}

}  // namespace
