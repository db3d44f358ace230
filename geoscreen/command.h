// The geoscreen command: its options, the run from the table to the files
// and standard output, and the exit status scripts rely on.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "geoscreen/column_analysis.h"
#include "geoscreen/plot_files.h"
#include "geoscreen/result_files.h"
#include "geoscreen/standard_output.h"
#include "geoscreen/table.h"

namespace geoscreen {

// Exit statuses.
inline constexpr int exit_all_analysed = 0;
inline constexpr int exit_some_not_analysed = 1;
inline constexpr int exit_usage_or_input_error = 2;

// At most this many columns are analysed unless --max-columns says more:
// each makes five files or more.
inline constexpr std::size_t default_max_columns = 2000;

// The values a table file's read holds at once, at most (ReadOptions::
// value_budget): a table of more has its columns read a round at a time,
// each round's from the file again, so a continental archive is never held
// whole. 60 million values take 540 MB; at 10^7 x 50 the rounds are nine
// of six columns, each read in about half a second.
inline constexpr std::size_t held_values = 60'000'000;

struct CommandOptions {
  std::string table;  // as given
  ColumnChoice choice;
  ReadOptions read;
  AnalysisOptions analysis;
  std::optional<std::filesystem::path> output;  // default: STEM-screen in the current folder
  OutputFormat format = OutputFormat::text;
  PlotOptions plots;
  bool log_axis = false;  // a logarithmic value axis on every page
  bool linear_axis = false;  // a linear value axis on every page
  bool html = false;      // report.html too
  bool all_columns = false;  // screen coordinates and category codes as elements too
  bool quiet = false;
  bool force = false;          // replace an output folder geoscreen did not make
  double wait_seconds = 0;     // for another run writing the same folder
  std::size_t max_columns = default_max_columns;  // columns to analyse, at most
  std::optional<std::string> crs;          // the coordinates' reference system, as given
  std::string gis = "samples.gpkg";        // the GIS layer's file in the output folder, or "none"
  unsigned threads = 0;                    // workers; 0: the cores the process may use
  SortedFiles sorted = SortedFiles::all;   // NAME.sorted.csv per column, or none
};

// The options of a command line, or the exit status when the line ends
// the run at once (help and version: 0, after printing them; a usage
// error: 2, after saying what is wrong on standard error).
std::variant<CommandOptions, int> parse_command_line(int argc, const char* const* argv);

// The folder the files go to: the one asked for, else STEM-screen
// (stdin-screen for the table "-", standard input).
std::filesystem::path output_folder_path(const CommandOptions& options);

// Reads, analyses, writes the folder's files and standard output; returns
// the exit status.
int run_screening(const CommandOptions& options);

int geoscreen_main(int argc, const char* const* argv);

}  // namespace geoscreen
