/*
 * Starts a program in a child process on a new pseudo-terminal, types the answers into the master
 * side and gathers what comes back until the child's side closes. The single-program overload only
 * wraps its argument and calls the other. Trouble in the parent is recorded as a test failure, and
 * the caller still gets a TerminalRun.
 */
#include "tests/support/run_on_terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace test_support {

TerminalRun run_on_terminal(const std::string& program, const std::string& answers,
                            const std::filesystem::path& folder,
                            const std::map<std::string, std::string>& env) {
  return run_on_terminal(std::vector<std::string>{program}, answers, folder, env);
}

TerminalRun run_on_terminal(const std::vector<std::string>& argv, const std::string& answers,
                            const std::filesystem::path& folder,
                            const std::map<std::string, std::string>& env) {
  std::vector<char*> arguments;
  for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  TerminalRun run;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  if (pid == 0) {
    // Leaves with _exit so that the child neither runs the test process's exit handlers nor
    // flushes its copied buffers. The 126 reaches the caller as run.status.
    if (chdir(folder.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : env) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    execv(arguments[0], arguments.data());
    _exit(127);
  }
  if (write(master, answers.data(), answers.size()) != static_cast<ssize_t>(answers.size()))
    ADD_FAILURE() << "could not type the answers";
  char buffer[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    // The 30 s start afresh with every read. After the kill, waitpid below still reaps the child,
    // whose status is then 128 + 9 = 137.
    if (poll(&p, 1, 30000) <= 0) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << "the program did not end";
      break;
    }
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the program has ended and closed the terminal
    run.screen.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace test_support
