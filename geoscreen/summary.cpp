/*
 * Turns one column's analysis into the fixed array of values that the outputs share, each put in
 * its place by a field name looked up at compile time. The array fills in stages: a column set
 * aside stops after its name, status and unit, one not analysed stops after its counts, and an
 * analysed one goes on to the statistics. Small helpers make NaN and infinity none on the way. A
 * second function tests the engine's results before that happens, so a caller can name the fields
 * lost.
 */
#include "geoscreen/summary.h"

#include <cmath>

namespace geoscreen {

namespace {

// Real picks the variant's alternative: a float stays a float, which json_value handles apart from
// a double.
template <typename Real>
SummaryValue real(Real value) {
  if (!std::isfinite(value)) return std::monostate{};
  return value;
}

SummaryValue count(std::int32_t value) { return static_cast<std::int64_t>(value); }

// A result of the engine: a float in single precision, so that it is
// written as the float it is.
SummaryValue engine_real(const ColumnAnalysis& a, double value) {
  // Narrowed before the finite test, so that the test is on the value that will be written.
  if (a.engine == Engine::single_precision) return real(static_cast<float>(value));
  return real(value);
}

}  // namespace

std::array<SummaryValue, summary_fields.size()> summary_values(const ColumnAnalysis& a) {
  // Each element starts as monostate, so a field skipped by an early return is none, not zero.
  std::array<SummaryValue, summary_fields.size()> v;
  v[summary_field("column")] = a.name;
  if (a.set_aside) {
    v[summary_field("status")] = a.status;
    if (!a.unit.empty()) v[summary_field("unit")] = a.unit;
    return v;
  }
  v[summary_field("n")] = count(a.counts.n);
  v[summary_field("missing")] = count(a.counts.missing);
  v[summary_field("below_detection")] = count(a.counts.below_detection);
  v[summary_field("above_limit")] = count(a.counts.above_limit);
  v[summary_field("left_out")] = count(a.counts.left_out);
  v[summary_field("status")] = a.status;
  if (a.censoring != Censoring::none) v[summary_field("censoring")] = std::string(censoring_name(a.censoring));
  if (!a.unit.empty()) v[summary_field("unit")] = a.unit;
  v[summary_field("not_read")] = count(a.counts.not_read);
  if (!a.analysed) return v;
  // Only an analysed column says "none"; one not analysed and without censoring leaves the field
  // empty.
  if (a.censoring == Censoring::none) v[summary_field("censoring")] = std::string("none");

  // The engine's arrays are in the fields' order.
  static_assert(summary_field("contamination") - summary_field("mean") == 4);
  // Places 6 to 10 and 12 to 15; mixture_valid at 11 lies between, hence two loops. The asserts
  // check the distance between the ends, not the order inside.
  static_assert(summary_field("background") - summary_field("anomalous_proportion") == 3);
  for (std::size_t i = 0; i < a.summary.size(); ++i) v[summary_field("mean") + i] = engine_real(a, a.summary[i]);
  v[summary_field("mixture_valid")] = a.mixture_valid();
  if (a.mixture_valid())
    for (std::size_t i = 0; i < a.mixture.size(); ++i)
      v[summary_field("anomalous_proportion") + i] = engine_real(a, a.mixture[i]);

  v[summary_field("median")] = real(a.median);
  v[summary_field("mad")] = real(a.mad);
  v[summary_field("q1")] = real(a.q1);
  v[summary_field("q3")] = real(a.q3);
  v[summary_field("p95")] = real(a.p95);
  v[summary_field("p98")] = real(a.p98);
  v[summary_field("tukey_upper")] = real(a.tukey_upper);
  v[summary_field("tukey_upper_log")] = real(a.tukey_upper_log);
  v[summary_field("median_2mad")] = real(a.median_2mad);
  v[summary_field("mean_2sd")] = real(a.mean_2sd);
  v[summary_field("median_2mad_log")] = real(a.median_2mad_log);
  v[summary_field("threshold_method")] = std::string(threshold_name(a.threshold_method));
  v[summary_field("threshold")] = real(a.threshold_value());
  v[summary_field("anomalies")] = static_cast<std::int64_t>(a.anomalies.size());

  // No flagged repeats gives a count of 0, while the three top_repeat fields stay none.
  v[summary_field("flagged_repeats")] = static_cast<std::int64_t>(a.flagged_repeats.size());
  if (const Repeat* top = top_repeat(a)) {
    v[summary_field("top_repeat_value")] = engine_real(a, top->value);
    v[summary_field("top_repeat_count")] = count(top->count);
    v[summary_field("top_repeat_significance")] = engine_real(a, top->significance);
  }
  return v;
}

// The views point at string literals, so they outlive the analysis.
std::vector<std::string_view> not_finite_fields(const ColumnAnalysis& a) {
  std::vector<std::string_view> names;
  if (!a.analysed) return names;
  const auto check = [&](std::string_view name, double value) {
    if (!std::isfinite(value)) names.push_back(name);
  };
  for (std::size_t i = 0; i < a.summary.size(); ++i)
    check(summary_fields[summary_field("mean") + i], a.summary[i]);
  if (a.mixture_valid())
    for (std::size_t i = 0; i < a.mixture.size(); ++i)
      check(summary_fields[summary_field("anomalous_proportion") + i], a.mixture[i]);
  // A plain string, not looked up by summary_field: a misspelt name would still compile.
  check("mean_2sd", a.mean_2sd);
  return names;
}

}  // namespace geoscreen
