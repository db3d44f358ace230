#include "analysis/driver.h"
#include "project_version.h"
#include "textio/arguments.h"
#include "textio/records.h"

namespace {

constexpr std::string_view help_text =
    R"(Usage: varnek [--help | --version]

Screens one numeric column of a plain-text table (up to 500 rows) for
anomalous values: summary statistics, a background-plus-anomaly mixture
fit, the empirical distribution and the significance of its jumps, two
results files, a printed report (or a console summary) and plot pages.

varnek takes no other arguments: it asks its questions on the terminal,
one answer per line. The answers can come from a file instead:
    varnek < answers.txt
Every line of the table must end with CR LF; mend a Unix file with
    sed -i 's/$/\r/' FILE

Where the outputs go:
    dialogue, echoes, summary   standard output
    results files               the names you type, upper-cased
    printed report              $LPT1, else LPT1.PRN (added to its end)
    plot pages                  $PRN, else PRN.PDF (.pdf, .png or .svg)
    error report, notes         standard error

Environment:
    LPT1, PRN            the printer and plot files, as above
    any file name        a variable of that name gives the file's path
    GEOSCREEN_MESSAGES   the error-message file (else messages.txt beside
                         the program or in share/geoscreen/)
    SOURCE_DATE_EPOCH    the date stamped in plot PDFs

Exit status:
    0    the analysis ran to its end
    1    the data were too few ("... Fatal Error. WQX.")
    255  an input or output error; the report on standard error says where
    2    a wrong argument

`man varnek` has more once the manual pages are installed.
)";

}  // namespace

int main(int argc, char** argv) {
  textio::handle_arguments(argc, argv, {"varnek", project_version, help_text});
  // All storage of the run is static and owned here; the stages get it by
  // reference.
  static analysis::Storage storage;
  analysis::run_analysis(storage);
  textio::end_program();
}
