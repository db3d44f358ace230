// The programs' command line. They take no arguments: everything comes
// from the dialogue. Only --help (or -h) and --version are understood.
#pragma once

#include <string>
#include <string_view>

namespace textio {

// What a program says of itself in its usage text. Each part is whole
// lines, each ending with a line end; the rules every program shares (the
// dialogue on the terminal, CR LF line ends, the message file, exit
// statuses 255 and 2, the manual page) are added around them.
struct ProgramText {
  std::string_view name;         // as typed to start it: "varnek"
  std::string_view version;      // the project's version
  std::string_view summary;      // what it does
  std::string_view outputs;      // where each output goes
  std::string_view environment;  // its own environment variables
  std::string_view statuses;     // its own exit statuses (0, 1, ...)
};

// The usage text that --help prints.
std::string help_text(const ProgramText& program);

// Returns at once when there are no arguments. --help or -h prints the
// usage text on standard output and --version the name and version; both
// then exit with status 0. Anything else is a one-line usage error on
// standard error, exit status 2, before anything else is shown.
void handle_arguments(int argc, char** argv, const ProgramText& program);

}  // namespace textio
