// The analysis program on a real terminal: where the screen is cleared and
// where the bell (the speaker's tone) sounds, among the questions.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/analysis/varnek_session.h"
#include "tests/support/run_on_terminal.h"

namespace varnek_test {
namespace {

const std::string clear_screen = "\x1b[H\x1b[2J";

// What the screen shows, reduced to the clears, the bells and the marks
// below, in the order they came.
const std::vector<std::pair<std::string, std::string>> marks = {
    {clear_screen, "cls"},
    {"\a", "beep"},
    {"What is COMPLETE name of your NUMERICAL input data file?", "data-file"},
    {"How many columns (up to 500)", "columns"},
    {"What is the name of the data in col.", "name"},
    {"  4:    4.000       2.000    ", "table-echo"},  // last row of the table
    {"Do you want to write the Distribution", "disk"},
    {"file of empirical EDF values ?", "edf-file"},
    {"  4:    4.000       1.000    ", "edf-echo"},  // last EDF line
    {"file of Jump Statistics ?", "jump-file"},
    {"  3:    3.500    ", "jump-echo"},  // last gap
    {"Do you want a printout", "printout"},
    {"Do you want plots", "plots"},
};

std::vector<std::string> events(const std::string& screen) {
  std::vector<std::string> seen;
  for (std::size_t at = 0; at < screen.size();) {
    std::size_t next = std::string::npos;
    const std::pair<std::string, std::string>* found = nullptr;
    for (const auto& mark : marks) {
      const std::size_t where = screen.find(mark.first, at);
      if (where < next) {
        next = where;
        found = &mark;
      }
    }
    if (found == nullptr) break;
    seen.push_back(found->second);
    at = next + found->first.size();
  }
  return seen;
}

// A whole run with a missing data file, an EDF values file and a jump
// statistics file that cannot be opened at first, and a printout: the
// data-file question comes on a cleared screen after a beep each time; the
// table input clears the screen once read; the disk question beeps; the EDF
// values file is asked on the cleared screen without a beep of its own,
// the jump statistics file after a beep each time and the screen cleared
// once it is open; the printout question beeps and clears whatever the
// answer; the plots question beeps.
TEST(VarnekTerminal, ClearsAndBeepsAtTheFixedPointsOfTheDialogue) {
  test_support::ScratchFolder folder;
  folder.write("FOUR.DAT", test_support::crlf_lines({"3", "1", "4", "2"}));
  const std::string answers =
      "missing.dat\nfour.dat\n1\nZinc\ny\nnodir/e.txt\nfour.edf\nnodir/j.txt\nfour.jmp\ny\nn\n";
  const auto run = test_support::run_on_terminal(
      VARNEK_BIN, answers, folder.path(),
      {{"LPT1", (folder.path() / printer_file).string()}});
  ASSERT_EQ(run.status, 0) << run.screen;

  const std::vector<std::string> expected = {
      "cls",      "beep",      "data-file", "cls",      "beep",     "data-file",
      "columns",  "name",      "table-echo", "cls",     "beep",     "disk",
      "edf-file", "cls",       "edf-file",  "cls",      "edf-echo", "beep",
      "jump-file", "beep",     "jump-file", "cls",      "jump-echo", "beep",
      "printout", "cls",       "beep",      "plots"};
  EXPECT_EQ(events(run.screen), expected) << run.screen;
  const std::size_t first_clear = run.screen.find(clear_screen);
  std::size_t titles = 0;
  for (std::size_t at = run.screen.find(title); at < first_clear;
       at = run.screen.find(title, at + 1))
    ++titles;
  EXPECT_EQ(titles, 25u);
}

// The too-few-rows end beeps before its message; the too-few-distinct-values
// end does not.
TEST(VarnekTerminal, OnlyTheTooFewRowsEndBeeps) {
  test_support::ScratchFolder folder;
  folder.write("ONE.DAT", test_support::crlf_lines({"5"}));
  folder.write("SAME.DAT", test_support::crlf_lines({"7", "7"}));
  const auto one = test_support::run_on_terminal(VARNEK_BIN, "one.dat\n1\nGold\n", folder.path());
  const auto same =
      test_support::run_on_terminal(VARNEK_BIN, "same.dat\n1\nGold\n", folder.path());
  ASSERT_EQ(one.status, 1) << one.screen;
  ASSERT_EQ(same.status, 1) << same.screen;

  const std::string rows_message = "ONE.DAT        has only 1 rows.";
  const std::string values_message = "SAME.DAT       has only 1 distinct value(s).";
  ASSERT_NE(one.screen.find(rows_message), std::string::npos) << one.screen;
  ASSERT_NE(same.screen.find(values_message), std::string::npos) << same.screen;
  const std::string before_rows = one.screen.substr(0, one.screen.find(rows_message));
  const std::string before_values = same.screen.substr(0, same.screen.find(values_message));
  EXPECT_EQ(before_rows.substr(before_rows.rfind(clear_screen)), clear_screen + "\a");
  EXPECT_EQ(before_values.substr(before_values.rfind(clear_screen)), clear_screen);
}

}  // namespace
}  // namespace varnek_test
