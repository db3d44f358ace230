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
#include <fmt/format.h>

#include "stats/logarithm.h"
#include "stats/moments.h"
#include "stats/repeats.h"
#include "stats/robust.h"
#include "stats/stats.h"
#include "stats/steps.h"

namespace geoscreen {

namespace {

// Step 1: the values that enter, in table order, each with its row. A
// "<x" dropped by the reader's rule holds no value, and with the
// logarithm a value not above zero has none; both are counted as left out.
// The single-precision engine takes the logarithm as the conversion
// program writes it.
void take_values(const NumericColumn& column, bool log10, Engine engine, ColumnAnalysis& a,
                 std::vector<double>& values, std::vector<std::int32_t>& rows) {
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
    double value = column.values[r];
    if (std::isnan(value) || (log10 && !(value > 0))) {
      ++counts.left_out;
      continue;
    }
    if (log10)
      value = engine == Engine::single_precision ? double{stats::log10_single(static_cast<float>(value))}
                                                 : std::log10(value);
    values.push_back(value);
    rows.push_back(static_cast<std::int32_t>(r));
  }
  counts.n = static_cast<std::int32_t>(values.size());
}

// How often each distinct value of the sorted values occurs, with CDF's
// rule for a new value (compared as reals, so +0 and -0 are one value).
std::vector<std::int32_t> run_lengths(const std::vector<double>& sorted) {
  std::vector<std::int32_t> lengths;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (i == 0 || sorted[i - 1] != sorted[i]) lengths.push_back(0);
    ++lengths.back();
  }
  return lengths;
}

// The interactive analysis's statistics stage, on float copies of the
// values: values and rows go in in table order and come out sorted (row
// indices are the tags: SORTAG moves them and never compares them, so the
// order is the one float tags get, and an integer names every row
// exactly, past 2^24 too).
void run_single_engine(std::vector<double>&& values, std::vector<std::int32_t>&& rows, ColumnAnalysis& a) {
  const std::int32_t n = a.counts.n;
  std::vector<float> singles(values.begin(), values.end());
  std::vector<double>().swap(values);
  std::array<float, 5> summary{};
  std::array<float, 4> mixture{};
  std::int16_t flag = 0;
  stats::XSTAT(singles.data(), summary.data(), n);
  stats::GASP(mixture.data(), summary.data(), flag);
  std::copy(summary.begin(), summary.end(), a.summary.begin());
  std::copy(mixture.begin(), mixture.end(), a.mixture.begin());
  a.mixture_flag = flag;
  stats::SORTAG(singles.data(), rows.data(), n);
  a.sorted_rows = std::move(rows);

  std::vector<float> distinct(singles.size()), edf(singles.size());
  std::int32_t count = 0;
  stats::CDF(distinct.data(), edf.data(), count, singles.data(), n);
  a.sorted_values.assign(singles.begin(), singles.end());
  std::vector<float>().swap(singles);
  a.distinct.assign(distinct.begin(), distinct.begin() + count);
  a.edf.assign(edf.begin(), edf.begin() + count);
  a.distinct_counts = run_lengths(a.sorted_values);
  if (count < 2) return;
  std::vector<float> gap(count - 1), significance(count - 1), midpoint(count - 1);
  stats::CDFGAP(gap.data(), significance.data(), midpoint.data(), distinct.data(), edf.data(), count, n);
  a.gap.assign(gap.begin(), gap.end());
  a.significance.assign(significance.begin(), significance.end());
  a.midpoint.assign(midpoint.begin(), midpoint.end());
  a.first_step_significance = stats::step_significance(edf[0], n);
}

// Values ascending with their rows, equal values in table order.
void sort_with_rows(std::vector<double>& values, std::vector<std::int32_t>& rows) {
  std::vector<std::pair<double, std::int32_t>> pairs(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) pairs[i] = {values[i], rows[i]};
  std::sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) {
    return x.first < y.first || (x.first == y.first && x.second < y.second);
  });
  for (std::size_t i = 0; i < pairs.size(); ++i) std::tie(values[i], rows[i]) = pairs[i];
}

