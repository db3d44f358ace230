// The results stage. Its fatal reports name the program unit "RESULTS" and
// the statement number written beside each statement below (10 to 180).
#include <string_view>

#include "analysis/stages.h"
#include "analysis/units.h"
#include "textio/console.h"
#include "textio/dialogue.h"
#include "textio/records.h"

namespace analysis {
namespace {

using textio::OpenStatus;
using textio::Site;
using textio::TextField;

constexpr std::string_view unit_name = "RESULTS";
constexpr std::string_view file_line = "(3G15.5)";
constexpr std::string_view echo_line = "(I3,': ',3G12.4)";
constexpr std::int16_t lines_per_page = Storage::lines_per_page;
// The printer's open has no error branch of its own: a printer that cannot
// be reached ends the run with the fatal report, under the number of a file
// that cannot be created.
constexpr int printer_open_failure = 6416;

std::string_view name_of_file(const Storage& s) {
  return std::string_view(s.file_name, sizeof s.file_name);
}
std::string_view whole_data_name(const Storage& s) {
  return std::string_view(s.data_name, sizeof s.data_name);
}

// Opens the file unit on the name just asked for. "unknown" creates a
// missing file and replaces an existing one from its start.
bool open_results_file(const Storage& s, int statement) {
  return textio::open_unit(file_unit, name_of_file(s), OpenStatus::Unknown,
                           {unit_name, statement});
}

// The EDF values file: one line per distinct value, echoed on the console.
// The beep before the first prompt is the disk question's; a failed open
// asks again on the cleared screen without one.
void write_edf_file(Storage& s) {
  do {
    textio::ask_file_name("('What is to be COMPLETE name of file of empirical EDF values ?')",
                          TextField{s.file_name, sizeof s.file_name});
    textio::cls();
  } while (!open_results_file(s, 10));  // 10: open of the EDF values file
  for (std::int16_t i = 1; i <= s.n_distinct; ++i) {
    const float value = s.distinct_values[i - 1];
    const float edf = s.edf_values[i - 1];
    textio::write_layout(file_unit, file_line, {value, edf}, {unit_name, 20});        // 20: line
    textio::write_layout(console_unit, echo_line, {i, value, edf}, {unit_name, 30});  // 30: echo
  }
  textio::close_unit(file_unit, {unit_name, 40});  // 40: close
}

// The jump statistics file: one line per gap, echoed on the console.
void write_jump_file(Storage& s) {
  do {
    textio::beepit();
    textio::ask_file_name("('What is to be COMPLETE name of file of Jump Statistics ?')",
                          TextField{s.file_name, sizeof s.file_name});
  } while (!open_results_file(s, 50));  // 50: open of the jump statistics file
  textio::cls();
  for (std::int16_t j = 1; j < s.n_distinct; ++j) {
    const float midpoint = s.gap_midpoints[j - 1];
    const float gap = s.gap_sizes[j - 1];
    const float significance = s.gap_significance[j - 1];
    textio::write_layout(file_unit, file_line, {midpoint, gap, significance},
                         {unit_name, 60});  // 60: line
    textio::write_layout(console_unit, echo_line, {j, midpoint, gap, significance},
                         {unit_name, 70});  // 70: echo
  }
  textio::close_unit(file_unit, {unit_name, 80});  // 80: close
}

// The five summary statistics (statement summary_at) and, only when they
// are valid, the mixture estimates (statement estimates_at). On the
// printer the summary's leading '1' starts a new page.
void write_summary(const Storage& s, std::int32_t unit, Site summary_at, Site estimates_at) {
  const float* stat = s.summary_stats;
  textio::write_layout(
      unit,
      "('1 Summary Statistics for ',I3,' observations of ',A33//"
      "25X,'Sample Average =',G15.5/21X,'Standard Deviation =',G15.5/"
      "31X,'Skewness =',G15.5/31X,'Kurtosis =',G15.5/26X,'Contamination =',G15.5/)",
      {s.n_obs, whole_data_name(s), stat[0], stat[1], stat[2], stat[3], stat[4]}, summary_at);
  if (s.mixture_flag != 0) return;
  const float* est = s.mixture_estimates;
  textio::write_layout(
      unit,
      "(25X,'Some Estimates of Data Parameters:'//"
      "9X,'Proportion of Data with Anomalous Contribution=',G15.5/"
      "13X,'Average Value of an Anomalous Contribution=',G15.5/"
      "26X,'Standard Error of Measurement=',G15.5/31X,'Apparent Backround Level=',G15.5/)",
      {est[0], est[1], est[2], est[3]}, estimates_at);
}

// Sorted values with their station identifications, 57 lines of two column
// pairs a page: the left pair holds positions 114p+1 to 114p+57, the right
// pair continues with 114p+58 to 114p+114.
void print_sorted_data(const Storage& s) {
  constexpr std::string_view data_line = "(4X,2(2X,G14.5,2X,G14.5,4X))";
  for (int first = 0;; first += 2 * lines_per_page) {
    textio::write_layout(printer_unit,
                         "('1',13X,'Sorted Data: ',A33//"
                         "4X,2(2X,'Identification',2X,'Observed Value',4X)/)",
                         {whole_data_name(s)}, {unit_name, 120});  // 120: page header
    for (int k = 1; k <= lines_per_page; ++k) {
      const int a = first + k - 1;  // index of the left pair's value
      const int b = a + lines_per_page;
      if (a >= s.n_obs) return;
      if (b >= s.n_obs) {
        textio::write_layout(printer_unit, data_line, {s.station_ids[a], s.obs_values[a]},
                             {unit_name, 130});  // 130: a line of one pair
      } else {
        textio::write_layout(
            printer_unit, data_line,
            {s.station_ids[a], s.obs_values[a], s.station_ids[b], s.obs_values[b]},
            {unit_name, 130});  // 130: a line of two pairs
      }
    }
    if (first + 2 * lines_per_page >= s.n_obs) return;
  }
}

void print_distribution_header(const Storage& s) {
  // A30 shows the first 30 characters of the data name.
  textio::write_layout(printer_unit,
                       "('1Distribution and Gap Statistics for ',I3,' data: ',A30//"
                       "4X,'order',7X,'empirical',16X,'distribution',2X,'significance'/"
                       "2X,'statistic',3X,'distribution',2X,'midpoint',9X,'gap',9X,'level'/)",
                       {s.n_obs, whole_data_name(s)}, {unit_name, 160});  // 160: header
}

// One row per distinct value; the gap below value i stands on row i. The
// header is repeated after every 57th row, even after the last one.
void print_distribution_table(const Storage& s) {
  constexpr std::string_view row = "(1X,G11.4,3X,F10.5,2X,G11.4,2(3X,F10.5))";
  print_distribution_header(s);
  textio::write_layout(printer_unit, row, {s.distinct_values[0], s.edf_values[0]},
                       {unit_name, 170});  // 170: first row
  for (int i = 2; i <= s.n_distinct; ++i) {
    textio::write_layout(printer_unit, row,
                         {s.distinct_values[i - 1], s.edf_values[i - 1], s.gap_midpoints[i - 2],
                          s.gap_sizes[i - 2], s.gap_significance[i - 2]},
                         {unit_name, 170});  // 170: row with its gap
    if (i % lines_per_page == 0) print_distribution_header(s);
  }
}

void print_report(const Storage& s) {
  // 110: open of the printer.
  if (!textio::open_unit(printer_unit, "lpt1", OpenStatus::Unknown, {unit_name, 110})) {
    textio::fatal_open_error({unit_name, 110}, printer_open_failure);
  }
  print_sorted_data(s);
  write_summary(s, printer_unit, {unit_name, 140}, {unit_name, 150});  // 140, 150
  print_distribution_table(s);
  textio::close_unit(printer_unit, {unit_name, 180});  // 180: close of the printer
}

}  // namespace

void results_stage(Storage& s) {
  textio::beepit();
  if (textio::ask_yes_no("('Do you want to write the Distribution and Gap data on disk? (Y/N)')",
                         s.answer)) {
    write_edf_file(s);
    write_jump_file(s);
  }
  textio::beepit();
  const bool printout =
      textio::ask_yes_no("('Do you want a printout of all results ? (Y/N)')", s.answer);
  textio::cls();
  if (printout) {
    print_report(s);
  } else {
    write_summary(s, console_unit, {unit_name, 90}, {unit_name, 100});  // 90, 100
  }
}

}  // namespace analysis
