/*
 * Runs the plot stage in a forked child and checks its console output, exit status and drawing
 * against the answers typed. The child draws on a recording device and leaves its records as text
 * lines in a scratch file, because nothing it changes in memory reaches the parent. The parent
 * gathers console, drawing and status into one StageRun, which the tests compare with expected
 * pages and messages. The console is either a pair of files or a pseudo-terminal, the latter for
 * the beeps and screen clears that only a terminal is shown.
 */
#include "plotting/plot_stage.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <utmp.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plotting/pen.h"
#include "plotting/recording_device.h"
#include "test_pages_support.h"
#include "tests/support/run_program.h"
#include "textio/records.h"

namespace {

using plotting::Record;
using plotting_test::Survey;
using test_support::crlf_lines;
using test_support::ScratchFolder;

// What one run of the stage did: the console output, and the drawing told
// as one line per event ("page", "close", "title <text>", "plus <x>").
struct StageRun {
  std::string console;
  std::vector<std::string> drawing;
  // Stays -1 when no pseudo-terminal could be opened, a value that no ended child yields.
  int status = -1;
};

// Gives an empty string for the kinds of record the tests ignore, and stage_in_child leaves those
// out of the file. A symbol's x is taken relative to the pen origin as it stands when the line is
// made, which is after the stage has returned.
std::string drawing_line(const Record& r) {
  std::ostringstream line;
  switch (r.kind) {
    case Record::Kind::BeginPage:
      line << "page";
      break;
    case Record::Kind::Close:
      line << "close";
      break;
    case Record::Kind::Text:
      line << "text " << r.text;
      break;
    case Record::Kind::Symbol:
      line << "plus " << r.x - plotting::origin_x;
      break;
    default:
      break;
  }
  return line.str();
}

// Where the child's console (unit 5 on "con") reads and writes: files, or
// a pseudo-terminal, on which the screen clears and beeps show.
enum class Console { Files, Terminal };

// The stage itself, in the child: the pen library on a recording device,
// the drawing written to `drawing` as the run ends.
[[noreturn]] void stage_in_child(Survey& survey, const float* summary_stats,
                                 std::int16_t mixture_flag, const std::string& drawing) {
  // Standard input and output must already point at the test's console here, so run_stage
  // redirects them before calling this function.
  textio::open_unit(5, "con", textio::OpenStatus::Unknown, {"TEST", 1});
  plotting::RecordingDevice device;
  plotting::set_device(&device);
  char answer = ' ';
  const bool plotted = plotting::plot_stage({survey.data(), summary_stats, mixture_flag, answer});
  std::ofstream out(drawing);
  for (const Record& r : device.records()) {
    const std::string line = drawing_line(r);
    if (!line.empty()) out << line << '\n';
  }
  // Closed by hand because end_program does not return, so the stream's destructor cannot be
  // relied on to flush the last lines.
  out.close();
  // The tests see these two endings as exit status 0 and 1.
  textio::end_program(plotted ? textio::Ending::Normal : textio::Ending::DataTooFew);
}

// Everything the terminal shows until the child closes it; a child that
// hangs is killed.
std::string screen_of(int master, pid_t child, const std::string& typed) {
  if (write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()))
    ADD_FAILURE() << "could not type the answers";
  std::string screen;
  char buffer[4096];
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    // The 30 seconds apply to each wait for output, not to the whole run. A timeout (0) and a poll
    // error (negative) both count as a hang.
    if (poll(&ready, 1, 30000) <= 0) {
      ADD_FAILURE() << "the stage did not end";
      kill(child, SIGKILL);
      break;
    }
    const ssize_t n = read(master, buffer, sizeof buffer);
    // Linux reports the closed far end of a pseudo-terminal as a read error rather than as end of
    // file, so a negative count is a normal end too.
    if (n <= 0) break;  // the child has ended and closed the terminal
    screen.append(buffer, static_cast<std::size_t>(n));
  }
  close(master);
  return screen;
}

