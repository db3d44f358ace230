// One column's screening, in the order the interactive analysis runs its
// statistics stage: summary statistics and mixture estimates on the values
// in table order, then the sort, the distinct values, their EDF and steps;
// then what the screening adds on the sorted values.
#include "geoscreen/column_analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "geoscreen/table.h"
#include "stats/logarithm.h"
#include "stats/robust.h"
#include "stats/stats.h"

namespace geoscreen {

namespace {

// Step 1: the values that enter, in table order, each with its row. A
// "<x" dropped by the reader's rule holds no value, and with the
// logarithm a value not above zero has none; both are counted as left out.
void take_values(const NumericColumn& column, bool log10, ColumnAnalysis& a, std::vector<float>& values,
                 std::vector<std::int32_t>& rows) {
  values.reserve(column.values.size());
  rows.reserve(column.values.size());
  Counts& counts = a.counts;
  for (std::size_t r = 0; r < column.values.size(); ++r) {
    switch (column.kinds[r]) {
      case FieldKind::missing: ++counts.missing; continue;
      case FieldKind::below_detection: ++counts.below_detection; break;
      case FieldKind::above_limit: ++counts.above_limit; break;
      case FieldKind::number: break;
    }
    float value = static_cast<float>(column.values[r]);
    if (std::isnan(value) || (log10 && !(value > 0))) {
      ++counts.left_out;
      continue;
    }
    if (log10) value = stats::log10_single(value);
    values.push_back(value);
    rows.push_back(static_cast<std::int32_t>(r));
  }
  counts.n = static_cast<std::int32_t>(values.size());
}

// How often each distinct value of the sorted values occurs, with CDF's
// rule for a new value (compared as reals, so +0 and -0 are one value).
std::vector<std::int32_t> run_lengths(const std::vector<float>& sorted) {
  std::size_t runs = 1;
  for (std::size_t i = 1; i < sorted.size(); ++i) runs += sorted[i - 1] != sorted[i];
  std::vector<std::int32_t> lengths(runs, 0);
  std::size_t k = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    ++lengths[k];
    if (i + 1 < sorted.size() && sorted[i] != sorted[i + 1]) ++k;
  }
  return lengths;
}

// Steps 2 to 6, the interactive analysis's statistics stage: values and
// rows go in in table order and come out sorted (row indices are the tags:
// SORTAG moves them and never compares them, so the order is the one float
// tags get, and an integer names every row exactly, past 2^24 too).
void run_engine(std::vector<float>&& values, std::vector<std::int32_t>&& rows, ColumnAnalysis& a) {
  const std::int32_t n = a.counts.n;
  stats::XSTAT(values.data(), a.summary.data(), n);
  stats::GASP(a.mixture.data(), a.summary.data(), a.mixture_flag);
  stats::SORTAG(values.data(), rows.data(), n);
  a.sorted_values = std::move(values);
  a.sorted_rows = std::move(rows);

  a.distinct_counts = run_lengths(a.sorted_values);
  const auto count = static_cast<std::int32_t>(a.distinct_counts.size());
  a.distinct.resize(count);
  a.edf.resize(count);
  std::int32_t cdf_count = 0;
  stats::CDF(a.distinct.data(), a.edf.data(), cdf_count, a.sorted_values.data(), n);
  if (count < 2) return;
  a.gap.resize(count - 1);
  a.significance.resize(count - 1);
  a.midpoint.resize(count - 1);
  stats::CDFGAP(a.gap.data(), a.significance.data(), a.midpoint.data(), a.distinct.data(), a.edf.data(), count,
                n);
  a.first_step_significance = stats::step_significance(a.edf[0], n);
}

void flag_repeats(double alpha, ColumnAnalysis& a) {
  const double least_level = 1 - alpha;
  for (std::size_t k = 0; k < a.distinct.size(); ++k) {
    const float level = k == 0 ? a.first_step_significance : a.significance[k - 1];
    if (level >= least_level)
      a.flagged_repeats.push_back({static_cast<std::int32_t>(k), a.distinct[k], a.distinct_counts[k], level});
  }
}

void robust_statistics(ColumnAnalysis& a) {
  const std::span<const float> sorted = a.sorted_values;
  a.median = stats::median(sorted);
  a.mad = stats::scaled_mad(sorted, a.median);
  a.q1 = stats::quantile_type7(sorted, 0.25);
  a.q3 = stats::quantile_type7(sorted, 0.75);
  a.p95 = stats::quantile_type7(sorted, 0.95);
  a.p98 = stats::quantile_type7(sorted, 0.98);
  a.tukey_upper = stats::tukey_upper_fence(sorted);
  a.tukey_upper_log = stats::tukey_upper_fence_log(sorted);
  a.median_2mad = a.median + 2 * a.mad;
  // The summary's own mean and deviation, so the threshold agrees with the
  // numbers printed beside it.
  a.mean_2sd = double{a.summary[0]} + 2 * double{a.summary[1]};
}

// Every sample above the lowest threshold sits in the tail of the sorted
// values; the tail is checked against each threshold and put back in row
// order.
void find_anomalies(ColumnAnalysis& a) {
  double lowest = std::numeric_limits<double>::infinity();
  for (Threshold t : all_thresholds)
    if (!std::isnan(a.threshold(t))) lowest = std::min(lowest, a.threshold(t));
  const auto& sorted = a.sorted_values;
  const auto tail = std::upper_bound(sorted.begin(), sorted.end(), lowest,
                                     [](double limit, float x) { return limit < x; });
  for (auto p = static_cast<std::size_t>(tail - sorted.begin()); p < sorted.size(); ++p) {
    Anomaly anomaly{a.sorted_rows[p], sorted[p], 0};
    for (Threshold t : all_thresholds)
      if (double{sorted[p]} > a.threshold(t)) anomaly.exceeds |= std::uint8_t(1u << static_cast<int>(t));
    if (anomaly.exceeds != 0) a.anomalies.push_back(anomaly);
  }
  std::sort(a.anomalies.begin(), a.anomalies.end(),
            [](const Anomaly& x, const Anomaly& y) { return x.row < y.row; });
}

// A column too small for the analysis keeps its name, counts and reason.
ColumnAnalysis not_analysed(ColumnAnalysis&& a, std::string reason) {
  ColumnAnalysis kept;
  kept.name = std::move(a.name);
  kept.unit = std::move(a.unit);
  kept.counts = a.counts;
  kept.analysed = false;
  kept.status = std::move(reason);
  return kept;
}

}  // namespace

