// The default engine, double precision, on whole columns: R's figures for a
// small column of decimals, the repeat test on columns whose flags are
// known, the MAD-0 rule, and the benchmark table's columns (moments that
// make sense, a mixture verdict that does not depend on the unit).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unistd.h>
#include <random>
#include <string>
#include <vector>

#include "geoscreen/column_analysis.h"
#include "geoscreen/table.h"

namespace {

using namespace geoscreen;

NumericColumn numbers(const std::vector<double>& values) {
  NumericColumn column;
  column.name = "x";
  column.values.assign(values.begin(), values.end());
  column.kinds.assign(values.size(), FieldKind::number);
  return column;
}

// The values in an order that is not sorted, so the sort is exercised.
std::vector<double> shuffled(std::vector<double> values, unsigned seed = 5) {
  std::mt19937 random(seed);
  std::shuffle(values.begin(), values.end(), random);
  return values;
}

std::vector<double> flagged_values(const ColumnAnalysis& a) {
  std::vector<double> values;
  for (const Repeat& r : a.flagged_repeats) values.push_back(r.value);
  return values;
}

// Twenty decimals with a tie of four (0.35); R 4.2 on the same doubles:
//   x <- c(0.12, 0.35, 0.35, 0.41, 0.025, 0.58, 0.66, 0.35, 0.92, 1.07, 1.3,
//          0.74, 2.85, 0.49, 0.35, 0.81, 5.6, 0.27, 0.63, 0.44)
// median, mad, quantile(type = 7), fivenum fences on x and log10(x),
// mean, sd, and the moment coefficients m3 / m2^1.5 and m4 / m2^2 - 3 with
// m_k = mean((x - mean(x))^k), printed with sprintf("%.17g").
TEST(DoubleEngine, AgreesWithROnAColumnOfDecimals) {
  const std::string table =
      "id,Cu\nA01,0.12\nA02,0.35\nA03,0.35\nA04,0.41\nA05,<0.05\nA06,0.58\nA07,0.66\nA08,0.35\nA09,0.92\n"
      "A10,1.07\nA11,1.3\nA12,NA\nA13,0.74\nA14,2.85\nA15,0.49\nA16,0.35\nA17,0.81\nA18,5.6\nA19,0.27\n"
      "A20,0.63\nA21,0.44\n";
  const ReadResult read = read_table_text("copper.csv", table, {{"Cu"}, "id"}, {});
  ASSERT_TRUE(read.table) << read.error->to_string();
  // R's job enters "<0.05" as 0.025.
  const ColumnAnalysis a = analyse_column(read.table->columns.at(0), {.censoring = Censoring::half});
  ASSERT_TRUE(a.analysed) << a.status;
  ASSERT_EQ(a.counts.n, 20);
  struct Case { const char* name; double geoscreen, r, tolerance; };
  for (const Case& c : {Case{"median", a.median, 0.53499999999999992, 0},
                        {"q1", a.q1, 0.34999999999999998, 0},
                        {"q3", a.q3, 0.83750000000000002, 0},
                        {"p95", a.p95, 2.987500000000002, 0},
                        {"p98", a.p98, 4.5550000000000024, 0},
                        {"tukey_upper", a.tukey_upper, 1.6375, 0},
                        {"mad", a.mad, 0.289107, 1e-15},
                        {"tukey_upper_log", a.tukey_upper_log, 3.3437899739926258, 1e-14},
                        {"median_2mad", a.median_2mad, 1.1132139999999999, 1e-15},
                        {"mean", a.summary[0], 0.91574999999999995, 1e-15},
                        {"sd", a.summary[1], 1.2553918186849284, 1e-15},
                        {"skewness", a.summary[2], 2.9333342946618801, 1e-13},
                        {"kurtosis", a.summary[3], 8.0916568544906688, 1e-13},
                        {"mean_2sd", a.mean_2sd, 3.4265336373698569, 1e-14},
                        // 1 - ((1 - 4/20) / (1 - 1/20))^20, the step into 0.35.
                        {"level of the step to 0.35", a.significance.at(2), 0.9678391414407358, 1e-15}})
    EXPECT_NEAR(c.geoscreen, c.r, c.tolerance) << c.name;
  // The values are the decimals themselves: 1.07 is the double nearest it.
  EXPECT_EQ(a.distinct.at(13), 1.07);
  EXPECT_EQ(a.edf.at(13), 17.0 / 20);
}

// A distinct value is a flagged repeat only when its count stands out from
// its neighbours' counts, as a detection limit or a habitual reading does.
TEST(DoubleEngine, RepeatsThatStandOutFromTheirNeighbours) {
  // Values 1 to 100, each 2 or 3 times, and 50 thirty times: 50 alone.
  std::vector<double> habitual;
  for (int v = 1; v <= 100; ++v) habitual.insert(habitual.end(), v == 50 ? 30 : 2 + v % 2, v);
  // 300 distinct values once each, 40 values at half a detection limit
  // below them all: the pile-up alone.
  std::vector<double> limit(40, 0.25);
  for (int i = 0; i < 300; ++i) limit.push_back(1 + i * 0.01);
  // Every value 1 to 200 five times: nothing stands out.
  std::vector<double> even;
  for (int v = 1; v <= 200; ++v) even.insert(even.end(), 5, v);
  struct Case { const char* name; std::vector<double> values, flagged; };
  for (const Case& c : {Case{"a value read 30 times", habitual, {50}},
                        {"a detection-limit pile-up", limit, {0.25}},
                        {"every value equally often", even, {}}}) {
    const ColumnAnalysis a = analyse_column(numbers(shuffled(c.values)), {});
    ASSERT_TRUE(a.analysed) << c.name;
    EXPECT_EQ(flagged_values(a), c.flagged) << c.name;
  }
  // The interactive analysis's rule, the step's level alone, flags every
  // value of the even column: 5 of 1,000 has the level
  // 1 - (0.995 / 0.999)^1000 = 0.982.
  const ColumnAnalysis single = analyse_column(numbers(shuffled(even)), {.engine = Engine::single_precision});
  EXPECT_EQ(single.flagged_repeats.size(), 200u);
}

// Laboratory rounding alone is no finding: 100,000 lognormal values to
// three significant digits repeat far more often than a continuous
// distribution allows, and not one of them stands out from its neighbours.
TEST(DoubleEngine, RoundingAloneFlagsNoRepeat) {
  std::mt19937_64 random(11);
  std::lognormal_distribution<double> concentration(std::log(30.0), 0.6);
  std::vector<double> values(100000);
  for (double& v : values) {
    const double x = concentration(random);
    const double step = std::pow(10.0, std::floor(std::log10(x)) - 2);
    v = std::round(x / step) * step;
  }
  const ColumnAnalysis a = analyse_column(numbers(values), {});
  ASSERT_TRUE(a.analysed);
  EXPECT_EQ(flagged_values(a), std::vector<double>{});
  const ColumnAnalysis single = analyse_column(numbers(values), {.engine = Engine::single_precision});
  EXPECT_GT(single.flagged_repeats.size(), 100u);
}

// 87 of 155 values at one limit: the MAD is 0, and median + 2 MAD would be
// that limit, above which every other value lies.
TEST(DoubleEngine, AZeroMadGivesNoMedianThreshold) {
  std::vector<double> values(87, 0.25);
  for (int i = 0; i < 68; ++i) values.push_back(0.5 + i * 0.1);
  const ColumnAnalysis a = analyse_column(numbers(shuffled(values)), {});
  ASSERT_TRUE(a.analysed);
  EXPECT_EQ(a.mad, 0);
  EXPECT_TRUE(std::isnan(a.median_2mad));
  EXPECT_EQ(a.median_2mad_reason, "more than half of the values equal 0.25");
  for (const Anomaly& anomaly : a.anomalies) EXPECT_FALSE(anomaly.exceeds_threshold(Threshold::median_2mad));
}

// Under --log the values are logarithms already: a fence on their
// logarithms would mean nothing.
TEST(DoubleEngine, NoLogFenceOnLogarithms) {
  const ColumnAnalysis a = analyse_column(numbers({1, 10, 100, 1000, 20, 30}), {.log10 = true});
  ASSERT_TRUE(a.analysed);
  EXPECT_EQ(a.sorted_values.front(), 0);
  EXPECT_EQ(a.sorted_values.back(), 3);
  EXPECT_TRUE(std::isnan(a.tukey_upper_log));
  EXPECT_EQ(analysed_name(a), "log10 x");
}

// The benchmark table (the peers' generator, 100,000 rows x 20 columns of
// lognormal backgrounds with anomalies, three significant digits, "<DL"
// under each column's 2 % quantile).
class BenchmarkTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::filesystem::path generator =
        std::filesystem::path(GEO_SOURCE_DIR) / ".." / "shared" / "peers" / "gen_screen_table.py";
    if (!std::filesystem::exists(generator)) return;
    const auto path = std::filesystem::temp_directory_path() / ("benchmark-table-" + std::to_string(getpid()) + ".csv");
    const std::string command = "python3 '" + generator.string() + "' 100000 20 '" + path.string() + "' >/dev/null";
    if (std::system(command.c_str()) != 0) return;
    ReadResult read = read_table(path.string(), {{}, "id"}, {});
    std::filesystem::remove(path);
    const auto truth_path = path.string() + ".truth";
    const std::string replay = "python3 '" GEO_SOURCE_DIR "/tests/geoscreen/data/generator_truth.py' 100000 20 '" +
                               truth_path + "'";
    if (!read.table || std::system(replay.c_str()) != 0) return;
    std::ifstream truth(truth_path);
    for (std::string line; std::getline(truth, line);) {
      std::istringstream words(line);
      std::string name;
      words >> name;
      std::set<std::int32_t>& rows = (*anomalous_rows_)[name];
      for (std::int32_t row = 0; words >> row;) rows.insert(row);
    }
    std::filesystem::remove(truth_path);
    table_ = new Table(std::move(*read.table));
  }
  static void TearDownTestSuite() {
    delete table_;
    table_ = nullptr;
    anomalous_rows_->clear();
  }
  // Per column, the rows the generator gave an anomalous contribution.
  static inline std::unique_ptr<std::map<std::string, std::set<std::int32_t>>> anomalous_rows_ =
      std::make_unique<std::map<std::string, std::set<std::int32_t>>>();
  void SetUp() override {
    if (table_ == nullptr) GTEST_SKIP() << "the peers' table generator is not beside the project";
  }
  static Table* table_;
};
Table* BenchmarkTable::table_ = nullptr;

