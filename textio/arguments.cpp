/*
 * Settles the command line: handle_arguments either returns, so that the caller goes on, or picks
 * a text, a stream and a status and ends the process through print_and_exit. help_text only builds
 * a string, so it can be called without printing or exiting. No state is kept between calls.
 */
#include "textio/arguments.h"

#include <cstdio>
#include <cstdlib>

namespace textio {

namespace {

// A non-zero status is kept even when the flush fails, so a usage error still exits with 2.
[[noreturn]] void print_and_exit(std::FILE* stream, const std::string& text, int status) {
  std::fwrite(text.data(), 1, text.size(), stream);
  // A help text that could not be written must not look like a success.
  if (std::fflush(stream) != 0 && status == 0) status = 255;
  std::exit(status);
}

}  // namespace

std::string help_text(const ProgramText& program) {
  const std::string name(program.name);
  std::string text = "Usage: " + name + " [--help | --version]\n\n";
  text += program.summary;
  // The doubled backslash puts a literal \r into the printed command, for sed to interpret.
  text += "\n" + name + " takes no other arguments: it asks its questions on the terminal,\n"
          "one answer per line. The answers can come from a file instead:\n"
          "    " + name + " < answers.txt\n"
          "Every line of the table must end with CR LF; mend a Unix file with\n"
          "    sed -i 's/$/\\r/' FILE\n"
          "\nWhere the outputs go:\n";
  text += program.outputs;
  text += "\nEnvironment:\n";
  text += program.environment;
  text += "    any file name        a variable of that name gives the file's path\n"
          "    GEOSCREEN_MESSAGES   the error-message file (else messages.txt beside\n"
          "                         the program or in share/geoscreen/)\n"
          "\nExit status:\n";
  text += program.statuses;
  text += "    255  an input or output error; the report on standard error says where\n"
          "    2    a wrong argument\n"
          "\n`man " + name + "` has more once the manual pages are installed.\n";
  return text;
}

void handle_arguments(int argc, char** argv, const ProgramText& program) {
  // Also covers argc 0, where argv[1] must not be read as a string.
  if (argc <= 1) return;
  const std::string name(program.name);
  const std::string first = argv[1];
  if (argc == 2 && (first == "--help" || first == "-h")) print_and_exit(stdout, help_text(program), 0);
  if (argc == 2 && first == "--version")
    print_and_exit(stdout, name + " " + std::string(program.version) + "\n", 0);
  // Only a lone option is honoured: "--help --version" makes argc 3, passes both tests above and
  // ends here as "too many arguments".
  const std::string what = argc == 2 ? "unknown argument '" + first + "'" : "too many arguments";
  print_and_exit(stderr,
                 name + ": " + what + "; usage: " + name +
                     " [--help | --version] (it asks its questions on the terminal)\n",
                 2);
}

}  // namespace textio
