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
#include "geoscreen/value_sort.h"
#include <fmt/format.h>

#include "stats/large_vector.h"
#include "stats/logarithm.h"
#include "stats/moments.h"
#include "stats/repeats.h"
#include "stats/ros.h"
#include "stats/robust.h"
#include "stats/stats.h"
#include "stats/steps.h"

namespace geoscreen {

namespace {

// Step 1: the values that enter, in table order, each with its row, and
// the censored samples with their limits (the reader leaves a "<x" field
// holding x; one holding no number has no known limit). With the
// logarithm a value not above zero has none and is left out; the
// logarithms are taken once the censored samples have their values.
struct Intake {
  std::vector<double> values;        // detected (and ">x") values
  std::vector<std::int32_t> rows;
  std::vector<std::pair<std::int32_t, double>> censored;  // row, limit
  std::size_t sorted = 0;            // the first values, sorted with their rows already
};

// The single-precision engine takes the logarithm as the conversion
// program writes it.
double entered(double value, bool log10, Engine engine) {
  if (!log10) return value;
  return engine == Engine::single_precision ? double{stats::log10_single(static_cast<float>(value))}
                                            : std::log10(value);
}

Intake take_values(const NumericColumn& column, bool log10, Counts& counts) {
  Intake in;
  stats::reserve_large(in.values, column.values.size());
  stats::reserve_large(in.rows, column.values.size());
  for (std::size_t r = 0; r < column.values.size(); ++r) {
    const FieldKind kind = column.kinds[r];
    if (kind == FieldKind::missing) {
      ++counts.missing;
      continue;
    }
    if (kind == FieldKind::below_detection) ++counts.below_detection;
    if (kind == FieldKind::above_limit) ++counts.above_limit;
    const double value = column.values[r];
    if (std::isnan(value) || (log10 && !(value > 0))) {
      ++counts.left_out;
      continue;
    }
    const auto row = static_cast<std::int32_t>(r);
    if (kind == FieldKind::below_detection) {
      in.censored.emplace_back(row, value);
    } else {
      in.values.push_back(value);
      in.rows.push_back(row);
    }
  }
  return in;
}

// Step 1b: the censored samples enter by the column's rule. Under ROS
// each gets one of the imputed values, lowest limit first (which sample
// has which value cannot be known, so no output shows it); one whose limit
// is above every detected value gets none and is left out.
Censoring choose_censoring(const Intake& in, const AnalysisOptions& options, std::vector<std::string>& notes) {
  if (in.censored.empty()) return Censoring::none;
  const Censoring asked = options.censoring.value_or(options.engine == Engine::single_precision ? Censoring::half
                                                                                                 : Censoring::ros);
  if (asked != Censoring::ros) return asked;
  std::vector<double> limits(in.censored.size());
  for (std::size_t i = 0; i < limits.size(); ++i) limits[i] = in.censored[i].second;
  const stats::RosUse use = stats::ros_use(in.values, limits);
  if (use == stats::RosUse::applies) return Censoring::ros;
  const char* why = use == stats::RosUse::too_few_detected    ? "fewer than 3 values above their limits"
                    : use == stats::RosUse::too_many_censored ? "more than 80 % of the values below detection"
                                                              : "a value or limit that is not positive";
  notes.push_back(fmt::format("values below detection entered as half their limit: no regression on order "
                              "statistics with {}",
                              why));
  return Censoring::half;
}

void enter_censored(Intake& in, Censoring censoring, Engine engine, Counts& counts,
                    std::vector<std::string>& notes) {
  const auto keep = [&](double value) { return engine == Engine::single_precision ? double{static_cast<float>(value)} : value; };
  if (censoring == Censoring::half || censoring == Censoring::value) {
    for (const auto& [row, limit] : in.censored) {
      in.values.push_back(keep(censoring == Censoring::half ? limit / 2 : limit));
      in.rows.push_back(row);
    }
  } else if (censoring == Censoring::drop) {
    counts.left_out += static_cast<std::int32_t>(in.censored.size());
  } else if (censoring == Censoring::ros) {
    // In order, so the regression need not sort them again (nor the
    // statistics, but for merging the imputed values in).
    sort_with_rows(in.values, in.rows);
    in.sorted = in.values.size();
    std::vector<std::pair<double, std::int32_t>> by_limit;
    for (const auto& [row, limit] : in.censored) by_limit.emplace_back(limit, row);
    std::sort(by_limit.begin(), by_limit.end());
    std::vector<double> limits(by_limit.size());
    for (std::size_t i = 0; i < by_limit.size(); ++i) limits[i] = by_limit[i].first;
    const auto imputed = stats::ros_impute_sorted(in.values, limits);
    const std::size_t given = imputed ? imputed->imputed.size() : 0;
    // Room for them at once (the sort left none), not by doubling.
    stats::reserve_large(in.values, in.values.size() + given);
    stats::reserve_large(in.rows, in.rows.size() + given);
    for (std::size_t i = 0; i < given; ++i) {
      in.values.push_back(keep(imputed->imputed[i]));
      in.rows.push_back(by_limit[i].second);
    }
    if (const std::size_t above = by_limit.size() - given; above > 0) {
      counts.left_out += static_cast<std::int32_t>(above);
      notes.push_back(fmt::format("{} below a detection limit above every detected value, left out", above));
    }
  }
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

// The same stage in double precision: moments about the mean, the mixture
// fitted to them, and each step's size and level from its count, so that
// a step near the top of the EDF is not a difference of two numbers near 1.
void run_double_engine(std::vector<double>&& values, std::vector<std::int32_t>&& rows, std::size_t sorted,
                       ColumnAnalysis& a) {
  const stats::Moments m = stats::moments(values);
  a.summary = {m.mean, m.sd_sample, m.skewness, m.kurtosis, m.contamination};
  const stats::Mixture fit = stats::fit_mixture(m);
  a.mixture = {fit.proportion, fit.anomalous_average, fit.measurement_error, fit.background};
  a.mixture_flag = fit.flag;

  sort_with_rows(values, rows, sorted);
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
// The distinct values that hold a measured sample. Under ROS the imputed
// values are no readings: they neither repeat nor tell what count a
// reading's neighbours lead one to expect, so the test leaves them out.
std::vector<std::size_t> measured_distinct(const ColumnAnalysis& a) {
  std::vector<std::size_t> measured;
  std::size_t k = 0;
  for (std::size_t p = 0; p < a.sorted_values.size(); ++p) {
    if (p > 0 && a.sorted_values[p] != a.sorted_values[p - 1]) ++k;
    const bool imputed = a.censoring == Censoring::ros && a.is_censored(a.sorted_rows[p]);
    if (!imputed && (measured.empty() || measured.back() != k)) measured.push_back(k);
  }
  return measured;
}

void flag_repeats(double alpha, ColumnAnalysis& a) {
  const std::size_t count = a.distinct.size();
  a.expected_counts.assign(count, std::numeric_limits<double>::quiet_NaN());
  a.spike_p.assign(count, std::numeric_limits<double>::quiet_NaN());
  const std::vector<std::size_t> measured = measured_distinct(a);
  std::vector<std::int32_t> counts(measured.size());
  for (std::size_t i = 0; i < measured.size(); ++i) counts[i] = a.distinct_counts[measured[i]];
  const std::vector<double> expected = stats::expected_counts(counts);
  for (std::size_t i = 0; i < measured.size(); ++i) {
    a.expected_counts[measured[i]] = expected[i];
    a.spike_p[measured[i]] = stats::poisson_upper_tail(counts[i], expected[i]);
  }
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

// Median + 2 MAD of the base-10 logarithms of the positive values (sorted,
// since the logarithm keeps the order), transformed back; NaN without a
// positive value, for values that are logarithms already, or for a MAD of 0.
double median_2mad_of_logs(std::span<const double> sorted, ColumnAnalysis& a) {
  constexpr double none = std::numeric_limits<double>::quiet_NaN();
  if (a.log10) return none;
  const auto positive = std::upper_bound(sorted.begin(), sorted.end(), 0.0);
  if (positive == sorted.end()) {
    a.median_2mad_log_reason = "no value is above 0";
    return none;
  }
  std::vector<double> logs(positive, sorted.end());
  for (double& v : logs) v = std::log10(v);
  const double median = stats::median(logs);
  const double mad = stats::scaled_mad(logs, median);
  if (mad == 0) {
    a.median_2mad_log_reason = "more than half of the values equal " + shortest_text(std::pow(10.0, median), a.engine);
    return none;
  }
  return stats::from_log10(median + 2 * mad);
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
  a.median_2mad_log = median_2mad_of_logs(sorted, a);
}

// Step 7: the threshold that decides. A method that does not apply to
// the column (a mixture that is not valid, a MAD of 0, a log threshold
// without positive values) gives way to the default, with a note.
Threshold default_threshold(const ColumnAnalysis& a) {
  const bool positive = !a.sorted_values.empty() && a.sorted_values.front() > 0;
  return positive && !a.log10 ? Threshold::tukey_log : Threshold::tukey;
}

void choose_threshold(const AnalysisOptions& options, ColumnAnalysis& a) {
  a.threshold_method = options.threshold.value_or(default_threshold(a));
  if (!std::isnan(a.threshold_value())) return;
  const Threshold fallback = default_threshold(a);
  a.notes.push_back(fmt::format("{} does not apply to this column ({}); {} decides instead",
                                threshold_name(a.threshold_method), why_not_applicable(a, a.threshold_method),
                                threshold_name(fallback)));
  a.threshold_method = fallback;
}

// The samples above each method's value, and the anomalies: the samples
// above the chosen one, never a censored sample, largest value first
// (equal values in table order).
void find_anomalies(ColumnAnalysis& a) {
  const auto& sorted = a.sorted_values;
  const auto above = [&](double limit) {
    return std::isnan(limit) ? sorted.size()
                             : static_cast<std::size_t>(std::upper_bound(sorted.begin(), sorted.end(), limit) -
                                                        sorted.begin());
  };
  for (std::size_t t = 0; t < all_thresholds.size(); ++t) {
    std::int64_t count = 0;
    for (std::size_t p = above(a.threshold(all_thresholds[t])); p < sorted.size(); ++p)
      count += !a.is_censored(a.sorted_rows[p]);
    a.samples_above[t] = count;
  }
  for (std::size_t p = above(a.threshold_value()); p < sorted.size(); ++p) {
    if (a.is_censored(a.sorted_rows[p])) continue;
    Anomaly anomaly{a.sorted_rows[p], sorted[p], 0, 0};
    for (const Threshold t : all_thresholds)
      if (sorted[p] > a.threshold(t)) anomaly.exceeds |= std::uint8_t(1u << static_cast<int>(t));
    a.anomalies.push_back(anomaly);
  }
  std::sort(a.anomalies.begin(), a.anomalies.end(), [](const Anomaly& x, const Anomaly& y) {
    return x.value > y.value || (x.value == y.value && x.row < y.row);
  });
  for (std::size_t i = 0; i < a.anomalies.size(); ++i) a.anomalies[i].rank = static_cast<std::int32_t>(i + 1);
}

// A column too small for the analysis keeps its name, counts and reason.
ColumnAnalysis not_analysed(ColumnAnalysis&& a, std::string reason) {
  ColumnAnalysis kept;
  kept.name = std::move(a.name);
  kept.unit = std::move(a.unit);
  kept.counts = a.counts;
  kept.engine = a.engine;
  kept.log10 = a.log10;
  kept.notes = std::move(a.notes);
  kept.censoring = a.censoring;
  kept.analysed = false;
  kept.status = std::move(reason);
  return kept;
}

}  // namespace

std::string_view threshold_name(Threshold threshold) {
  switch (threshold) {
    case Threshold::tukey_log: return "tukey-log";
    case Threshold::tukey: return "tukey";
    case Threshold::median_2mad_log: return "median-2mad-log";
    case Threshold::median_2mad: return "median-2mad";
    case Threshold::mean_2sd: return "mean-2sd";
    case Threshold::p98: return "p98";
    case Threshold::mixture: return "mixture";
    case Threshold::any: return "any";
  }
  return "";
}

std::string_view censoring_name(Censoring censoring) {
  switch (censoring) {
    case Censoring::none: return "none";
    case Censoring::ros: return "ros";
    case Censoring::half: return "half";
    case Censoring::value: return "value";
    case Censoring::drop: return "drop";
  }
  return "";
}

const double* ColumnAnalysis::limit_of(std::int32_t row) const {
  if (!is_censored(row)) return nullptr;
  const auto at = std::lower_bound(limits.begin(), limits.end(), row,
                                   [](const std::pair<std::int32_t, double>& l, std::int32_t r) { return l.first < r; });
  return at != limits.end() && at->first == row ? &at->second : nullptr;
}

std::string why_not_applicable(const ColumnAnalysis& a, Threshold t) {
  switch (t) {
    case Threshold::tukey_log:
      return a.log10 ? "the values are logarithms already" : "no value is above 0";
    case Threshold::median_2mad_log:
      return a.log10 ? "the values are logarithms already" : a.median_2mad_log_reason;
    case Threshold::median_2mad: return a.median_2mad_reason;
    case Threshold::mixture: return "the mixture estimates are not valid";
    default: return "not a finite number";
  }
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
    case Threshold::tukey_log: return tukey_upper_log;
    case Threshold::tukey: return tukey_upper;
    case Threshold::median_2mad_log: return median_2mad_log;
    case Threshold::median_2mad: return median_2mad;
    case Threshold::mean_2sd: return mean_2sd;
    case Threshold::p98: return p98;
    case Threshold::mixture:
      return mixture_valid() ? mixture[3] + 2 * mixture[2] : std::numeric_limits<double>::quiet_NaN();
    case Threshold::any: {
      // Above at least one of them is above the lowest of them.
      double lowest = std::numeric_limits<double>::quiet_NaN();
      for (const Threshold member : any_thresholds) {
        const double v = threshold(member);
        if (!std::isnan(v) && (std::isnan(lowest) || v < lowest)) lowest = v;
      }
      return lowest;
    }
  }
  return std::numeric_limits<double>::quiet_NaN();
}

ColumnAnalysis analyse_column(const NumericColumn& column, const AnalysisOptions& options) {
  ColumnAnalysis a;
  a.name = column.name;
  a.unit = column.unit;
  a.counts.not_read = column.not_read;
  a.engine = options.engine;
  a.log10 = options.log10;
  Intake in = take_values(column, options.log10, a.counts);
  a.censoring = choose_censoring(in, options, a.notes);
  a.limits = in.censored;
  for (auto& [row, limit] : a.limits) limit = entered(limit, options.log10, options.engine);
  if (!a.limits.empty()) {
    a.censored_rows.assign(column.values.size(), false);
    for (const auto& [row, limit] : a.limits) a.censored_rows[static_cast<std::size_t>(row)] = true;
  }
  if (in.values.empty() && !in.censored.empty()) {
    // Nothing is known of the column but that it lies below its limits:
    // no failure of the run, and said as it is.
    a.counts.n = 0;
    const auto [low, high] = std::minmax_element(in.censored.begin(), in.censored.end(),
                                                 [](const auto& x, const auto& y) { return x.second < y.second; });
    const std::string limits = low->second == high->second ? shortest_text(low->second, a.engine)
                                                            : shortest_text(low->second, a.engine) + " to " +
                                                                  shortest_text(high->second, a.engine);
    ColumnAnalysis kept = not_analysed(std::move(a), fmt::format("all {} values below the detection limit {}",
                                                                 in.censored.size(), limits));
    kept.expected_not_analysed = true;
    return kept;
  }
  enter_censored(in, a.censoring, options.engine, a.counts, a.notes);
  for (double& v : in.values) v = entered(v, options.log10, options.engine);
  a.counts.n = static_cast<std::int32_t>(in.values.size());
  if (a.counts.n < 2) {
    const char* reason = a.counts.n == 0 ? "no values" : "only 1 value";
    return not_analysed(std::move(a), reason);
  }

  if (options.engine == Engine::single_precision)
    run_single_engine(std::move(in.values), std::move(in.rows), a);
  else
    run_double_engine(std::move(in.values), std::move(in.rows), in.sorted, a);
  if (a.distinct.size() < 2) return not_analysed(std::move(a), "only 1 distinct value");
  a.analysed = true;
  flag_repeats(options.alpha, a);
  robust_statistics(a);
  choose_threshold(options, a);
  find_anomalies(a);
  if (!options.keep_sorted) {
    std::vector<double>().swap(a.sorted_values);
    std::vector<std::int32_t>().swap(a.sorted_rows);
    decltype(a.limits)().swap(a.limits);
    std::vector<bool>().swap(a.censored_rows);
  }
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
