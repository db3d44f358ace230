// End-to-end runs of the analysis program through its results stage: the
// console transcript, the EDF values file, the jump statistics file and the
// printed report compared byte for byte with records put together by hand.
//
// The data are chosen so that every statistic follows from the rules with
// pencil and paper, and every shown digit lies well away from a rounding
// boundary (so the last bits of single precision cannot move it).
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "tests/analysis/varnek_session.h"

namespace varnek_test {
namespace {

using test_support::crlf_lines;
using test_support::ProgramRun;
using test_support::ScratchFolder;

// ---- Two distinct values, with an identification column -----------------
//
// Values 0, 0, 0, 0, 1 (rows 101 to 105, the 1 last): average 0.2, standard
// deviation 0.4, skewness 0.096 / 0.064 = 1.5, kurtosis 0.0832 / 0.0256 - 3
// = 0.25, contamination 6 (0.75)^(4/3) / 0.25 = 16.35409. The index above 1
// gives flag 1: no estimates are shown. The EDF is 0.8 at 0 and 1 at 1; the
// one gap is 0.2 at midpoint 0.5 and, being a single value, has
// significance 0 ((1 - 0.2) / (1 - 1/5) is exactly 1).
//
// The sort carries the identifications: with the pivot at position 3 the
// four zeros come out in the order of rows 101, 104, 103, 102.

const std::string sediment_table = crlf_lines(
    {"101 2.5 0 -7", "102 2.5 0 -7", "103 2.5 0 -7", "104 2.5 0 -7", "105 2.5 1 -7"});
// 32 characters: whole in the A33 fields, cut to 30 in the table header.
const std::string sediment_name = "Copper in stream sediments (ppm)";

const std::vector<std::string> sediment_summary = {"    0.20000    ", "    0.40000    ",
                                                   "     1.5000    ", "    0.25000    ",
                                                   "     16.354    "};

// The dialogue up to the disk question. The data name is typed after a
// blank, which fills the 33 characters read; left-justified it leaves one
// blank at the end.
Dialogue sediment_dialogue() {
  Dialogue d;
  d.data_file("sediment.dat", "SEDIMENT.DAT").columns("4").id_column(4, "1").data_column(4, "3");
  d.data_name(3, " " + sediment_name);
  const long values[] = {0, 0, 0, 0, 1};
  for (int r = 1; r <= 5; ++r) d.echo_integers(r, 100 + r, values[r - 1]);
  return d;
}

TEST(VarnekResults, TwoDistinctValuesGiveTwoEdfLinesAndOneGap) {
  ScratchFolder folder;
  folder.write("SEDIMENT.DAT", sediment_table);
  Dialogue d = sediment_dialogue();
  d.disk("y").edf_file("edf.txt");
  d.echo(1, {g12_zero, "  0.8000    "}).echo(2, {g_integer(1, 12, 4), g_integer(1, 12, 4)});
  d.jump_file("jump.txt");
  d.echo(1, {g_halves(1, 12, 4), "  0.2000    ", g12_zero});
  d.printout("y").no_plots();

  const ProgramRun run = run_varnek(d, folder);
  expect_normal_end(run, d);
  EXPECT_EQ(folder.read("EDF.TXT"), file_line({g15_zero, "    0.80000    "}) +
                                        file_line({g_integer(1, 15, 5), g_integer(1, 15, 5)}));
  EXPECT_EQ(folder.read("JUMP.TXT"),
            file_line({g_halves(1, 15, 5), "    0.20000    ", g15_zero}));

  Records report = sorted_data_header(sediment_name);
  for (const long id : {101, 104, 103, 102})
    report.push_back(sorted_data_line({g_integer(id, 14, 5), g_integer(0, 14, 5)}));
  report.push_back(sorted_data_line({g_integer(105, 14, 5), g_integer(1, 14, 5)}));
  append(report, summary_records(5, sediment_name, sediment_summary));
  append(report, distribution_header(5, sediment_name));
  report.push_back(distribution_row(g_integer(0, 11, 4), f10_5_ratio(4, 5)));
  report.push_back(distribution_row(g_integer(1, 11, 4), f10_5_ratio(5, 5), g_halves(1, 11, 4),
                                    f10_5_ratio(1, 5), f10_zero));
  EXPECT_EQ(folder.read(printer_file), printer_bytes(report));
  EXPECT_EQ(folder.read("SEDIMENT.DAT"), sediment_table);
}

TEST(VarnekResults, ConsoleSummaryLeavesOutInvalidEstimates) {
  ScratchFolder folder;
  folder.write("SEDIMENT.DAT", sediment_table);
  Dialogue d = sediment_dialogue();
  d.disk("n").printout("n");
  d.shows(summary_records(5, sediment_name, sediment_summary));
  d.no_plots();

  const ProgramRun run = run_varnek(d, folder);
  expect_normal_end(run, d);
  bool printed = true;
  folder.read(printer_file, &printed);
  EXPECT_FALSE(printed) << "no printout was asked for";
}

// ---- Two observations -----------------------------------------------------
//
// Values 2 and 1 at stations 987654321 and 123456789: average 1.5,
// standard deviation 0.5, skewness 0, kurtosis 0.0625 / 0.0625 - 3 = -2,
// contamination 0; estimates 2^-25, 0, 0.5, 1.5 (flag 0). The EDF is 0.5
// and 1, the one gap 0.5 at 1.5 with significance 0. The stations are held
// as single reals, 987654336 and 123456792, and echoed to four digits.
TEST(VarnekResults, TwoObservationsPassWithOneGap) {
  ScratchFolder folder;
  const std::string table = crlf_lines({"987654321 2", "123456789 1"});
  folder.write("PAIR.DAT", table);
  Dialogue d;
  d.data_file("pair.dat", "PAIR.DAT").columns("2").id_column(2, "1").data_column(2, "2");
  d.data_name(2, "Mercury");
  d.echo(1, {"  0.9877E+09", g_integer(2, 12, 4)}).echo(2, {"  0.1235E+09", g_integer(1, 12, 4)});
  d.disk("y").edf_file("pair.edf");
  d.echo(1, {g_integer(1, 12, 4), g_halves(1, 12, 4)}).echo(2, {g_integer(2, 12, 4), g_integer(1, 12, 4)});
  d.jump_file("pair.jmp").echo(1, {g_halves(3, 12, 4), g_halves(1, 12, 4), g12_zero});
  d.printout("n");
  const std::string half = g_halves(1, 15, 5), one_and_half = g_halves(3, 15, 5);
  d.shows(summary_records(2, "Mercury", {one_and_half, half, g15_zero, g_integer(-2, 15, 5), g15_zero}));
  d.shows(estimates_records({g15_two_to_minus_25, g15_zero, half, one_and_half}));
  d.no_plots();

  const ProgramRun run = run_varnek(d, folder);
  expect_normal_end(run, d);
  EXPECT_EQ(folder.read("PAIR.EDF"),
            file_line({g_integer(1, 15, 5), half}) + file_line({g_integer(2, 15, 5), g_integer(1, 15, 5)}));
  EXPECT_EQ(folder.read("PAIR.JMP"), file_line({one_and_half, half, g15_zero}));
}

// ---- Four values 1, 2, 3, 4: the estimates are valid ---------------------
//
// Read in the order 3, 1, 4, 2 from one column, so each value carries the
// number of its row (statistics in varnek_session.h). EDF 0.25, 0.5, 0.75,
// 1; gaps 0.25 with significance 0 ((1 - 0.25) / (1 - 1/4) is exactly 1).

const std::string four_table = crlf_lines({"3", "1", "4", "2"});

Dialogue four_dialogue() {
  Dialogue d;
  d.data_file("four.dat", "FOUR.DAT").columns("1").data_name(1, "Zinc");
  const long values[] = {3, 1, 4, 2};
  for (int r = 1; r <= 4; ++r) d.echo_integers(r, r, values[r - 1]);
  return d;
}

// The EDF 0.25, 0.5, 0.75, 1 in the echo's G12.4 and the files' G15.5.
const std::string four_g12_edf[] = {"  0.2500    ", "  0.5000    ", "  0.7500    ",
                                    g_integer(1, 12, 4)};
const std::string four_g15_edf[] = {"    0.25000    ", "    0.50000    ", "    0.75000    ",
                                    g_integer(1, 15, 5)};

// The console echo of each results file once it is open.
void four_edf_echo(Dialogue& d) {
  for (int i = 1; i <= 4; ++i) d.echo(i, {g_integer(i, 12, 4), four_g12_edf[i - 1]});
}
void four_jump_echo(Dialogue& d) {
  for (int j = 1; j <= 3; ++j) d.echo(j, {g_halves(2 * j + 1, 12, 4), four_g12_edf[0], g12_zero});
}
void four_console_summary(Dialogue& d) {
  d.shows(summary_records(4, "Zinc", four_summary)).shows(estimates_records(four_estimates));
}
// The two results-file questions, each answered with the names in turn
// (all but the last refused), and the echo of the file written.
void four_results_files(Dialogue& d, std::initializer_list<const char*> edf_names,
                        std::initializer_list<const char*> jump_names) {
  for (const char* name : edf_names) d.edf_file(name);
  four_edf_echo(d);
  for (const char* name : jump_names) d.jump_file(name);
  four_jump_echo(d);
}

std::string four_edf_bytes() {
  std::string bytes;
  for (int i = 1; i <= 4; ++i) bytes += file_line({g_integer(i, 15, 5), four_g15_edf[i - 1]});
  return bytes;
}
std::string four_jump_bytes() {
  std::string bytes;
  for (int j = 1; j <= 3; ++j)
    bytes += file_line({g_halves(2 * j + 1, 15, 5), four_g15_edf[0], g15_zero});
  return bytes;
}

TEST(VarnekResults, ConsoleSummaryShowsValidEstimates) {
  ScratchFolder folder;
  folder.write("FOUR.DAT", four_table);
  Dialogue d = four_dialogue();
  d.disk("n").printout("n");
  four_console_summary(d);
  d.no_plots();

  const ProgramRun run = run_varnek(d, folder);
  expect_normal_end(run, d);
}

std::string four_report_bytes() {
  Records report = sorted_data_header("Zinc");
  const long row_of_value[] = {2, 4, 1, 3};
  for (int v = 1; v <= 4; ++v)
    report.push_back(sorted_data_line({g_integer(row_of_value[v - 1], 14, 5), g_integer(v, 14, 5)}));
  append(report, summary_records(4, "Zinc", four_summary));
  append(report, estimates_records(four_estimates));
  append(report, distribution_header(4, "Zinc"));
  report.push_back(distribution_row(g_integer(1, 11, 4), f10_5_ratio(1, 4)));
  for (int v = 2; v <= 4; ++v)
    report.push_back(distribution_row(g_integer(v, 11, 4), f10_5_ratio(v, 4),
                                      g_halves(2 * v - 1, 11, 4), f10_5_ratio(1, 4), f10_zero));
  return printer_bytes(report);
}

// Both results files and the printout, no plots.
Dialogue four_printout_dialogue() {
  Dialogue d = four_dialogue();
  d.disk("Y");
  four_results_files(d, {"four.edf"}, {"four.jmp"});
  d.printout("Y").no_plots();
  return d;
}

TEST(VarnekResults, ReportShowsValidEstimatesOnTheSummaryPage) {
  ScratchFolder folder;
  folder.write("FOUR.DAT", four_table);
  const Dialogue d = four_printout_dialogue();

  const ProgramRun run = run_varnek(d, folder);
  expect_normal_end(run, d);
  EXPECT_EQ(folder.read("FOUR.EDF"), four_edf_bytes());
  EXPECT_EQ(folder.read("FOUR.JMP"), four_jump_bytes());
  EXPECT_EQ(folder.read(printer_file), four_report_bytes());
}

// ---- Page layout of the report ------------------------------------------
//
// n distinct whole numbers symmetric about 0: -k..k for odd n, -k..-1 and
// 1..k for even n, written in descending order in one column, so that the
// value at sorted position i came from row n + 1 - i. Average, skewness and
// contamination are exactly 0 (the power sums of odd order cancel exactly),
// the estimates are 2^-25, 0, the standard deviation and 0 (flag 0). Every
// gap is one value (1/n) with significance 0.
//   variance k(k+1)/3 (odd n), (k+1)(2k+1)/6 (even n);
//   kurtosis 3(3k^2+3k-1)/(5k(k+1)) - 3 (odd n), 6(3k^2+3k-1)/(5(k+1)(2k+1)) - 3 (even n).

// One page of the sorted-data listing: its lines, the sorted position shown
// in the left pair of the first line, and how many lines carry a right
// pair (which starts at the left pair's first position + 57).
struct ListingPage {
  int first;
  int lines;
  int right_lines;
};

struct PageCase {
  int n;
  const char* standard_deviation;  // G15.5
  const char* kurtosis;            // G15.5
  std::vector<ListingPage> pages;
  std::vector<int> header_after;  // distribution rows followed by the header again
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.n << " values"; }

long value_at(const PageCase& c, int i) {
  const int k = c.n / 2;
  if (c.n % 2 != 0) return i - k - 1;
  return i <= k ? i - k - 1 : i - k;
}

class VarnekReportPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(VarnekReportPages, ListsSortedDataAndDistributionPageByPage) {
  const PageCase& c = GetParam();
  const std::string name = "Zinc (ppm)";
  std::vector<std::string> rows;
  for (int r = 1; r <= c.n; ++r) rows.push_back(std::to_string(value_at(c, c.n + 1 - r)));
  std::string table;
  for (const auto& r : rows) table += r + crlf;
  ScratchFolder folder;
  folder.write("ZINC.DAT", table);

