// One column's screening: summary statistics, mixture estimates, distinct
// values, EDF and its steps, the repeat test and the robust thresholds.
// The double-precision engine computes every number from the values read
// to the nearest double; the single-precision engine runs the interactive
// analysis's own routines on values read to the nearest float, bit for bit
// as it does, and every result is held here as a double (a float widens
// exactly).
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
};

// Which arithmetic the analysis runs in.
enum class Engine : std::uint8_t { double_precision, single_precision };

// A distinct value flagged as a repeat: its EDF step is significant at the
// chosen alpha and (in double precision) its count stands out from its
// neighbours' counts.
struct Repeat {
  std::int32_t distinct_index = 0;  // into distinct
  double value = 0;
  std::int32_t count = 0;
  double significance = 0;     // the step's level
  double expected_count = 0;   // from the neighbouring distinct values
  double spike_p = 0;          // P(K >= count), K ~ Poisson(expected_count)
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
  double value = 0;          // the analysed value (its logarithm with --log)
  std::uint8_t exceeds = 0;  // bit t set when strictly above threshold t
  bool exceeds_threshold(Threshold t) const { return (exceeds >> static_cast<int>(t)) & 1; }
};

// A value of the engine as the files write it: the shortest text that
// reads back to it (to the float it is, in single precision).
std::string shortest_text(double value, Engine engine);

// The names of the thresholds the sample exceeds, in the fixed order,
// separated by ';' ("tukey_upper;p98").
std::string exceeded_names(const Anomaly& anomaly);

struct ColumnAnalysis {
  std::string name;
  Counts counts;
  bool analysed = false;
  std::string status = "ok";  // "ok", or why the column was not analysed

  Engine engine = Engine::double_precision;
  bool log10 = false;  // the values are base-10 logarithms of the column's

  // Moments: mean, sd, skewness, excess kurtosis, contamination index. In
  // double precision sd has the divisor n - 1 and the shape statistics
  // the divisor n; the single-precision engine's sd has the divisor n.
  std::array<double, 5> summary{};
  std::array<double, 4> mixture{};   // proportion, anomalous average, error, background
  int mixture_flag = 0;
  bool mixture_valid() const { return analysed && mixture_flag == 0; }
  std::vector<double> sorted_values;       // ascending (equal values in the engine's order)
  std::vector<std::int32_t> sorted_rows;   // row index beside each sorted value
  std::vector<double> distinct, edf;
  std::vector<std::int32_t> distinct_counts;       // how often each distinct value occurs
  std::vector<double> gap, significance, midpoint; // distinct.size() - 1 each: step k is value k + 1's
  double first_step_significance = 0;      // the lowest value's step, same formula
  std::vector<double> expected_counts, spike_p;    // per distinct value (the repeat test)

  // Robust statistics and thresholds, double precision.
  double median = 0, mad = 0, q1 = 0, q3 = 0, p95 = 0, p98 = 0;
  double tukey_upper = 0;
  double tukey_upper_log = 0;  // NaN without a positive value, and for values that are already logarithms
  double median_2mad = 0;      // NaN when the MAD is 0: it would flag every value above the median
  double mean_2sd = 0;
  std::string median_2mad_reason;  // why median_2mad is empty, for the notes and summaries
  double threshold(Threshold t) const;

  std::vector<Repeat> flagged_repeats;  // ascending by value
  std::vector<Anomaly> anomalies;       // in table row order
};

struct AnalysisOptions {
  bool log10 = false;    // analyse log10 of the positive values
  double alpha = 0.05;   // flag a repeat when its significance >= 1 - alpha
  Engine engine = Engine::double_precision;
};

}  // namespace geoscreen

namespace geoscreen {

struct NumericColumn;

// Analyses one column; a column too small to analyse comes back with
// analysed false, its counts and its reason in status ("no values", "only 1
// value", "only 1 distinct value"), never as an exception. Memory: the
// per-value vectors of the result and nothing else of the column's size.
ColumnAnalysis analyse_column(const NumericColumn& column, const AnalysisOptions& options);

// The column as a reader should name what was analysed: "log10 Cu" when
// the values are the logarithms of Cu's, else "Cu".
std::string analysed_name(const ColumnAnalysis& analysis);

// The flagged repeat that stands out most: in double precision the one of
// the smallest spike probability, in single precision the most significant
// step (ties: the larger count, then the smaller value); nullptr when none
// is flagged.
const Repeat* top_repeat(const ColumnAnalysis& analysis);

}  // namespace geoscreen
