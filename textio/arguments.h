// The programs' command line. They take no arguments: everything comes
// from the dialogue. Only --help (or -h) and --version are understood.
#pragma once

#include <string_view>

namespace textio {

struct ProgramText {
  std::string_view name;     // as typed to start it: "varnek"
  std::string_view version;  // the project's version
  std::string_view help;     // the usage text, ending with a line end
};

// Returns at once when there are no arguments. --help or -h prints the
// usage text on standard output and --version the name and version; both
// then exit with status 0. Anything else is a one-line usage error on
// standard error, exit status 2, before anything else is shown.
void handle_arguments(int argc, char** argv, const ProgramText& program);

}  // namespace textio
