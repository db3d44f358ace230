#include "plotting/plot_stage.h"

#include <fcntl.h>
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
  int status = -1;
};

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

// Runs the stage in a child process whose console (unit 5 on "con") reads
// typed and writes to a file, with the pen library on a recording device.
StageRun run_stage(Survey& survey, const float* summary_stats, std::int16_t mixture_flag,
                   const std::string& typed) {
  ScratchFolder folder;
  const auto input = folder.write("typed", typed);
  const auto console = folder.path() / "console";
  const auto drawing = folder.path() / "drawing";
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(open(input.c_str(), O_RDONLY), STDIN_FILENO);
    dup2(open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
    textio::open_unit(5, "con", textio::OpenStatus::Unknown, {"TEST", 1});
    plotting::RecordingDevice device;
    plotting::set_device(&device);
    char answer = ' ';
    plotting::plot_stage({survey.data(), summary_stats, mixture_flag, answer});
    std::ofstream out(drawing);
    for (const Record& r : device.records()) {
      const std::string line = drawing_line(r);
      if (!line.empty()) out << line << '\n';
    }
    out.close();
    textio::end_program();
  }
  StageRun run;
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  run.console = folder.read("console");
  std::istringstream lines(folder.read("drawing"));
  for (std::string line; std::getline(lines, line);) run.drawing.push_back(line);
  return run;
}

// The titles that open each page, in order.
std::vector<std::string> page_titles(const StageRun& run) {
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
constexpr float log_stats[5] = {10, 2, 0.5f, 1, 1.0f};

// Four plotted points with a valid-looking estimate record.
Survey plottable() { return Survey({{2, 2}, {20, 2}, {200, 2}, {400, 1}, {900, 1}}); }

const std::vector<std::string> all_pages = {
    "Empirical Distribution", "Estimated Distribution - -  ", "Normalizing Transformation"};
const std::vector<std::string> without_estimate = {"Empirical Distribution",
                                                   "Normalizing Transformation"};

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
  const Row rows[] = {
      {"logarithmic, none positive", log_stats, {{-3, 2}, {-1, 2}, {0, 1}}},
      {"logarithmic, two positive", log_stats, {{-3, 2}, {0, 1}, {4, 2}, {9, 1}}},
      {"linear, two values", linear_stats, {{3, 2}, {9, 1}}},
  };
  for (const Row& r : rows) {
    Survey survey(r.counts, "Au ppb");
    const StageRun run = run_stage(survey, r.stats, 0, crlf_lines({"Y", "Y"}));
    EXPECT_EQ(run.status, 0) << r.what;
    const std::string name33 = "Au ppb" + std::string(27, ' ');
    EXPECT_EQ(run.console, crlf_lines({plots_question, "Too few positive values of " + name33,
                                       "Fatal Error. WQX.", ""}))
        << r.what;
    EXPECT_EQ(run.drawing, std::vector<std::string>{"close"}) << r.what;
  }
}

}  // namespace