// The same stage in double precision: moments about the mean, the mixture
// fitted to them, and each step's size and level from its count, so that
// a step near the top of the EDF is not a difference of two numbers near 1.
void run_double_engine(std::vector<double>&& values, std::vector<std::int32_t>&& rows, ColumnAnalysis& a) {
  const stats::Moments m = stats::moments(values);
  a.summary = {m.mean, m.sd_sample, m.skewness, m.kurtosis, m.contamination};
  const stats::Mixture fit = stats::fit_mixture(m);
  a.mixture = {fit.proportion, fit.anomalous_average, fit.measurement_error, fit.background};
  a.mixture_flag = fit.flag;

  sort_with_rows(values, rows);
  a.sorted_values = std::move(values);
  a.sorted_rows = std::move(rows);
  a.distinct_counts = run_lengths(a.sorted_values);
  const std::size_t count = a.distinct_counts.size();
  const std::int64_t n = a.counts.n;
  const double total = static_cast<double>(n);
  a.distinct.reserve(count);
  a.edf.reserve(count);
  std::int64_t below = 0;
  for (std::size_t k = 0; k < count; ++k) {
    a.distinct.push_back(a.sorted_values[static_cast<std::size_t>(below)]);
    below += a.distinct_counts[k];
    a.edf.push_back(static_cast<double>(below) / total);
  }
  a.first_step_significance = stats::step_level(a.distinct_counts[0], n);
  if (count < 2) return;
  a.gap.resize(count - 1);
  a.significance.resize(count - 1);
  a.midpoint.resize(count - 1);
  for (std::size_t k = 0; k + 1 < count; ++k) {
    a.gap[k] = a.distinct_counts[k + 1] / total;
    a.significance[k] = stats::step_level(a.distinct_counts[k + 1], n);
    a.midpoint[k] = a.distinct[k] + (a.distinct[k + 1] - a.distinct[k]) / 2;
  }
}

double step_level_of(const ColumnAnalysis& a, std::size_t k) {
  return k == 0 ? a.first_step_significance : a.significance[k - 1];
}

// The repeat test: every distinct value gets the count its neighbours lead
// one to expect and the probability of its own count beside that. The
// single-precision engine keeps the interactive analysis's flag, the step's
// level alone.
void flag_repeats(double alpha, ColumnAnalysis& a) {
  a.expected_counts = stats::expected_counts(a.distinct_counts);
  a.spike_p.resize(a.distinct.size());
  for (std::size_t k = 0; k < a.distinct.size(); ++k)
    a.spike_p[k] = stats::poisson_upper_tail(a.distinct_counts[k], a.expected_counts[k]);
  const auto distinct_values = static_cast<std::int64_t>(a.distinct.size());
  for (std::size_t k = 0; k < a.distinct.size(); ++k) {
    const double level = step_level_of(a, k);
    const bool flagged = a.engine == Engine::single_precision
                             ? level >= 1 - alpha
                             : stats::is_flagged_repeat(level, a.distinct_counts[k], a.expected_counts[k],
                                                        a.spike_p[k], alpha, distinct_values);
    if (flagged)
      a.flagged_repeats.push_back({static_cast<std::int32_t>(k), a.distinct[k], a.distinct_counts[k], level,
                                   a.expected_counts[k], a.spike_p[k]});
  }
}