  Dialogue d;
  d.data_file("zinc.dat", "ZINC.DAT").columns("1").data_name(1, name);
  for (int r = 1; r <= c.n; ++r) d.echo_integers(r, r, value_at(c, c.n + 1 - r));
  d.disk("n").printout("y").no_plots();

  const auto pair = [&](int i) {
    return std::vector<std::string>{g_integer(c.n + 1 - i, 14, 5), g_integer(value_at(c, i), 14, 5)};
  };
  Records report;
  for (const ListingPage& page : c.pages) {
    append(report, sorted_data_header(name));
    for (int line = 0; line < page.lines; ++line) {
      std::vector<std::string> fields = pair(page.first + line);
      if (line < page.right_lines) {
        const auto right = pair(page.first + 57 + line);
        fields.insert(fields.end(), right.begin(), right.end());
      }
      report.push_back(sorted_data_line(fields));
    }
  }
  append(report, summary_records(c.n, name,
                                 {g15_zero, c.standard_deviation, g15_zero, c.kurtosis, g15_zero}));
  append(report, estimates_records({g15_two_to_minus_25, g15_zero, c.standard_deviation, g15_zero}));
  append(report, distribution_header(c.n, name));
  report.push_back(distribution_row(g_integer(value_at(c, 1), 11, 4), f10_5_ratio(1, c.n)));
  std::size_t next_header = 0;
  for (int i = 2; i <= c.n; ++i) {
    report.push_back(distribution_row(g_integer(value_at(c, i), 11, 4), f10_5_ratio(i, c.n),
                                      g_halves(value_at(c, i - 1) + value_at(c, i), 11, 4),
                                      f10_5_ratio(1, c.n), f10_zero));
    if (next_header < c.header_after.size() && c.header_after[next_header] == i) {
      append(report, distribution_header(c.n, name));
      ++next_header;
    }
  }
  EXPECT_EQ(next_header, c.header_after.size());