// Runs the stage in a child process on a console that reads typed.
StageRun run_stage(Survey& survey, const float* summary_stats, std::int16_t mixture_flag,
                   const std::string& typed, Console kind = Console::Files) {
  ScratchFolder folder;
  const auto input = folder.write("typed", typed);
  const auto console = folder.path() / "console";
  const auto drawing = folder.path() / "drawing";
  // Output still buffered at the fork would be copied into the child and could be written a second
  // time, even into the console under test.
  std::fflush(nullptr);
  int master = -1;
  pid_t child = -1;
  if (kind == Console::Terminal) {
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
    // No echo of what is typed and no output translation, set before
    // anything is typed: the screen is then exactly what the program wrote.
    termios mode{};
    tcgetattr(slave, &mode);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // With output processing on, the terminal would turn each "\n" into "\r\n", and the "\r\n" the
    // program writes would arrive as "\r\r\n".
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave, TCSANOW, &mode);
    child = fork();
    if (child == 0) {
      close(master);
      // Makes the slave side the child's controlling terminal and its standard input, output and
      // error.
      login_tty(slave);
    } else {
      // While the parent held this descriptor open, reading the master would never report the
      // child's end, and screen_of would run into its timeout.
      close(slave);
    }
  } else {
    child = fork();
    if (child == 0) {
      dup2(open(input.c_str(), O_RDONLY), STDIN_FILENO);
      dup2(open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
    }
  }
  if (child == 0) {
    // Does not return, so the child never reaches the parent's code below or goes on to run
    // further tests.
    stage_in_child(survey, summary_stats, mixture_flag, drawing.string());
  }
  StageRun run;
  // The terminal is drained before waitpid, since a child blocked on a full terminal buffer would
  // never exit. The console file, by contrast, is read only after the wait, when it is complete.
  if (kind == Console::Terminal) run.console = screen_of(master, child, typed);
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  // A child ended by a signal gets 128 plus its number, as in a shell: SIGKILL from screen_of
  // gives 128 + 9 = 137.
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  if (kind == Console::Files) run.console = folder.read("console");
  std::istringstream lines(folder.read("drawing"));
  for (std::string line; std::getline(lines, line);) run.drawing.push_back(line);
  return run;
}

// The titles that open each page, in order.
std::vector<std::string> page_titles(const StageRun& run) {
  // Compared with whole lines, so the trailing dashes and two blanks of the second title have to
  // match exactly.
  static const std::vector<std::string> titles = {
      "Empirical Distribution", "Estimated Distribution - -  ", "Normalizing Transformation"};
  std::vector<std::string> out;
  for (const std::string& line : run.drawing) {
    for (const std::string& title : titles) {
      if (line == "text " + title) out.push_back(title);
    }
  }
  return out;
}

int count_of(const StageRun& run, const std::string& what) {
  int n = 0;
  for (const std::string& line : run.drawing) n += line == what;
  return n;
}

const std::string plots_question = "Do you want plots of the Distribution and Gap results? (Y/N)";
const std::string estimated_question =
    " Want to plot estimated vs. empirical Distribution (Y/N)?";

// Contamination index (fifth) below 1: a linear value axis.
constexpr float linear_stats[5] = {10, 2, 0.5f, 1, 0.5f};
// Exactly 1, to pin the boundary: the index that is just large enough for the logarithmic axis.
constexpr float log_stats[5] = {10, 2, 0.5f, 1, 1.0f};

// Four plotted points with a valid-looking estimate record.
Survey plottable() { return Survey({{2, 2}, {20, 2}, {200, 2}, {400, 1}, {900, 1}}); }

const std::vector<std::string> all_pages = {
    "Empirical Distribution", "Estimated Distribution - -  ", "Normalizing Transformation"};
const std::vector<std::string> without_estimate = {"Empirical Distribution",
                                                   "Normalizing Transformation"};

// Only the first character of an answer counts, in either case: "Yes" agrees, " Y" and an empty
// line decline. A mixture flag other than 0 drops the second question, and the second "Y" typed is
// then left unread.
TEST(PlotStage, DrawsThePagesTheAnswersAndTheEstimatesAllow) {
  struct Row {
    const char* what;
    std::int16_t mixture_flag;
    std::string typed;
    bool asked;
    std::vector<std::string> pages;
  };
  const Row rows[] = {
      {"Y, Y", 0, crlf_lines({"Y", "Y"}), true, all_pages},
      {"y, y", 0, crlf_lines({"y", "y"}), true, all_pages},
      {"y, Yes", 0, crlf_lines({"y", "Yes"}), true, all_pages},
      {"Y, N", 0, crlf_lines({"Y", "N"}), true, without_estimate},
      {"Y, empty", 0, crlf_lines({"Y", ""}), true, without_estimate},
      {"Y, blank then Y", 0, crlf_lines({"Y", " Y"}), true, without_estimate},
      {"Y, x", 0, crlf_lines({"Y", "x"}), true, without_estimate},
      {"flag 1", 1, crlf_lines({"Y", "Y"}), false, without_estimate},
      {"flag 2", 2, crlf_lines({"Y", "Y"}), false, without_estimate},
      {"flag 3", 3, crlf_lines({"Y", "Y"}), false, without_estimate},
  };
  for (const Row& r : rows) {
    Survey survey = plottable();
    const StageRun run = run_stage(survey, linear_stats, r.mixture_flag, r.typed);
    EXPECT_EQ(run.status, 0) << r.what;
    const std::string expected =
        r.asked ? crlf_lines({plots_question, estimated_question}) : crlf_lines({plots_question});
    EXPECT_EQ(run.console, expected) << r.what;
    EXPECT_EQ(page_titles(run), r.pages) << r.what;
    EXPECT_EQ(count_of(run, "page"), static_cast<int>(r.pages.size())) << r.what;
    EXPECT_EQ(count_of(run, "close"), 1) << r.what;
    ASSERT_FALSE(run.drawing.empty()) << r.what;
    EXPECT_EQ(run.drawing.back(), "close") << r.what;
  }
}

