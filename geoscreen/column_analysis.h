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
#include <optional>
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

// The thresholds that can make a sample anomalous, in the order
// thresholds.csv lists them; `any` is version 1.0's list (above at least
// one of tukey, tukey-log, median-2mad, mean-2sd and p98), chosen by name only.
enum class Threshold : std::uint8_t { tukey_log, tukey, median_2mad_log, median_2mad, mean_2sd, p98, mixture, any };
inline constexpr std::array<Threshold, 7> all_thresholds = {
    Threshold::tukey_log, Threshold::tukey,    Threshold::median_2mad_log, Threshold::median_2mad,
    Threshold::mean_2sd,  Threshold::p98,      Threshold::mixture};
inline constexpr std::array<Threshold, 5> any_thresholds = {Threshold::tukey, Threshold::tukey_log,
                                                            Threshold::median_2mad, Threshold::mean_2sd,
                                                            Threshold::p98};

// The method's name as --threshold and the files write it, e.g. "tukey-log".
std::string_view threshold_name(Threshold threshold);

// How values below detection ("<x") enter: robust regression on order
// statistics, x/2, x, or not at all; none when the column has no such value.
enum class Censoring : std::uint8_t { none, ros, half, value, drop };
std::string_view censoring_name(Censoring censoring);

struct Anomaly {
  std::int32_t row = 0;      // index into the table's rows
  double value = 0;          // the analysed value (its logarithm with --log)
  std::uint8_t exceeds = 0;  // bit t set when strictly above threshold t (of all_thresholds)
  std::int32_t rank = 0;     // 1 for the largest value of the column
  bool exceeds_threshold(Threshold t) const { return (exceeds >> static_cast<int>(t)) & 1; }
};

// A value of the engine as the files write it: the shortest text that
// reads back to it (to the float it is, in single precision).
std::string shortest_text(double value, Engine engine);

// The names of the thresholds the sample exceeds, in the fixed order,
// separated by ';' ("tukey;p98").
std::string exceeded_names(const Anomaly& anomaly);

struct ColumnAnalysis {
  std::string name;
  std::string unit;  // as the table states it; empty when it does not
  Counts counts;
  bool analysed = false;
  std::string status = "ok";  // "ok", or why the column was not analysed
  // A column not analysed for a reason that is no failure of the run (all
  // of its values below detection, or set aside): the exit status does not
  // count it.
  bool expected_not_analysed = false;
  // Not a column of element values (the id, a coordinate, a category code,
  // text): only its name and status are reported.
  bool set_aside = false;
  std::vector<std::string> notes;  // what a reader should know about the column's numbers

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
  double median_2mad_log = 0;      // median + 2 MAD of the log10 values, back-transformed; NaN as the log fence
  std::string median_2mad_log_reason;
  // The value of each method of all_thresholds (NaN where one does not
  // apply) and the samples strictly above it; `any` is the lowest of its five.
  double threshold(Threshold t) const;
  std::array<std::int64_t, all_thresholds.size()> samples_above{};
  Threshold threshold_method = Threshold::tukey;  // the method that decides which samples are anomalous
  double threshold_value() const { return threshold(threshold_method); }

  // Values below detection: how they entered, and each censored row's
  // limit (ascending by row). A censored sample is never anomalous, and
  // under ROS its own value is unknown (only the set of imputed values is).
  Censoring censoring = Censoring::none;
  std::vector<std::pair<std::int32_t, double>> limits;
  std::vector<bool> censored_rows;  // by row; empty when no sample is censored
  bool is_censored(std::int32_t row) const {
    return !censored_rows.empty() && censored_rows[static_cast<std::size_t>(row)];
  }
  const double* limit_of(std::int32_t row) const;  // nullptr for a detected sample

  std::vector<Repeat> flagged_repeats;  // ascending by value
  std::vector<Anomaly> anomalies;       // above the chosen threshold, by rank (largest value first)
};

struct AnalysisOptions {
  bool log10 = false;    // analyse log10 of the positive values
  double alpha = 0.05;   // flag a repeat when its significance >= 1 - alpha
  Engine engine = Engine::double_precision;
  // Unset: ROS where it applies (half for the single-precision engine).
  std::optional<Censoring> censoring = std::nullopt;
  // Unset: tukey-log for a column of positive values, tukey otherwise.
  std::optional<Threshold> threshold = std::nullopt;
  // The sorted values and their rows, the censored rows and their limits
  // stay in the result (the sorted listings, the pages and the maps read
  // them); else they are released once the analysis is done, and the
  // result holds nothing of the column's size.
  bool keep_sorted = true;
};

}  // namespace geoscreen

namespace geoscreen {

struct NumericColumn;

// Analyses one column; a column too small to analyse comes back with
// analysed false, its counts and its reason in status ("no values", "only 1
// value", "only 1 distinct value"), never as an exception. Memory: the
// per-value vectors of the result and nothing else of the column's size.
ColumnAnalysis analyse_column(const NumericColumn& column, const AnalysisOptions& options);

// Why a method gives no threshold for the column ("the mixture estimates
// are not valid"); meaningful where threshold(t) is NaN.
std::string why_not_applicable(const ColumnAnalysis& analysis, Threshold t);

// The column as a reader should name what was analysed: "log10 Cu" when
// the values are the logarithms of Cu's, else "Cu".
std::string analysed_name(const ColumnAnalysis& analysis);

// The flagged repeat that stands out most: in double precision the one of
// the smallest spike probability, in single precision the most significant
// step (ties: the larger count, then the smaller value); nullptr when none
// is flagged.
const Repeat* top_repeat(const ColumnAnalysis& analysis);

}  // namespace geoscreen
