// Runs a program on a pseudo-terminal for end-to-end tests of what only a
// terminal shows: the clearing of the screen, the bell, a progress line.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace test_support {

struct TerminalRun {
  std::string screen;  // everything the terminal received, typed echo included
  int status = -1;     // exit status, or 128 + signal number
};

// Runs program in folder on a pseudo-terminal with extra environment
// variables (as run_program), types all the answers at once and collects
// the screen until the program ends. A program that hangs is killed after
// 30 s of silence and the test fails.
TerminalRun run_on_terminal(const std::string& program, const std::string& answers,
                            const std::filesystem::path& folder,
                            const std::map<std::string, std::string>& env = {});
// The same with arguments: argv[0] is the program.
TerminalRun run_on_terminal(const std::vector<std::string>& argv, const std::string& answers,
                            const std::filesystem::path& folder,
                            const std::map<std::string, std::string>& env = {});

}  // namespace test_support
