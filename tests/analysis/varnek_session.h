// Helpers for end-to-end runs of the analysis program: the answers typed
// and the transcript expected, question by question, and the records of
// the printed report put together from field strings worked out by hand.
//
// Field rules used for the strings (real fields):
//   Gw.d of a value from 0.1 up to 10^d: F(w-4).(d-E) and four blanks,
//     E being the number of integer digits; otherwise Ew.d, 0.ddddE+ee.
//   Zero is always in the E form: G15.5 of 0 is "    0.00000E+00".
//   Fw.d: d decimals, a 0 before the point when no integer digit shows
//     and a position is free for it (two for a negative value).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace varnek_test {

using Records = std::vector<std::string>;

inline const std::string crlf = "\r\n";

inline std::string blanks(std::size_t n) { return std::string(n, ' '); }

inline std::string right_justified(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : blanks(width - text.size()) + text;
}

// Aw of a blank-padded text field: the text cut or padded to the width.
inline std::string text_field(const std::string& text, std::size_t width) {
  return text.size() >= width ? text.substr(0, width) : text + blanks(width - text.size());
}

inline std::string i3(int value) { return right_justified(std::to_string(value), 3); }

// ---- Real fields ------------------------------------------------------

// Gw.d of a multiple of one half, given as twice the value: such values
// have at most one non-zero decimal, so no rounding happens and the field
// follows from the rules alone. Zero goes to the exponent form.
inline std::string g_halves(long twice, int w, int d) {
  if (twice == 0) return right_justified("0." + std::string(d, '0') + "E+00", w);
  const bool negative = twice < 0;
  const long whole = std::labs(twice) / 2;
  const bool half = std::labs(twice) % 2 != 0;
  const std::string integer_digits = whole == 0 ? "" : std::to_string(whole);
  const int e = static_cast<int>(integer_digits.size());
  EXPECT_LE(e, d - 1) << "outside the fixed-point range of G" << w << "." << d;
  std::string decimals(static_cast<std::size_t>(d - e), '0');
  if (half) decimals[0] = '5';
  std::string shown = integer_digits + "." + decimals;
  const std::size_t field = static_cast<std::size_t>(w - 4);
  if (integer_digits.empty() && field >= shown.size() + (negative ? 2 : 1)) shown = "0" + shown;
  if (negative) shown = "-" + shown;
  return right_justified(shown, field) + blanks(4);
}
inline std::string g_integer(long value, int w, int d) { return g_halves(2 * value, w, d); }

// F10.5 of the fraction k/n (0 <= k <= n), rounded to nearest. The stored
// single value (and a difference of two of them) lies within 7E-8 of k/n,
// so the case must lie further than that from a rounding tie.
inline std::string f10_5_ratio(long k, long n) {
  const long twice_remainder = 2 * ((k * 100000) % n);
  EXPECT_GT(std::labs(twice_remainder - n) * 1000, 14 * n) << k << "/" << n << " near a tie";
  const long scaled = (k * 200000 + n) / (2 * n);  // k/n * 10^5, rounded
  std::string decimals = std::to_string(scaled % 100000);
  decimals = std::string(5 - decimals.size(), '0') + decimals;
  return right_justified(std::to_string(scaled / 100000) + "." + decimals, 10);
}

inline const std::string g15_zero = "    0.00000E+00";
inline const std::string g12_zero = "  0.0000E+00";
inline const std::string f10_zero = "   0.00000";
// The proportion found for a contamination index of 0: 2^-25, that is
// 2.98023223876953125E-8.
inline const std::string g15_two_to_minus_25 = "    0.29802E-07";

// The values 1, 2, 3, 4 in any order: average 2.5, variance 1.25
// (standard deviation 1.118034), third central moment 0 (skewness exactly
// 0), fourth central moment 2.5625 (kurtosis 2.5625 / 1.5625 - 3 = -1.36),
// contamination 0. For an index of 0 the proportion is 2^-25, the anomalous
// contribution 0, the measurement error the standard deviation and the
// background the average: flag 0, the estimates are shown.
inline const std::vector<std::string> four_summary = {g_halves(5, 15, 5), "     1.1180    ",
                                                      g15_zero, "    -1.3600    ", g15_zero};
inline const std::vector<std::string> four_estimates = {g15_two_to_minus_25, g15_zero,
                                                        "     1.1180    ", g_halves(5, 15, 5)};

// ---- Console ----------------------------------------------------------

