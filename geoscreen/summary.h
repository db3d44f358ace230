// The summary of one column: summary.csv's fields, in one place for the
// CSV file, the JSON document and the text table on standard output.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "geoscreen/column_analysis.h"

namespace geoscreen {

// One field's value: none (empty in CSV, null in JSON), a count, a
// single-precision engine result, a double-precision robust statistic,
// a flag or text.
using SummaryValue = std::variant<std::monostate, std::int64_t, float, double, bool, std::string>;

inline constexpr std::array<std::string_view, 38> summary_fields = {
    "column", "n", "missing", "below_detection", "above_limit", "left_out",
    "mean", "sd", "skewness", "kurtosis", "contamination",
    "mixture_valid", "anomalous_proportion", "anomalous_average", "measurement_error", "background",
    "median", "mad", "q1", "q3", "p95", "p98",
    "tukey_upper", "tukey_upper_log", "median_2mad", "mean_2sd",
    "flagged_repeats", "top_repeat_value", "top_repeat_count", "top_repeat_significance",
    "status",
    // 1.1.0
    "median_2mad_log", "threshold_method", "threshold", "anomalies", "censoring",
    "unit", "not_read"};

// Position of a field in summary_fields (a compile-time error when the
// name is not one of them).
consteval std::size_t summary_field(std::string_view name) {
  for (std::size_t i = 0; i < summary_fields.size(); ++i)
    if (summary_fields[i] == name) return i;
  throw "not a summary field";
}

// The values of summary_fields for one column: the statistics are none
// when the column was not analysed, the mixture estimates when they are
// not valid, the top repeat when no value is flagged; a value that is not
// a finite number is none too, so the CSV, JSON and text outputs agree.
std::array<SummaryValue, summary_fields.size()> summary_values(const ColumnAnalysis& analysis);

// The fields of an analysed column that are none only because their value
// is not finite: the single-precision moments overflow on large values
// (the fourth power past about 4.3e9), and what is computed from them
// follows. The log fence without a positive value is not among them.
std::vector<std::string_view> not_finite_fields(const ColumnAnalysis& analysis);

}  // namespace geoscreen
