// The conversion program on a real terminal: the screen is cleared after the
// title and before the closing report, and the dialogue shows in between.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_on_terminal.h"
#include "tests/support/run_program.h"

namespace {

// ESC [H homes the cursor and ESC [2J erases the display; searched for as one string, so the two
// must arrive adjacent and in this order.
const std::string clear_screen = "\x1b[H\x1b[2J";

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // Resuming one character past each match start counts overlapping matches too: "aa" is found
  // twice in "aaa".
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(DorvaneTerminal, ClearsTheScreenAfterTheTitleAndBeforeTheReport) {
  test_support::ScratchFolder folder;
  folder.write("RAW.DAT", test_support::crlf_lines({"100"}));
  // The names are typed in lower case, but the input was stored as RAW.DAT and the result is read
  // back as NEW.DAT.
  const test_support::TerminalRun run =
      test_support::run_on_terminal(DORVANE_BIN, "raw.dat\n1\nnew.dat\n", folder.path());
  ASSERT_EQ(run.status, 0) << run.screen;

  const std::string& s = run.screen;
  // The last title line against the first clear: if these two are in order, every title line
  // precedes every clear.
  const auto last_title = s.rfind(" convert any positive data X to ALOG10[ ABS(X) ] form");
  const auto first_clear = s.find(clear_screen);
  const auto raw_question = s.find(" What is the COMPLETE name of raw data file?");
  const auto new_question = s.find(" What is to be the COMPLETE name of the NEW data file?");
  const auto last_clear = s.rfind(clear_screen);
  const auto report = s.find("    1 lines written to NEW.DAT");
  ASSERT_NE(last_title, std::string::npos) << s;
  // npos is the largest size_t, so without this check a missing report would still pass the
  // last_clear < report comparison.
  ASSERT_NE(report, std::string::npos) << s;
  EXPECT_EQ(count_of(s, " convert any positive data X to ALOG10[ ABS(X) ] form"), 25u);
  EXPECT_EQ(count_of(s, clear_screen), 2u) << s;
  EXPECT_LT(last_title, first_clear);
  EXPECT_LT(first_clear, raw_question);
  EXPECT_NE(s.find("How many columns of NUMERICAL data are in RAW.DAT       ?"), std::string::npos);
  EXPECT_LT(raw_question, new_question);
  // The echo of the one row: count (I11), value and logarithm (16 each).
  const auto echo = s.find("          1     100.00000000       2.00000000");
  ASSERT_NE(echo, std::string::npos) << s;
  EXPECT_LT(new_question, echo);
  EXPECT_LT(echo, last_clear);
  EXPECT_LT(last_clear, report);
  EXPECT_EQ(s.find('\a'), std::string::npos) << "the conversion program never beeps";
  // ALOG10(100) = 2; the file gets the logarithm alone, without the count and value shown in the
  // echo.
  EXPECT_EQ(folder.read("NEW.DAT"), test_support::crlf_lines({"       2.00000000"}));
}

}  // namespace
