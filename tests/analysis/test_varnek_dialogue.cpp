// End-to-end runs of the analysis program's dialogue and data table input:
// questions asked again, the row echo, the 500-row cut-off, the too-few ends
// and the fatal reports of bad tables, compared byte for byte with
// transcripts put together by hand.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/analysis/varnek_session.h"

namespace varnek_test {
namespace {

using test_support::crlf_lines;
using test_support::ProgramRun;
using test_support::ScratchFolder;

// Five columns: a running number, the station, a constant, the values 3, 1,
// 4, 2 and another constant.
const std::string stations_table =
    crlf_lines({"1 201 9 3 5", "2 202 9 1 5", "3 203 9 4 5", "4 204 9 2 5"});
const long stations_values[] = {3, 1, 4, 2};

// The end of a run on the four values that shows the console summary.
void summary_on_console(Dialogue& d, const std::string& name) {
  d.disk("n").printout("n");
  d.shows(summary_records(4, name, four_summary)).shows(estimates_records(four_estimates));
  d.no_plots();
}

// Every unacceptable answer is met by asking the same question again,
// without a message: a missing file and an empty name (the screen is
// cleared and the speaker beeps, neither of which writes into a pipe),
// column counts below 1 or above the 500 a row can hold, identification
// columns outside 0..5, data columns outside 1..5 or equal to the
// identification column. The file name keeps its first 14 characters,
// loses its blanks and is upper-cased; the column question shows it in 14
// positions.
TEST(VarnekDialogue, AsksAgainUntilAnswersAreAcceptable) {
  ScratchFolder folder;
  folder.write("STATIONS.DAT", stations_table);
  Dialogue d;
  d.data_file("missing.dat").data_file("").data_file("st ations.dat extra", "STATIONS.DAT");
  d.columns("0").columns("-1").columns("501").columns("5");
  d.id_column(5, "6").id_column(5, "-1").id_column(5, "2");
  d.data_column(5, "0").data_column(5, "6").data_column(5, "2").data_column(5, "4");
  d.data_name(4, "Lead");
  for (int r = 1; r <= 4; ++r) d.echo_integers(r, 200 + r, stations_values[r - 1]);
  summary_on_console(d, "Lead");

  const ProgramRun run = run_varnek(d, folder);
  expect_normal_end(run, d);
  EXPECT_EQ(folder.read("STATIONS.DAT"), stations_table);
}

// Without an identification column each value is identified by its row
// number; an empty data name is accepted. An empty line at a number
// question is skipped: the read waits for the next line, without asking
// again.
TEST(VarnekDialogue, IdentificationZeroNumbersTheRows) {
  ScratchFolder folder;
  folder.write("STATIONS.DAT", stations_table);
  Dialogue d;
  d.data_file("stations.dat", "STATIONS.DAT").columns("").typed("5");
  d.id_column(5, "0").data_column(5, "4");
  d.data_name(4, "");
  for (int r = 1; r <= 4; ++r) d.echo_integers(r, r, stations_values[r - 1]);
  summary_on_console(d, "");

  const ProgramRun run = run_varnek(d, folder);
  expect_normal_end(run, d);
}

// A column count that is not a number ends the run with the fatal report
// of the statement that reads it.
TEST(VarnekDialogue, WordForTheColumnCountIsFatal) {
  ScratchFolder folder;
  folder.write("STATIONS.DAT", stations_table);
  Dialogue d;
  d.data_file("stations.dat", "STATIONS.DAT").columns("five");

  const ProgramRun run = run_varnek(d, folder);
  EXPECT_EQ(run.out, d.out);
  EXPECT_EQ(run.err, fatal_report("VARNEK", 50, 2514, "in the console answer \"five\""));
  EXPECT_EQ(run.status, 255);
}

// ---- Too few rows or distinct values -------------------------------------

struct TooFewCase {
  const char* label;
  std::string table;       // two columns: identification, value
  std::vector<long> echo;  // values of the rows stored
};

void PrintTo(const TooFewCase& c, std::ostream* os) { *os << c.label; }

class VarnekTooFewRows : public ::testing::TestWithParam<TooFewCase> {};

// Fewer than 2 rows: the rows read are echoed, then the message with the
// count in one position, and an end with status 1 before any result question.
TEST_P(VarnekTooFewRows, EndsWithTheRowCount) {
  const TooFewCase& c = GetParam();
  ScratchFolder folder;
  folder.write("FEW.DAT", c.table);
  Dialogue d;
  d.data_file("few.dat", "FEW.DAT").columns("2").id_column(2, "1").data_column(2, "2");
  d.data_name(2, "Gold");
  for (std::size_t r = 1; r <= c.echo.size(); ++r)
    d.echo_integers(static_cast<int>(r), 7, c.echo[r - 1]);
  d.shows("FEW.DAT        has only " + std::to_string(c.echo.size()) +
          " rows. Too few. Fatal Error. WQX.");

  const ProgramRun run = run_varnek(d, folder);
  expect_too_few_end(run, d);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, VarnekTooFewRows,
    ::testing::Values(TooFewCase{"Empty", "", {}}, TooFewCase{"OneRow", crlf_lines({"7 5"}), {5}},
                      // The second row is cut short by the end of the file.
                      TooFewCase{"LastRowIncomplete", crlf_lines({"7 5", "7"}), {5}}),
    [](const ::testing::TestParamInfo<TooFewCase>& info) { return info.param.label; });

// Values all equal: the whole table is read and echoed, then the message
// with the one distinct value, without a beep or a cleared screen.
TEST(VarnekDialogue, AllValuesEqualEndWithOneDistinctValue) {
  ScratchFolder folder;
  folder.write("SAME.DAT", crlf_lines({"7", "7", "7"}));
  Dialogue d;
  d.data_file("same.dat", "SAME.DAT").columns("1").data_name(1, "Silver");
  for (int r = 1; r <= 3; ++r) d.echo_integers(r, r, 7);
  d.shows("SAME.DAT       has only 1 distinct value(s). Too few. Fatal Error. WQX.");

  const ProgramRun run = run_varnek(d, folder);
  expect_too_few_end(run, d);
  bool printed = true;
  folder.read(printer_file, &printed);
  EXPECT_FALSE(printed);
}

// ---- The 500-row cut-off -------------------------------------------------

// 600 rows: rows 1 to 500 alternate -1 and 1, row 501 is read but not
// kept, and nothing after it is read (row 502 is not even a number); a
// line on standard error says that the rows after 500 are left out. The
// 500 values have average 0, standard deviation 1, skewness 0, kurtosis
// 1 - 3 = -2 and contamination 0, so the estimates are 2^-25, 0, 1, 0. The
// EDF is 0.5 at -1 and 1 at 1; the one gap of 250 values (0.5 at midpoint
// 0) has significance 1 - (0.5 / 0.998)^500, which is 1 in single precision.
TEST(VarnekDialogue, KeepsTheFirst500Rows) {
  std::vector<std::string> rows;
  for (int r = 1; r <= 500; ++r) rows.push_back(r % 2 != 0 ? "-1" : "1");
  rows.push_back("1000");
  rows.push_back("lost");
  for (int r = 503; r <= 600; ++r) rows.push_back("1000");
  std::string table;
  for (const auto& r : rows) table += r + crlf;
  ScratchFolder folder;
  folder.write("NICKEL.DAT", table);

  Dialogue d;
  d.data_file("nickel.dat", "NICKEL.DAT").columns("1").data_name(1, "Nickel");
  for (int r = 1; r <= 500; ++r) d.echo_integers(r, r, r % 2 != 0 ? -1 : 1);
  d.disk("y").edf_file("nickel.edf");
  d.echo(1, {g_integer(-1, 12, 4), g_halves(1, 12, 4)}).echo(2, {g_integer(1, 12, 4), g_integer(1, 12, 4)});
  d.jump_file("nickel.jmp");
  d.echo(1, {g12_zero, g_halves(1, 12, 4), g_integer(1, 12, 4)});
  d.printout("n");
  const std::string one = g_integer(1, 15, 5);
  d.shows(summary_records(500, "Nickel", {g15_zero, one, g15_zero, g_integer(-2, 15, 5), g15_zero}));
  d.shows(estimates_records({g15_two_to_minus_25, g15_zero, one, g15_zero}));
  d.no_plots();

  const ProgramRun run = run_varnek(d, folder);
  EXPECT_EQ(run.out, d.out);
  // The rows left out are named on standard error, once.
  EXPECT_EQ(run.err, "NICKEL.DAT has more than 500 rows: only the first 500 are analysed." + crlf);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(folder.read("NICKEL.EDF"),
            file_line({g_integer(-1, 15, 5), g_halves(1, 15, 5)}) + file_line({one, one}));
  EXPECT_EQ(folder.read("NICKEL.JMP"), file_line({g15_zero, g_halves(1, 15, 5), one}));
}

// ---- Bad tables ----------------------------------------------------------

struct BadTableCase {
  const char* label;
  std::string table;       // one column
  std::vector<long> echo;  // values of the rows stored before the failure
  int error_number;
  std::string place;       // the report's place line
};

void PrintTo(const BadTableCase& c, std::ostream* os) { *os << c.label; }

class VarnekBadTable : public ::testing::TestWithParam<BadTableCase> {};

// A table that cannot be read ends the run with the fatal report of the
// row read and status 255, after the rows read before it; the table itself
// is left as it was.
TEST_P(VarnekBadTable, EndsWithTheFatalReport) {
  const BadTableCase& c = GetParam();
  ScratchFolder folder;
  folder.write("BAD.DAT", c.table);
  Dialogue d;
  d.data_file("bad.dat", "BAD.DAT").columns("1").data_name(1, "Tin");
  for (std::size_t r = 1; r <= c.echo.size(); ++r)
    d.echo_integers(static_cast<int>(r), static_cast<long>(r), c.echo[r - 1]);

  const ProgramRun run = run_varnek(d, folder);
  EXPECT_EQ(run.out, d.out);
  EXPECT_EQ(run.err, fatal_report("DATAIN", 10, c.error_number, c.place));
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(folder.read("BAD.DAT"), c.table);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, VarnekBadTable,
    ::testing::Values(BadTableCase{"WordAmongNumbers", crlf_lines({"1", "2", "three", "4"}), {1, 2}, 2519,
                                   "in BAD.DAT, line 3: \"three\""},
                      BadTableCase{"LineFeedLineEnds", "1\n2\n3\n", {}, 3023, "in BAD.DAT, line 1: \"1\""},
                      BadTableCase{"NoLastLineEnd", "1\r\n2\r\n3", {1, 2}, 3023, "in BAD.DAT, line 3: \"3\""},
                      // A heading above the numbers, and a tab shown as ^I.
                      BadTableCase{"HeadingLine", crlf_lines({"Sn ppm", "1"}), {}, 2519,
                                   "in BAD.DAT, line 1: \"Sn ppm\""},
                      BadTableCase{"NotDetermined", crlf_lines({"1", "n.d.\t12"}), {1}, 2519,
                                   "in BAD.DAT, line 2: \"n.d.^I12\""}),
    [](const ::testing::TestParamInfo<BadTableCase>& info) { return info.param.label; });

}  // namespace
}  // namespace varnek_test
