// One column's screening: the engine the interactive analysis uses (summary
// statistics, mixture estimates, distinct values, EDF and its steps) on the
// column's single-precision values, plus the robust thresholds, computed in
// double precision from those same values.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace geoscreen {

struct Counts {
  std::int32_t n = 0;                // values analysed
  std::int32_t missing = 0;          // empty fields and missing-value codes
  std::int32_t below_detection = 0;  // "<x" fields (and "-x" under that rule)
  std::int32_t above_limit = 0;      // ">x" fields, counted as x
  std::int32_t left_out = 0;         // dropped "<x", or not positive with --log
  std::int32_t not_read = 0;         // of the missing, words in a column of numbers
};

// A distinct value whose EDF step is significant at the chosen alpha.
struct Repeat {
  std::int32_t distinct_index = 0;  // into distinct
  float value = 0;
  std::int32_t count = 0;
  float significance = 0;
};

// The thresholds a sample can exceed, in the fixed order they are listed.
enum class Threshold : std::uint8_t { tukey_upper, tukey_upper_log, median_2mad, mean_2sd, p98 };
inline constexpr std::array<Threshold, 5> all_thresholds = {
    Threshold::tukey_upper, Threshold::tukey_upper_log, Threshold::median_2mad, Threshold::mean_2sd,
    Threshold::p98};

// The threshold's name as the output files write it, e.g. "tukey_upper_log".
std::string_view threshold_name(Threshold threshold);

struct Anomaly {
  std::int32_t row = 0;      // index into the table's rows
  float value = 0;           // the analysed value (its logarithm with --log)
  std::uint8_t exceeds = 0;  // bit t set when strictly above threshold t
  bool exceeds_threshold(Threshold t) const { return (exceeds >> static_cast<int>(t)) & 1; }
};

// The names of the thresholds the sample exceeds, in the fixed order,
// separated by ';' ("tukey_upper;p98").
std::string exceeded_names(const Anomaly& anomaly);

struct ColumnAnalysis {
  std::string name;
  std::string unit;  // as the table states it; empty when it does not
  Counts counts;
  bool analysed = false;
  std::string status = "ok";  // "ok", or why the column was not analysed

  // The engine's results, single precision, bit for bit VARNEK's for the
  // same values in the same order.
  std::array<float, 5> summary{};   // mean, sd, skewness, kurtosis, contamination
  std::array<float, 4> mixture{};   // proportion, anomalous average, error, background
  std::int16_t mixture_flag = 0;
  bool mixture_valid() const { return analysed && mixture_flag == 0; }
  std::vector<float> sorted_values;        // ascending (SORTAG's order)
  std::vector<std::int32_t> sorted_rows;   // row index beside each sorted value
  std::vector<float> distinct, edf;        // CDF
  std::vector<std::int32_t> distinct_counts;       // how often each distinct value occurs
  std::vector<float> gap, significance, midpoint;  // CDFGAP: distinct.size() - 1 each
  float first_step_significance = 0;       // the lowest value's step, same formula

  // Robust statistics and thresholds, double precision.
  double median = 0, mad = 0, q1 = 0, q3 = 0, p95 = 0, p98 = 0;
  double tukey_upper = 0, tukey_upper_log = 0;  // NaN when no positive value for the log fence
  double median_2mad = 0, mean_2sd = 0;
  double threshold(Threshold t) const;

  std::vector<Repeat> flagged_repeats;  // ascending by value
  std::vector<Anomaly> anomalies;       // in table row order
};

struct AnalysisOptions {
  bool log10 = false;    // analyse log10 of the positive values
  double alpha = 0.05;   // flag a repeat when its significance >= 1 - alpha
};

}  // namespace geoscreen

namespace geoscreen {

struct NumericColumn;

// Analyses one column; a column too small to analyse comes back with
// analysed false, its counts and its reason in status ("no values", "only 1
// value", "only 1 distinct value"), never as an exception. Memory: the
// per-value vectors of the result and nothing else of the column's size.
ColumnAnalysis analyse_column(const NumericColumn& column, const AnalysisOptions& options);

// The most significant flagged repeat (ties: the larger count, then the
// smaller value); nullptr when none is flagged.
const Repeat* top_repeat(const ColumnAnalysis& analysis);

}  // namespace geoscreen
