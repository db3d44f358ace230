/*
 * Passes the command line and the program's own description to the argument handler, then runs one
 * analysis on a single storage object and ends the program.
 */
#include "analysis/driver.h"
#include "project_version.h"
#include "textio/arguments.h"
#include "textio/records.h"

namespace {

// The 500-row limit and the quoted WQX message are plain text here, so a change to max_values or
// to the stages' too-few messages must be repeated by hand.
constexpr textio::ProgramText program{
    .name = "varnek",
    .version = project_version,
    .summary = R"(Screens one numeric column of a plain-text table (up to 500 rows) for
anomalous values: summary statistics, a background-plus-anomaly mixture
fit, the empirical distribution and the significance of its jumps, two
results files, a printed report (or a console summary) and plot pages.
)",
    .outputs = R"(    dialogue, echoes, summary   standard output
    results files               the names you type, upper-cased
    printed report              $LPT1, else LPT1.PRN (added to its end)
    plot pages                  $PRN, else PRN.PDF (.pdf, .png or .svg)
    error report, notes         standard error
)",
    .environment = R"(    LPT1, PRN            the printer and plot files, as above
    SOURCE_DATE_EPOCH    the date stamped in plot PDFs
)",
    .statuses = R"(    0    the analysis ran to its end
    1    the data were too few ("... Fatal Error. WQX.")
)",
};

}  // namespace

int main(int argc, char** argv) {
  textio::handle_arguments(argc, argv, program);
  // All storage of the run is static and owned here; the stages get it by
  // reference.
  static analysis::Storage storage;
  analysis::run_analysis(storage);
  // Reached only after every stage has returned: with fewer than 2 rows or 2 distinct values, the
  // stage itself ends the program with Ending::DataTooFew.
  textio::end_program();
}
