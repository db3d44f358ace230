// The screen and the bell: on a terminal cls and beepit send their control
// bytes in their place among the records; elsewhere they send nothing.
#include "textio/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/run_program.h"
#include "textio/records.h"

namespace {

using textio::OpenStatus;

constexpr textio::Site at(int line) { return {"TESTPROG", line}; }

// Records around a clear and a bell, then a console read of one line.
void screen_statements() {
  textio::open_unit(5, "con", OpenStatus::Unknown, at(1));
  textio::write_free(5, {"a"}, at(2));
  textio::cls();
  textio::write_free(5, {"b"}, at(3));
  textio::beepit();
  char answer = ' ';
  textio::read_layout(5, "(A1)", {textio::TextField{&answer, 1}}, at(4));
  textio::write_free(5, {std::string_view(&answer, 1)}, at(5));
  textio::end_program();
}

// The bytes the terminal received, as written: no output processing, no echo.
std::string run_on_raw_terminal(const std::string& typed) {
  std::fflush(nullptr);
  // Raw from the start, so that nothing typed is echoed before the child
  // runs; reads still wait for at least one byte.
  termios mode{};
  cfmakeraw(&mode);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, &mode, nullptr);
  if (pid < 0) return "forkpty failed";
  if (pid == 0) screen_statements();
  if (write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()))
    return "could not type";
  std::string screen;
  char buffer[512];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    screen.append(buffer, static_cast<std::size_t>(n));
  }
  waitpid(pid, nullptr, 0);
  close(master);
  return screen;
}

TEST(Console, ClearAndBellOnATerminalKeepTheirPlace) {
  EXPECT_EQ(run_on_raw_terminal("y\n"), " a\r\n\x1b[H\x1b[2J b\r\n\a y\r\n");
}

TEST(Console, NothingWhenNotATerminal) {
  test_support::ScratchFolder folder;
  auto in = folder.write("in", "y\n");
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int fd_in = open(in.c_str(), O_RDONLY);
    int fd_out = open((folder.path() / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd_in, 0);
    dup2(fd_out, 1);
    screen_statements();
  }
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(folder.read("out"), " a\r\n b\r\n y\r\n");
}

}  // namespace
