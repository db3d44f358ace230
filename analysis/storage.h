// All working storage of one analysis run. One static instance lives in the
// program's entry point and every stage works on it by reference; nothing
// is allocated while the program runs. Arrays hold element 1 at index 0;
// counts say how many elements are in use.
#pragma once

#include <cstdint>

namespace analysis {

// Rows, values and columns per row are all bounded by this capacity.
inline constexpr std::int16_t max_values = 500;

struct Storage {
  std::int16_t n_columns = 0;         // numbers per data row, 1 to 500
  std::int16_t id_column = 0;         // station-identification column, 0 for none
  std::int16_t data_column = 0;       // column analysed, never id_column
  char file_name[14] = {};            // data file's name, then each output file's
  char data_name[33] = {};            // name of the analysed quantity, left-justified
  std::int16_t data_name_length = 0;  // used length of data_name
  char answer = ' ';                  // last yes/no answer, upper-cased

  float row_buffer[max_values] = {};        // one data row as read
  float obs_values[max_values] = {};        // analysed values (sorted by the statistics stage)
  float station_ids[max_values] = {};       // identification beside each value
  float distinct_values[max_values] = {};   // distinct values, ascending
  float edf_values[max_values] = {};        // empirical distribution at each distinct value
  float gap_sizes[max_values] = {};         // gap j between distinct values j and j+1
  float gap_midpoints[max_values] = {};     // midpoint of gap j
  float gap_significance[max_values] = {};  // significance level of gap j

  std::int16_t n_obs = 0;       // observations stored
  std::int16_t n_distinct = 0;  // distinct values

  // average, standard deviation, skewness, kurtosis, contamination index
  float summary_stats[5] = {};
  // anomalous proportion, average anomalous contribution, standard error of
  // measurement, apparent background level; valid only when mixture_flag is 0
  float mixture_estimates[4] = {};
  std::int16_t mixture_flag = 0;

  // Data lines per printed page.
  static constexpr std::int16_t lines_per_page = 57;
};

}  // namespace analysis