inline const std::string title =
    "Analysis of Jumps in Empirical Distribution of Geochemical Data - with Plots";

// Builds the answers typed and the transcript expected, question by
// question; calling a question twice stands for it being asked again.
// Console records are written whole, each ending with CR LF; free-format
// records begin with a blank. Clearing the screen and beeping write
// nothing when the output is not a terminal.
struct Dialogue {
  std::string in;
  std::string out;
  std::string file_name;  // as the column question shows it (A14)

  Dialogue() {
    for (int i = 0; i < 25; ++i) shows(title);
  }
  Dialogue& typed(const std::string& line) {
    in += line + "\n";
    return *this;
  }
  Dialogue& shows(const std::string& record) {
    out += record + crlf;
    return *this;
  }
  Dialogue& shows(const Records& records) {
    for (const auto& r : records) shows(r);
    return *this;
  }
  Dialogue& name_question(const std::string& prompt, const std::string& typed_name) {
    return shows(prompt).shows(" -------------").typed(typed_name);
  }
  // The data file question; shown is the name as opened (empty for a name
  // that fails, which asks again).
  Dialogue& data_file(const std::string& typed_name, const std::string& shown = "") {
    file_name = text_field(shown, 14);
    return name_question("What is COMPLETE name of your NUMERICAL input data file?", typed_name);
  }
  Dialogue& columns(const std::string& answer) {
    return shows("How many columns (up to 500) of NUMERICAL data are in " + file_name + "?")
        .typed(answer);
  }
  Dialogue& id_column(int n_columns, const std::string& answer) {
    return shows("Which of the " + i3(n_columns) + " columns holds the NUMERICAL station ID ?")
        .shows("Give  0  if ID is irrelevant.")
        .typed(answer);
  }
  Dialogue& data_column(int n_columns, const std::string& answer) {
    return shows("Which of the " + i3(n_columns) + " columns holds the data to analyze ?")
        .typed(answer);
  }
  Dialogue& data_name(int column, const std::string& answer) {
    return shows("What is the name of the data in col." + i3(column) + "? [Up to 33 chars]")
        .shows(" --------------------------------")
        .typed(answer);
  }
  // "(I3,': ',3G12.4)" with two or three real fields.
  Dialogue& echo(int i, const std::vector<std::string>& fields) {
    std::string record = i3(i) + ": ";
    for (const auto& f : fields) record += f;
    return shows(record);
  }
  // A table row whose identification and value are whole numbers.
  Dialogue& echo_integers(int row, long id, long value) {
    return echo(row, {g_integer(id, 12, 4), g_integer(value, 12, 4)});
  }
  Dialogue& disk(const std::string& answer) {
    return shows("Do you want to write the Distribution and Gap data on disk? (Y/N)").typed(answer);
  }
  Dialogue& edf_file(const std::string& typed_name) {
    return name_question("What is to be COMPLETE name of file of empirical EDF values ?",
                         typed_name);
  }
  Dialogue& jump_file(const std::string& typed_name) {
    return name_question("What is to be COMPLETE name of file of Jump Statistics ?", typed_name);
  }
  Dialogue& printout(const std::string& answer) {
    return shows("Do you want a printout of all results ? (Y/N)").typed(answer);
  }
  // The plot stage's question, which follows the results, answered no.
  Dialogue& no_plots() {
    return shows("Do you want plots of the Distribution and Gap results? (Y/N)").typed("n");
  }
};

// The printer is a file of the run's folder, and the error-message file is
// empty, so a fatal report is its first line alone.
inline const char* const printer_file = "PRINTER.TXT";

// more_env: further environment variables (a file name redirected).
inline test_support::ProgramRun run_varnek(const Dialogue& d,
                                           const test_support::ScratchFolder& folder,
                                           const std::filesystem::path& printer = {},
                                           std::map<std::string, std::string> more_env = {}) {
  const auto messages = folder.write("NOMSG.TXT", "");
  more_env.emplace("GEOSCREEN_MESSAGES", messages.string());
  more_env.emplace("LPT1", (printer.empty() ? folder.path() / printer_file : printer).string());
  return test_support::run_program(VARNEK_BIN, d.in, folder.path(), more_env);
}

// A run that followed the dialogue to its normal end.
inline void expect_normal_end(const test_support::ProgramRun& run, const Dialogue& d) {
  EXPECT_EQ(run.out, d.out);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

// A run that followed the dialogue to a "Too few ... Fatal Error. WQX."
// message: the same bytes, and status 1 so that a script sees the failure.
inline void expect_too_few_end(const test_support::ProgramRun& run, const Dialogue& d) {
  EXPECT_EQ(run.out, d.out);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 1);
}