  const ProgramRun run = run_varnek(d, folder);
  expect_normal_end(run, d);
  EXPECT_EQ(folder.read(printer_file), printer_bytes(report));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, VarnekReportPages,
    ::testing::Values(
        // 57 values: one page, left pair only; the table ends with a
        // repeated header on a page of its own.
        PageCase{57, "     16.452    ", "    -1.2007    ", {{1, 57, 0}}, {57}},
        // 58 values: row 58 alone below the second table header.
        PageCase{58, "     17.176    ", "    -1.2312    ", {{1, 57, 1}}, {57}},
        // 60 values: the right pair holds 58 to 60 on the first 3 lines.
        PageCase{60, "     17.753    ", "    -1.2301    ", {{1, 57, 3}}, {57}},
        // 114 values: one full page.
        PageCase{114, "     33.342    ", "    -1.2158    ", {{1, 57, 57}}, {57, 114}},
        // 115 values: a second page holds one line.
        PageCase{115, "     33.196    ", "    -1.2002    ", {{1, 57, 57}, {115, 1, 0}}, {57, 114}}),
    [](const ::testing::TestParamInfo<PageCase>& info) {
      return "Values" + std::to_string(info.param.n);
    });

// ---- Output files --------------------------------------------------------

// A results file that cannot be opened is asked for again without a
// message: the EDF values file on the cleared screen, the jump statistics
// file after a beep (neither writes into a pipe). A name typed in lower
// case with blanks is opened in upper case without them.
TEST(VarnekResults, AsksAgainForAResultsFileThatCannotBeOpened) {
  ScratchFolder folder;
  folder.write("FOUR.DAT", four_table);
  Dialogue d = four_dialogue();
  d.disk("y");
  four_results_files(d, {"nodir/e.txt", "fo ur.edf"}, {"nodir/j.txt", "four.jmp"});
  d.printout("n");
  four_console_summary(d);
  d.no_plots();

  const ProgramRun run = run_varnek(d, folder);
  expect_normal_end(run, d);
  EXPECT_EQ(folder.read("FOUR.EDF"), four_edf_bytes());
  EXPECT_EQ(folder.read("FOUR.JMP"), four_jump_bytes());
}

// An existing file named as a results file is replaced from its start;
// the data table itself may be named too (it is closed by then).
TEST(VarnekResults, ReplacesExistingFilesNamedForResults) {
  ScratchFolder folder;
  folder.write("FOUR.DAT", four_table);
  folder.write("OLD.TXT", std::string(500, 'x') + crlf);
  Dialogue d = four_dialogue();
  d.disk("y");
  four_results_files(d, {"old.txt"}, {"four.dat"});
  d.printout("n");
  four_console_summary(d);
  d.no_plots();

  const ProgramRun run = run_varnek(d, folder);
  expect_normal_end(run, d);
  EXPECT_EQ(folder.read("OLD.TXT"), four_edf_bytes());
  EXPECT_EQ(folder.read("FOUR.DAT"), four_jump_bytes());
}

// A printer that cannot be reached (here a print file in a folder that does
// not exist) ends the run with the fatal report of the printer's open,
// under the error number of a file that cannot be created, and status 255.
TEST(VarnekResults, UnreachablePrinterIsFatal) {
  ScratchFolder folder;
  folder.write("FOUR.DAT", four_table);
  Dialogue d = four_dialogue();
  d.disk("n").printout("y");

  const auto printer = folder.path() / "nodir" / "report.prn";
  const ProgramRun run = run_varnek(d, folder, printer);
  EXPECT_EQ(run.out, d.out);
  EXPECT_EQ(run.err, fatal_report("RESULTS", 110, 6416,
                                  "opening " + printer.string() + ": No such file or directory"));
  EXPECT_EQ(run.status, 255);
}

// ---- Yes/no answers ------------------------------------------------------

struct AnswerCase {
  const char* typed;
  bool yes;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << "answer \"" << c.typed << "\""; }

class VarnekYesNo : public ::testing::TestWithParam<AnswerCase> {};

// The same answer to the disk and the printout questions: yes writes both
// files and the report, no writes neither and shows the summary.
TEST_P(VarnekYesNo, FirstCharacterYMeansYes) {
  const AnswerCase& c = GetParam();
  ScratchFolder folder;
  folder.write("FOUR.DAT", four_table);
  Dialogue d = four_dialogue();
  d.disk(c.typed);
  if (c.yes) four_results_files(d, {"four.edf"}, {"four.jmp"});
  d.printout(c.typed);
  if (!c.yes) four_console_summary(d);
  d.no_plots();

  const ProgramRun run = run_varnek(d, folder);
  expect_normal_end(run, d);
  for (const char* file : {"FOUR.EDF", "FOUR.JMP", printer_file}) {
    bool exists = !c.yes;
    folder.read(file, &exists);
    EXPECT_EQ(exists, c.yes) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, VarnekYesNo,
                         ::testing::Values(AnswerCase{"y", true}, AnswerCase{"Yes", true},
                                           AnswerCase{"YES", true}, AnswerCase{"N", false},
                                           AnswerCase{"x", false}, AnswerCase{" y", false},
                                           AnswerCase{"", false}),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) {
                           return "Case" + std::to_string(info.index);
                         });

// ---- Faults met in use ----------------------------------------------------

// An empty LPT1 names no file: the report goes to LPT1.PRN, as with LPT1
// unset. (env sets the variable to the empty string, which the test
// runner's own environment rule cannot.)
TEST(VarnekResults, EmptyPrinterVariableMeansTheDefaultPrintFile) {
  ScratchFolder folder;
  folder.write("FOUR.DAT", four_table);
  const Dialogue d = four_printout_dialogue();
  const auto messages = folder.write("NOMSG.TXT", "");
  const ProgramRun run =
      test_support::run_program("/usr/bin/env", d.in, folder.path(),
                                {{"GEOSCREEN_MESSAGES", messages.string()}}, {"LPT1=", VARNEK_BIN});
  expect_normal_end(run, d);
  EXPECT_EQ(folder.read("LPT1.PRN"), four_report_bytes());
}

// A results file or printer on a device that takes nothing (FULL stands
// for /dev/full through the environment): the few records buffered fail
// when the unit is closed, and the report names the statement that wrote
// them last (RESULTS 20 the EDF line, 60 the jump line, 170 the table row),
// never the close (40, 80, 180).
TEST(VarnekResults, WriteFailureIsReportedUnderTheLastWrite) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  struct Case {
    const char* edf_name;
    const char* jump_name;  // nullptr: not reached
    const char* printer;    // "": the run's print file
    int statement;
  };
  const Case cases[] = {
      {"full", nullptr, "", 20},
      {"four.edf", "full", "", 60},
      {"four.edf", "four.jmp", "/dev/full", 170},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    folder.write("FOUR.DAT", four_table);
    Dialogue d = four_dialogue();
    d.disk("y").edf_file(c.edf_name);
    four_edf_echo(d);
    if (c.jump_name != nullptr) {
      d.jump_file(c.jump_name);
      four_jump_echo(d);
    }
    if (c.printer[0] != '\0') d.printout("y");
    const ProgramRun run = run_varnek(d, folder, c.printer, {{"FULL", "/dev/full"}});
    const std::string place = c.printer[0] != '\0' ? "writing /dev/full" : "writing FULL";
    EXPECT_EQ(run.out, d.out) << c.statement;
    EXPECT_EQ(run.err, fatal_report("RESULTS", c.statement, 3003,
                                    place + ": No space left on device"));
    EXPECT_EQ(run.status, 255);
  }
}

// One value near the top of single precision among small ones: the power
// sums overflow, the standard deviation is infinite and skewness, kurtosis
// and contamination are not numbers. The estimates made from them are not
// valid: the summary leaves them out, and the plots do not offer the
// estimated distribution. Average (1 + 2 + 3 + 2E19) / 4 = 5E18.
TEST(VarnekResults, StatisticsThatAreNotNumbersShowNoEstimates) {
  ScratchFolder folder;
  folder.write("BIG.DAT", crlf_lines({"1", "2", "3", "2E19"}));
  Dialogue d;
  d.data_file("big.dat", "BIG.DAT").columns("1").data_name(1, "Zinc");
  for (int r = 1; r <= 3; ++r) d.echo_integers(r, r, r);
  d.echo(4, {g_integer(4, 12, 4), "  0.2000E+20"});
  d.disk("n").printout("n");
  const std::string not_a_number(15, '?');
  d.shows(summary_records(4, "Zinc", {"    0.50000E+19", std::string(15, '+'), not_a_number,
                                      not_a_number, not_a_number}));
  d.shows("Do you want plots of the Distribution and Gap results? (Y/N)").typed("y");
  d.typed("y");  // would answer the estimated-distribution question

  const ProgramRun run = run_varnek(d, folder, {}, {{"PRN", (folder.path() / "big.pdf").string()}});
  expect_normal_end(run, d);
}

}  // namespace
}  // namespace varnek_test
