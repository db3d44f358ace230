// The screening engine against the interactive analysis: for every column
// of the example survey and of a stream-sediment table with laboratory
// rounding (many repeated values), analyse_column's results are the very
// floats the analysis's own statistics stage leaves in its storage, bit
// for bit, sorted order and order of equal values included; and so for the
// logarithms of the positive values, as the conversion program writes them
// for the analysis to read.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/stages.h"
#include "analysis/storage.h"
#include "geoscreen/column_analysis.h"
#include "geoscreen/table.h"
#include "stats/logarithm.h"

namespace {

using Table = std::vector<std::vector<float>>;  // columns of a blank-separated table

// Reads a table of numbers, each to the nearest single-precision value.
Table read_numbers(const std::string& path, int n_columns) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  Table columns(n_columns);
  std::string token;
  for (int i = 0; in >> token; ++i) {
    float value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    EXPECT_TRUE(error == std::errc() && end == token.data() + token.size()) << token;
    columns[i % n_columns].push_back(value);
  }
  return columns;
}

std::vector<std::uint32_t> bits(const float* values, std::size_t n) {
  std::vector<std::uint32_t> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = std::bit_cast<std::uint32_t>(values[i]);
  return out;
}
std::vector<std::uint32_t> bits(const std::vector<float>& values) { return bits(values.data(), values.size()); }
// The engine's results, held as doubles: each must be a float exactly.
std::vector<std::uint32_t> bits(const double* values, std::size_t n) {
  std::vector<float> singles(n);
  for (std::size_t i = 0; i < n; ++i) {
    singles[i] = static_cast<float>(values[i]);
    EXPECT_EQ(double{singles[i]}, values[i]) << "not a float: " << values[i];
  }
  return bits(singles);
}
std::vector<std::uint32_t> bits(const std::vector<double>& values) { return bits(values.data(), values.size()); }

// The analysis's statistics stage on its own storage; the station
// identification of each value is its row number, so the sorted
// identifications give the sort's permutation.
std::unique_ptr<analysis::Storage> varnek_statistics(const std::vector<float>& values) {
  auto s = std::make_unique<analysis::Storage>();
  EXPECT_LE(values.size(), static_cast<std::size_t>(analysis::max_values));
  s->n_obs = static_cast<std::int16_t>(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    s->obs_values[i] = values[i];
    s->station_ids[i] = static_cast<float>(i + 1);
  }
  analysis::statistics_stage(*s);
  return s;
}

geoscreen::NumericColumn numbers_column(const std::vector<float>& values) {
  geoscreen::NumericColumn column;
  column.name = "x";
  column.values.assign(values.begin(), values.end());
  column.kinds.assign(values.size(), geoscreen::FieldKind::number);
  return column;
}

void expect_same_as_varnek(const std::vector<float>& values, bool log10) {
  std::vector<float> entered;  // what the analysis would be given
  for (float v : values)
    if (!log10)
      entered.push_back(v);
    else if (v > 0)
      entered.push_back(stats::log10_single(v));
  const auto varnek = varnek_statistics(entered);
  const geoscreen::ColumnAnalysis screen = geoscreen::analyse_column(numbers_column(values), {log10, 0.05, geoscreen::Engine::single_precision});

  ASSERT_TRUE(screen.analysed) << screen.status;
  EXPECT_EQ(screen.counts.n, varnek->n_obs);
  EXPECT_EQ(bits(screen.summary.data(), 5), bits(varnek->summary_stats, 5)) << "summary";
  EXPECT_EQ(bits(screen.mixture.data(), 4), bits(varnek->mixture_estimates, 4)) << "mixture";
  EXPECT_EQ(screen.mixture_flag, varnek->mixture_flag);

  const std::size_t n = varnek->n_obs, distinct = varnek->n_distinct;
  EXPECT_EQ(bits(screen.sorted_values), bits(varnek->obs_values, n)) << "sorted values";
  std::vector<float> rows_as_ids;
  for (std::int32_t row : screen.sorted_rows) rows_as_ids.push_back(static_cast<float>(row + 1));
  if (log10) {  // rows of the positive values only: back to their place among those
    std::vector<std::int32_t> place(values.size(), -1);
    for (std::int32_t r = 0, k = 0; r < static_cast<std::int32_t>(values.size()); ++r)
      if (values[r] > 0) place[r] = ++k;
    for (std::size_t p = 0; p < n; ++p) rows_as_ids[p] = static_cast<float>(place[screen.sorted_rows[p]]);
  }
  EXPECT_EQ(bits(rows_as_ids), bits(varnek->station_ids, n)) << "order of the sorted values";
  EXPECT_EQ(bits(screen.distinct), bits(varnek->distinct_values, distinct)) << "distinct values";
  EXPECT_EQ(bits(screen.edf), bits(varnek->edf_values, distinct)) << "edf";
  EXPECT_EQ(bits(screen.gap), bits(varnek->gap_sizes, distinct - 1)) << "gaps";
  EXPECT_EQ(bits(screen.significance), bits(varnek->gap_significance, distinct - 1)) << "significance";
  EXPECT_EQ(bits(screen.midpoint), bits(varnek->gap_midpoints, distinct - 1)) << "midpoints";
}

struct Fixture {
  const char* path;  // under the source folder
  int n_columns;
  std::vector<int> analysed;  // 0-based columns
};

TEST(SameAsVarnek, EveryColumnOfTheFixtureTables) {
  const Fixture fixtures[] = {
      {"examples/SURVEY.DAT", 6, {1, 2, 3, 4, 5}},             // id, easting, northing, Cu, Zn, Pb
      {"tests/geoscreen/data/STREAM.DAT", 5, {0, 1, 2, 3, 4}},  // sample, Au, As, Sb, Hg
  };
  for (const Fixture& f : fixtures) {
    const Table table = read_numbers(std::string(GEO_SOURCE_DIR) + "/" + f.path, f.n_columns);
    for (int c : f.analysed) {
      for (bool log10 : {false, true}) {
        SCOPED_TRACE(std::string(f.path) + " column " + std::to_string(c + 1) + (log10 ? " (log)" : ""));
        expect_same_as_varnek(table[c], log10);
      }
    }
  }
}

}  // namespace
