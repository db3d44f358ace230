// A column of decimal values, none of them a float exactly, read and
// screened, against R's figures for the same job started from the same
// single-precision values. R 4.2 ran the base-R screening (median, mad,
// quantile type 7, fivenum fences on the values and on their log10, the
// rle of the sorted values with cumsum(count) / n and the step levels
// 1 - ((1 - gap) / (1 - 1/n))^n) on
//   x <- readBin(writeBin(x, raw(), size = 4), "numeric", size = 4, n = length(x))
// and printed every number with sprintf("%.17g"). The robust statistics
// are double precision from the floats on both sides, so they must agree
// to the last bit; the moments and step levels come from the
// single-precision engine, so they agree to single precision only.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geoscreen/column_analysis.h"
#include "geoscreen/table.h"

namespace {

using namespace geoscreen;

// Twenty values with a tie of four (0.35), a "<0.05" entered as 0.025 and
// one missing code; 5.6 is far out, 2.85 and 1.3 less so.
const std::string copper =
    "id,Cu\n"
    "A01,0.12\nA02,0.35\nA03,0.35\nA04,0.41\nA05,<0.05\nA06,0.58\nA07,0.66\n"
    "A08,0.35\nA09,0.92\nA10,1.07\nA11,1.3\nA12,NA\nA13,0.74\nA14,2.85\n"
    "A15,0.49\nA16,0.35\nA17,0.81\nA18,5.6\nA19,0.27\nA20,0.63\nA21,0.44\n";

ColumnAnalysis screened() {
  geoscreen::ReadOptions single;
  single.precision = geoscreen::Precision::single_precision;
  const ReadResult read = read_table_text("copper.csv", copper, {{"Cu"}, "id"}, single);
  EXPECT_FALSE(read.error);
  // Version 1.0's list, above any of five thresholds, is what R's job lists.
  return analyse_column(read.table->columns.at(0),
                        {.engine = geoscreen::Engine::single_precision, .threshold = Threshold::any});
}

TEST(AgreementWithR, RobustStatisticsToTheLastBit) {
  const ColumnAnalysis a = screened();
  ASSERT_TRUE(a.analysed) << a.status;
  EXPECT_EQ(a.counts.n, 20);
  struct Case { const char* name; double geoscreen, r; };
  for (const Case& c : {Case{"median", a.median, 0.53499999642372131},
                        {"mad", a.mad, 0.28910701148807999},
                        {"q1", a.q1, 0.34999999403953552},
                        {"q3", a.q3, 0.83750000596046448},
                        {"p95", a.p95, 2.9874999046325703},
                        {"p98", a.p98, 4.5549999046325711},
                        {"tukey_upper", a.tukey_upper, 1.6375000327825546},
                        {"tukey_upper_log", a.tukey_upper_log, 3.34379014753475},
                        {"median_2mad", a.median_2mad, 1.1132140193998814}})
    EXPECT_EQ(c.geoscreen, c.r) << c.name;
}

TEST(AgreementWithR, MomentsAndStepLevelsToSinglePrecision) {
  const ColumnAnalysis a = screened();
  ASSERT_TRUE(a.analysed) << a.status;
  struct Case { const char* name; double geoscreen; double r; };
  for (const Case& c : {Case{"mean", a.summary[0], 0.91574999177828431},
                        {"sd", a.summary[1], 1.2236045619082159},
                        {"skewness", a.summary[2], 2.9333343002668766},
                        {"kurtosis", a.summary[3], 8.0916569392153139},
                        {"contamination", a.summary[4], 1.2356321750358619},
                        {"level of the step to 0.35", a.significance.at(2), 0.9678391414407358}})
    EXPECT_NEAR(c.geoscreen, c.r, 1e-6 * std::abs(c.r)) << c.name;
  // R: the contamination index is above 1, so the mixture is not valid.
  EXPECT_FALSE(a.mixture_valid());
  EXPECT_NEAR(a.mean_2sd, 3.3629591155947161, 1e-6 * 3.363);
}

// The distinct values are the floats themselves; each EDF value, k / 20,
// is R's double rounded once to a float.
TEST(AgreementWithR, DistinctValuesAndTheirEdf) {
  const ColumnAnalysis a = screened();
  const std::vector<double> values = {
      0.02500000037252903, 0.11999999731779099, 0.27000001072883606, 0.34999999403953552, 0.40999999642372131,
      0.43999999761581421, 0.49000000953674316, 0.57999998331069946, 0.62999999523162842, 0.6600000262260437,
      0.74000000953674316, 0.81000000238418579, 0.92000001668930054, 1.0700000524520874, 1.2999999523162842,
      2.8499999046325684,  5.5999999046325684};
  const std::vector<int> counts = {1, 1, 1, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  ASSERT_EQ(a.distinct.size(), values.size());
  double cumulative = 0;
  for (std::size_t k = 0; k < values.size(); ++k) {
    cumulative += counts[k];
    EXPECT_EQ(double{a.distinct[k]}, values[k]) << k;
    EXPECT_EQ(a.distinct_counts[k], counts[k]) << k;
    EXPECT_EQ(a.edf[k], static_cast<float>(cumulative / 20)) << k;
  }
  // R flags one repeat, 0.35 (4 times) at 0.9678...; the lowest value's own
  // step, 1/20, is no repeat either.
  ASSERT_EQ(a.flagged_repeats.size(), 1u);
  EXPECT_EQ(a.flagged_repeats[0].count, 4);
}

TEST(AgreementWithR, TheSamplesAboveEachThreshold) {
  const ColumnAnalysis a = screened();
  // R's anomalies.csv: A11 1.3 median_2mad; A14 2.85 tukey_upper;median_2mad;
  // A18 5.6 all five. Median + 2 MAD on the logarithms, which R's job does
  // not list, is 10^(median(l) + 2 mad(l)) = 1.8564554728033091 in R for
  // l = log10(x): 2.85 and 5.6 are above it. Largest first; rows are
  // counted from 0, A11 is row 10.
  EXPECT_NEAR(a.median_2mad_log, 1.8564554728033091, 1e-15);
  const std::vector<std::pair<std::int32_t, std::string>> expected = {
      {17, "tukey-log;tukey;median-2mad-log;median-2mad;mean-2sd;p98"},
      {13, "tukey;median-2mad-log;median-2mad"},
      {10, "median-2mad"}};
  ASSERT_EQ(a.anomalies.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(a.anomalies[i].row, expected[i].first);
    EXPECT_EQ(exceeded_names(a.anomalies[i]), expected[i].second);
  }
}

}  // namespace
