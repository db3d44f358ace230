// The conversion program on a real terminal: the screen is cleared after the
// title and before the closing report, and the dialogue shows in between.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/run_program.h"

namespace {

const std::string clear_screen = "\x1b[H\x1b[2J";

struct TerminalRun {
  std::string screen;  // everything the terminal received, typed echo included
  int status = -1;
};

// Runs the program on a pseudo-terminal, types the answers and collects
// the screen until the program ends (or 30 s pass, when it is killed).
TerminalRun run_on_terminal(const std::string& answers, const std::filesystem::path& folder) {
  TerminalRun run;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return run;
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    execl(DORVANE_BIN, DORVANE_BIN, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (write(master, answers.data(), answers.size()) != static_cast<ssize_t>(answers.size()))
    ADD_FAILURE() << "could not type the answers";
  char buffer[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << "the program did not end";
      break;
    }
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the program has ended and closed the terminal
    run.screen.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(DorvaneTerminal, ClearsTheScreenAfterTheTitleAndBeforeTheReport) {
  test_support::ScratchFolder folder;
  folder.write("RAW.DAT", test_support::crlf_lines({"100"}));
  TerminalRun run = run_on_terminal("raw.dat\n1\nnew.dat\n", folder.path());
  ASSERT_EQ(run.status, 0) << run.screen;

  const std::string& s = run.screen;
  const auto last_title = s.rfind(" convert any positive data X to ALOG10[ ABS(X) ] form");
  const auto first_clear = s.find(clear_screen);
  const auto raw_question = s.find(" What is the COMPLETE name of raw data file?");
  const auto new_question = s.find(" What is to be the COMPLETE name of the NEW data file?");
  const auto last_clear = s.rfind(clear_screen);
  const auto report = s.find("    1 lines written to NEW.DAT");
  ASSERT_NE(last_title, std::string::npos) << s;
  ASSERT_NE(report, std::string::npos) << s;
  EXPECT_EQ(count_of(s, " convert any positive data X to ALOG10[ ABS(X) ] form"), 25u);
  EXPECT_EQ(count_of(s, clear_screen), 2u) << s;
  EXPECT_LT(last_title, first_clear);
  EXPECT_LT(first_clear, raw_question);
  EXPECT_NE(s.find("How many columns of NUMERICAL data are in RAW.DAT       ?"), std::string::npos);
  EXPECT_LT(raw_question, new_question);
  EXPECT_LT(new_question, last_clear);
  EXPECT_LT(last_clear, report);
  EXPECT_EQ(s.find('\a'), std::string::npos) << "the conversion program never beeps";
  EXPECT_EQ(folder.read("NEW.DAT"), test_support::crlf_lines({"       2.00000000"}));
}

}  // namespace