// Not even a "close" is recorded here, unlike the run with too few values, which opens the library
// before it gives up.
TEST(PlotStage, NoToThePlotsQuestionLeavesTheLibraryClosed) {
  for (const char* typed : {"N", "", " Y", "x"}) {
    Survey survey = plottable();
    const StageRun run = run_stage(survey, linear_stats, 0, crlf_lines({typed}));
    EXPECT_EQ(run.status, 0) << typed;
    EXPECT_EQ(run.console, crlf_lines({plots_question})) << typed;
    EXPECT_TRUE(run.drawing.empty()) << typed;
  }
}

TEST(PlotStage, ContaminationIndexOfOneOrMoreGivesALogarithmicValueAxis) {
  // 2, 20, 200 and 400 are plotted. Logarithmic: from 1 at 3/7 decade per
  // inch, 20 lies at log10(20) * 7/3 = 3.0357 inches. Linear: STEPR(2, 400,
  // 7) starts at 2 with 57 per inch, so 20 lies at 18/57 = 0.3158 inch.
  struct Row {
    const float* stats;
    double second_point;
  };
  // Mixture flag 1 keeps the estimated page out, so a single typed answer is enough.
  for (const Row r : {Row{linear_stats, 18.0 / 57}, Row{log_stats, 3.0357}}) {
    Survey survey = plottable();
    const StageRun run = run_stage(survey, r.stats, 1, crlf_lines({"Y"}));
    std::vector<double> plus;
    for (const std::string& line : run.drawing) {
      if (line.rfind("plus ", 0) == 0) plus.push_back(std::stod(line.substr(5)));
    }
    ASSERT_GE(plus.size(), 2u) << r.stats[4];
    EXPECT_NEAR(plus[1], r.second_point, 1e-3) << r.stats[4];
  }
}

TEST(PlotStage, TooFewPositiveValuesEndsWithTheMessageAndNothingDrawn) {
  struct Row {
    const char* what;
    const float* stats;
    std::vector<std::pair<float, int>> counts;
  };
  // The largest value is not plotted, so two usable values leave one point: 4 of {4, 9} on the
  // logarithmic axis, 3 of {3, 9} on the linear one.
  const Row rows[] = {
      {"logarithmic, none positive", log_stats, {{-3, 2}, {-1, 2}, {0, 1}}},
      {"logarithmic, two positive", log_stats, {{-3, 2}, {0, 1}, {4, 2}, {9, 1}}},
      {"linear, two values", linear_stats, {{3, 2}, {9, 1}}},
  };
  for (const Row& r : rows) {
    Survey survey(r.counts, "Au ppb");
    const StageRun run = run_stage(survey, r.stats, 0, crlf_lines({"Y", "Y"}));
    EXPECT_EQ(run.status, 1) << r.what;
    // The message carries the name padded with blanks to 33 characters, here 6 + 27.
    const std::string name33 = "Au ppb" + std::string(27, ' ');
    EXPECT_EQ(run.console, crlf_lines({plots_question, "Too few positive values of " + name33,
                                       "Fatal Error. WQX.", ""}))
        << r.what;
    EXPECT_EQ(run.drawing, std::vector<std::string>{"close"}) << r.what;
  }
}

// The fatal message is preceded by a beep like a question, but no clear follows it, so it stays on
// the screen.
TEST(PlotStage, OnATerminalBeepsBeforeEachQuestionAndClearsAfterEachAnswer) {
  const std::string beep = "\a", clear = "\x1b[H\x1b[2J";
  struct Row {
    const char* what;
    const float* stats;
    std::vector<std::pair<float, int>> counts;
    std::string screen;
    int status;
  };
  const Row rows[] = {
      {"pages", linear_stats, {{2, 2}, {20, 2}, {200, 2}, {400, 1}, {900, 1}},
       beep + plots_question + "\r\n" + clear + beep + estimated_question + "\r\n" + clear, 0},
      {"too few", linear_stats, {{3, 2}, {9, 1}},
       beep + plots_question + "\r\n" + clear + beep + "Too few positive values of Cu ppm" +
           std::string(27, ' ') + "\r\nFatal Error. WQX.\r\n\r\n", 1},
  };
  for (const Row& r : rows) {
    Survey survey(r.counts);
    const StageRun run = run_stage(survey, r.stats, 0, "Y\nY\n", Console::Terminal);
    EXPECT_EQ(run.status, r.status) << r.what;
    EXPECT_EQ(run.console, r.screen) << r.what;
  }
}

}  // namespace
