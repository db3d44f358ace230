#include "convert/dorvane.h"
#include "project_version.h"
#include "textio/arguments.h"

namespace {

constexpr std::string_view help_text =
    R"(Usage: dorvane [--help | --version]

Converts one column of a plain-text table of numbers: writes a new table
of the station id (when one is chosen) and the base-10 logarithm of every
positive value in that column, in the form varnek reads. Rows whose value
is zero or negative are left out.

dorvane takes no other arguments: it asks its questions on the terminal,
one answer per line. The answers can come from a file instead:
    dorvane < answers.txt
Every line of the table must end with CR LF; mend a Unix file with
    sed -i 's/$/\r/' FILE

Where the outputs go:
    dialogue, echo of each row   standard output
    new table                    the name you type, upper-cased
    error report                 standard error

Environment:
    any file name        a variable of that name gives the file's path
    GEOSCREEN_MESSAGES   the error-message file (else messages.txt beside
                         the program or in share/geoscreen/)

Exit status:
    0    the conversion ran to its end
    255  an input or output error; the report on standard error says where
    2    a wrong argument

`man dorvane` has more once the manual pages are installed.
)";

}  // namespace

int main(int argc, char** argv) {
  textio::handle_arguments(argc, argv, {"dorvane", project_version, help_text});
  convert::run_dorvane();
}