TEST_F(BenchmarkTable, MomentsThatDataCanHaveAndAVerdictThatIgnoresTheUnit) {
  ASSERT_EQ(table_->columns.size(), 20u);
  for (const NumericColumn& column : table_->columns) {
    const ColumnAnalysis a = analyse_column(column, {});
    ASSERT_TRUE(a.analysed) << column.name;
    // No distribution has an excess kurtosis below -2.
    EXPECT_GE(a.summary[3], -2) << column.name;
    NumericColumn in_ppb = column;
    for (double& v : in_ppb.values) v *= 1000;
    const ColumnAnalysis b = analyse_column(in_ppb, {});
    EXPECT_EQ(a.mixture_valid(), b.mixture_valid()) << column.name;
    EXPECT_NEAR(b.summary[2], a.summary[2], 1e-9) << column.name;
    EXPECT_NEAR(b.summary[3], a.summary[3], 1e-9) << column.name;
  }
}

// With "<DL" entered as half the limit, the pile-up at that value is each
// column's one finding; by default the censored values are imputed (ROS)
// and no pile-up is left.
TEST_F(BenchmarkTable, EachColumnFlagsItsDetectionLimitAndHardlyAnythingElse) {
  std::size_t others = 0, by_default = 0;
  for (const NumericColumn& column : table_->columns) {
    by_default += analyse_column(column, {}).flagged_repeats.size();
    const ColumnAnalysis a = analyse_column(column, {.censoring = Censoring::half});
    ASSERT_FALSE(a.flagged_repeats.empty()) << column.name;
    // The "<DL" fields, entered at half the limit, are the lowest value.
    EXPECT_EQ(a.flagged_repeats.front().distinct_index, 0) << column.name;
    EXPECT_GT(a.flagged_repeats.front().count, 1000) << column.name;
    others += a.flagged_repeats.size() - 1;
  }
  // Rounding to three digits makes no value stand out; a value or two may
  // by chance.
  EXPECT_LE(others, 2u);
  EXPECT_LE(by_default, 2u);
}

// The default run's list is the one to act on: most of the samples it
// lists carry the generator's anomalous contribution (in some columns the
// contribution is weak and hides in the background's tail, where no
// threshold can find it), and no column lists many more samples than the
// generator made anomalous.
TEST_F(BenchmarkTable, TheDefaultListIsMostlyTrueAnomalies) {
  std::vector<double> precisions;
  for (const NumericColumn& column : table_->columns) {
    const ColumnAnalysis a = analyse_column(column, {});
    const std::set<std::int32_t>& truth = anomalous_rows_->at(column.name);
    std::size_t hits = 0;
    for (const Anomaly& anomaly : a.anomalies) hits += truth.contains(anomaly.row);
    EXPECT_LE(static_cast<double>(a.anomalies.size()), 1.5 * static_cast<double>(truth.size())) << column.name;
    precisions.push_back(a.anomalies.empty() ? 1.0 : static_cast<double>(hits) / static_cast<double>(a.anomalies.size()));
  }
  std::sort(precisions.begin(), precisions.end());
  const double median = (precisions[9] + precisions[10]) / 2;
  EXPECT_GE(median, 0.70) << ::testing::PrintToString(precisions);
}

}  // namespace