void robust_statistics(ColumnAnalysis& a) {
  const std::span<const double> sorted = a.sorted_values;
  a.median = stats::median(sorted);
  a.mad = stats::scaled_mad(sorted, a.median);
  a.q1 = stats::quantile_type7(sorted, 0.25);
  a.q3 = stats::quantile_type7(sorted, 0.75);
  a.p95 = stats::quantile_type7(sorted, 0.95);
  a.p98 = stats::quantile_type7(sorted, 0.98);
  a.tukey_upper = stats::tukey_upper_fence(sorted);
  // A fence on the logarithms of logarithms would mean nothing.
  a.tukey_upper_log = a.log10 ? std::numeric_limits<double>::quiet_NaN() : stats::tukey_upper_fence_log(sorted);
  if (a.mad == 0) {
    // More than half of the values are one value: the threshold would be
    // that value, and every larger one would be flagged by it.
    a.median_2mad = std::numeric_limits<double>::quiet_NaN();
    a.median_2mad_reason = "more than half of the values equal " + shortest_text(a.median, a.engine);
  } else {
    a.median_2mad = a.median + 2 * a.mad;
  }
  // The summary's own mean and deviation, so the threshold agrees with the
  // numbers printed beside it.
  a.mean_2sd = a.summary[0] + 2 * a.summary[1];
}

// Every sample above the lowest threshold sits in the tail of the sorted
// values; the tail is checked against each threshold and put back in row
// order.
void find_anomalies(ColumnAnalysis& a) {
  double lowest = std::numeric_limits<double>::infinity();
  for (Threshold t : all_thresholds)
    if (!std::isnan(a.threshold(t))) lowest = std::min(lowest, a.threshold(t));
  const auto& sorted = a.sorted_values;
  const auto tail = std::upper_bound(sorted.begin(), sorted.end(), lowest);
  for (auto p = static_cast<std::size_t>(tail - sorted.begin()); p < sorted.size(); ++p) {
    Anomaly anomaly{a.sorted_rows[p], sorted[p], 0};
    for (Threshold t : all_thresholds)
      if (sorted[p] > a.threshold(t)) anomaly.exceeds |= std::uint8_t(1u << static_cast<int>(t));
    if (anomaly.exceeds != 0) a.anomalies.push_back(anomaly);
  }
  std::sort(a.anomalies.begin(), a.anomalies.end(),
            [](const Anomaly& x, const Anomaly& y) { return x.row < y.row; });
}

// A column too small for the analysis keeps its name, counts and reason.
ColumnAnalysis not_analysed(ColumnAnalysis&& a, std::string reason) {
  ColumnAnalysis kept;
  kept.name = std::move(a.name);
  kept.counts = a.counts;
  kept.engine = a.engine;
  kept.log10 = a.log10;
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

std::string analysed_name(const ColumnAnalysis& analysis) {
  return analysis.log10 ? "log10 " + analysis.name : analysis.name;
}

std::string shortest_text(double value, Engine engine) {
  return engine == Engine::single_precision ? fmt::format("{}", static_cast<float>(value)) : fmt::format("{}", value);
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
  a.engine = options.engine;
  a.log10 = options.log10;
  std::vector<double> values;
  std::vector<std::int32_t> rows;
  take_values(column, options.log10, options.engine, a, values, rows);
  if (a.counts.n < 2) {
    const char* reason = a.counts.n == 0 ? "no values" : "only 1 value";
    return not_analysed(std::move(a), reason);
  }

  if (options.engine == Engine::single_precision)
    run_single_engine(std::move(values), std::move(rows), a);
  else
    run_double_engine(std::move(values), std::move(rows), a);
  if (a.distinct.size() < 2) return not_analysed(std::move(a), "only 1 distinct value");
  a.analysed = true;
  flag_repeats(options.alpha, a);
  robust_statistics(a);
  find_anomalies(a);
  return a;
}

const Repeat* top_repeat(const ColumnAnalysis& analysis) {
  const bool single = analysis.engine == Engine::single_precision;
  const Repeat* top = nullptr;
  for (const Repeat& r : analysis.flagged_repeats) {
    // Ties: the larger count, then the smaller value (the list ascends, so
    // the first of equals is kept).
    if (top == nullptr) {
      top = &r;
      continue;
    }
    const double mine = single ? -r.significance : r.spike_p;
    const double best = single ? -top->significance : top->spike_p;
    if (mine < best || (mine == best && r.count > top->count)) top = &r;
  }
  return top;
}

}  // namespace geoscreen
