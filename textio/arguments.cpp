#include "textio/arguments.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace textio {

namespace {

[[noreturn]] void print_and_exit(std::FILE* stream, const std::string& text, int status) {
  std::fwrite(text.data(), 1, text.size(), stream);
  // A help text that could not be written must not look like a success.
  if (std::fflush(stream) != 0 && status == 0) status = 255;
  std::exit(status);
}

}  // namespace

void handle_arguments(int argc, char** argv, const ProgramText& program) {
  if (argc <= 1) return;
  const std::string name(program.name);
  const std::string first = argv[1];
  if (argc == 2 && (first == "--help" || first == "-h")) print_and_exit(stdout, std::string(program.help), 0);
  if (argc == 2 && first == "--version")
    print_and_exit(stdout, name + " " + std::string(program.version) + "\n", 0);
  const std::string what = argc == 2 ? "unknown argument '" + first + "'" : "too many arguments";
  print_and_exit(stderr,
                 name + ": " + what + "; usage: " + name +
                     " [--help | --version] (it asks its questions on the terminal)\n",
                 2);
}

}  // namespace textio