std::string_view threshold_name(Threshold threshold) {
  switch (threshold) {
    case Threshold::tukey_upper: return "tukey_upper";
    case Threshold::tukey_upper_log: return "tukey_upper_log";
    case Threshold::median_2mad: return "median_2mad";
    case Threshold::mean_2sd: return "mean_2sd";
    case Threshold::p98: return "p98";
  }
  return "";
}

std::string exceeded_names(const Anomaly& anomaly) {
  std::string names;
  for (Threshold t : all_thresholds) {
    if (!anomaly.exceeds_threshold(t)) continue;
    if (!names.empty()) names += ';';
    names += threshold_name(t);
  }
  return names;
}

double ColumnAnalysis::threshold(Threshold t) const {
  switch (t) {
    case Threshold::tukey_upper: return tukey_upper;
    case Threshold::tukey_upper_log: return tukey_upper_log;
    case Threshold::median_2mad: return median_2mad;
    case Threshold::mean_2sd: return mean_2sd;
    case Threshold::p98: return p98;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

ColumnAnalysis analyse_column(const NumericColumn& column, const AnalysisOptions& options) {
  ColumnAnalysis a;
  a.name = column.name;
  a.unit = column.unit;
  a.counts.not_read = column.not_read;
  std::vector<float> values;
  std::vector<std::int32_t> rows;
  take_values(column, options.log10, a, values, rows);
  if (a.counts.n < 2) {
    const char* reason = a.counts.n == 0 ? "no values" : "only 1 value";
    return not_analysed(std::move(a), reason);
  }

  run_engine(std::move(values), std::move(rows), a);
  if (a.distinct.size() < 2) return not_analysed(std::move(a), "only 1 distinct value");
  a.analysed = true;
  flag_repeats(options.alpha, a);
  robust_statistics(a);
  find_anomalies(a);
  return a;
}

const Repeat* top_repeat(const ColumnAnalysis& analysis) {
  const Repeat* top = nullptr;
  for (const Repeat& r : analysis.flagged_repeats) {
    // Ties: the larger count, then the smaller value (the list ascends, so
    // the first of equals is kept).
    if (top == nullptr || r.significance > top->significance ||
        (r.significance == top->significance && r.count > top->count))
      top = &r;
  }
  return top;
}

}  // namespace geoscreen
