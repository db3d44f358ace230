// Runs a program as a child process for end-to-end tests: feeds a scripted
// dialogue on standard input and captures what it writes.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace test_support {

struct ProgramRun {
  std::string out;   // everything written on standard output
  std::string err;   // everything written on standard error
  int status = -1;   // exit status, or 128 + signal number
};

// Runs program in folder with the given standard input and extra
// environment variables (added to the inherited ones; an empty value
// removes one) and command-line arguments. Standard output and error are
// pipes, not terminals.
ProgramRun run_program(const std::string& program, const std::string& input,
                       const std::filesystem::path& folder,
                       const std::map<std::string, std::string>& env = {},
                       const std::vector<std::string>& arguments = {});
// The same with the whole command line: argv[0] is the program.
ProgramRun run_program(const std::vector<std::string>& argv, const std::string& input,
                       const std::filesystem::path& folder,
                       const std::map<std::string, std::string>& env = {});

// A fresh empty folder under the system's temporary folder, removed when
// the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes bytes to a file in the folder and returns its path.
  std::filesystem::path write(const std::string& name, const std::string& bytes) const;
  // The bytes of a file in the folder ("" with exists == false when missing).
  std::string read(const std::string& name, bool* exists = nullptr) const;

 private:
  std::filesystem::path path_;
};

// Joins lines, ending each with carriage return and line feed.
std::string crlf_lines(std::initializer_list<std::string> lines);

// What a shell command line writes on standard output ("" when it cannot
// run).
std::string command_output(const std::string& command);

// Whether poppler's pdfinfo and pdftotext are there to read a PDF back.
bool have_pdf_tools();

}  // namespace test_support