inline std::string fatal_report(const std::string& unit, int statement, int error_number) {
  return crlf + "Error at line " + std::to_string(statement) + " in " + text_field(unit, 8) +
         "  Error number " + std::to_string(error_number) + crlf;
}

// The report followed by its place line, indented by six blanks.
inline std::string fatal_report(const std::string& unit, int statement, int error_number,
                                const std::string& place) {
  return fatal_report(unit, statement, error_number) + "      " + place + crlf;
}

// ---- Printed report ---------------------------------------------------

// The bytes sent to the printer for these records: the first character of
// a record is carriage control ('1' form feed and carriage return, blank a
// new line) and the line advance goes before the rest; the last advance is
// sent when the printer is closed.
inline std::string printer_bytes(const Records& records) {
  std::string bytes;
  for (const auto& r : records) {
    if (r.empty()) {
      bytes += crlf;
    } else {
      bytes += (r[0] == '1' ? std::string("\f\r") : crlf) + r.substr(1);
    }
  }
  return bytes + crlf;
}

inline void append(Records& to, const Records& more) {
  to.insert(to.end(), more.begin(), more.end());
}

inline Records sorted_data_header(const std::string& name) {
  const std::string pair = "  Identification  Observed Value    ";
  std::string first = "1";
  first += blanks(13) + "Sorted Data: " + text_field(name, 33);
  return {first, "", blanks(4) + pair + pair, ""};
}

// "(4X,2(2X,G14.5,2X,G14.5,4X))" with one or two pairs (identification,
// value); after one pair the record ends with the group's 2X before the
// next G field.
inline std::string sorted_data_line(const std::vector<std::string>& fields) {
  std::string line = blanks(4);
  for (std::size_t i = 0; i < fields.size(); i += 2)
    line += blanks(2) + fields[i] + blanks(2) + fields[i + 1] + blanks(4);
  return fields.size() == 2 ? line + blanks(2) : line;
}

// The console summary and the printer's summary page; five G15.5 fields.
inline Records summary_records(int n_obs, const std::string& name,
                               const std::vector<std::string>& g) {
  return {"1 Summary Statistics for " + i3(n_obs) + " observations of " + text_field(name, 33),
          "",
          blanks(25) + "Sample Average =" + g[0],
          blanks(21) + "Standard Deviation =" + g[1],
          blanks(31) + "Skewness =" + g[2],
          blanks(31) + "Kurtosis =" + g[3],
          blanks(26) + "Contamination =" + g[4],
          ""};
}

inline Records estimates_records(const std::vector<std::string>& g) {
  return {blanks(25) + "Some Estimates of Data Parameters:",
          "",
          blanks(9) + "Proportion of Data with Anomalous Contribution=" + g[0],
          blanks(13) + "Average Value of an Anomalous Contribution=" + g[1],
          blanks(26) + "Standard Error of Measurement=" + g[2],
          blanks(31) + "Apparent Backround Level=" + g[3],
          ""};
}

inline Records distribution_header(int n_obs, const std::string& name) {
  return {"1Distribution and Gap Statistics for " + i3(n_obs) + " data: " + text_field(name, 30),
          "",
          blanks(4) + "order" + blanks(7) + "empirical" + blanks(16) + "distribution" +
              blanks(2) + "significance",
          blanks(2) + "statistic" + blanks(3) + "distribution" + blanks(2) + "midpoint" +
              blanks(9) + "gap" + blanks(9) + "level",
          ""};
}

// "(1X,G11.4,3X,F10.5,2X,G11.4,2(3X,F10.5))": the first row holds the
// value and its EDF only and ends with the 2X before the next G field.
inline std::string distribution_row(const std::string& value, const std::string& edf) {
  return " " + value + blanks(3) + edf + blanks(2);
}
inline std::string distribution_row(const std::string& value, const std::string& edf,
                                    const std::string& midpoint, const std::string& gap,
                                    const std::string& significance) {
  return distribution_row(value, edf) + midpoint + blanks(3) + gap + blanks(3) + significance;
}

// A "(3G15.5)" file line of two or three fields.
inline std::string file_line(const std::vector<std::string>& fields) {
  std::string line;
  for (const auto& f : fields) line += f;
  return line + crlf;
}

}  // namespace varnek_test
