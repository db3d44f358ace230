/*
 * Checks the command line against the program's fixed description, then hands the process to the
 * console dialogue, which does not return.
 */
#include "convert/dorvane.h"
#include "project_version.h"
#include "textio/arguments.h"

namespace {

constexpr textio::ProgramText program{
    .name = "dorvane",
    .version = project_version,
    .summary = R"(Converts one column of a plain-text table of numbers: writes a new table
of the station id (when one is chosen) and the base-10 logarithm of every
positive value in that column, in the form varnek reads. Rows whose value
is zero or negative are left out.
)",
    .outputs = R"(    dialogue, echo of each row   standard output
    new table                    the name you type, upper-cased
    error report                 standard error
)",
    .environment = "",
    .statuses = R"(    0    the conversion ran to its end
)",
};

}  // namespace

int main(int argc, char** argv) {
  // Must come first, since the dialogue starts printing and asking questions at once.
  textio::handle_arguments(argc, argv, program);
  // Ends the process itself, so a statement added below would not run.
  convert::run_dorvane();
}
