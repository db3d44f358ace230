// Whole runs of the analysis program with plots: the plot file it leaves
// behind, page by page, read back with the PDF tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

using test_support::crlf_lines;
using test_support::run_program;
using test_support::ScratchFolder;

using test_support::command_output;
using test_support::have_pdf_tools;

int page_count(const std::filesystem::path& pdf) {
  std::istringstream info(command_output("pdfinfo '" + pdf.string() + "'"));
  for (std::string line; std::getline(info, line);) {
    if (line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
  }
  return -1;
}

std::string page_text(const std::filesystem::path& pdf, int page) {
  const std::string p = std::to_string(page);
  return command_output("pdftotext -f " + p + " -l " + p + " '" + pdf.string() + "' -");
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string survey_file() {
  std::ifstream in(std::string(GEO_SOURCE_DIR) + "/examples/SURVEY.DAT", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The dialogue up to the plots question for column `column` of the
// six-column survey (station ids in column 1), no files and no printout.
std::vector<std::string> survey_answers(const std::string& column, const std::string& name) {
  return {"SURVEY.DAT", "6", "1", column, name, "N", "N"};
}

std::string typed(std::vector<std::string> lines, std::initializer_list<std::string> more) {
  lines.insert(lines.end(), more);
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

const std::string plots_question = "Do you want plots of the Distribution and Gap results? (Y/N)";
const std::string estimated_question =
    " Want to plot estimated vs. empirical Distribution (Y/N)?";

// Zinc (column 5) is made from the mixture model with an anomalous
// fraction, so its estimates exist and the estimated page is offered.
TEST(PlotRun, SurveyPlotsGoToTheFileInPrnPageByPage) {
  if (!have_pdf_tools()) GTEST_SKIP() << "pdfinfo and pdftotext are not installed";
  struct Row {
    const char* estimated_answer;
    std::vector<std::string> titles;
  };
  const Row rows[] = {
      {"Y", {"Empirical Distribution", "Estimated Distribution", "Normalizing Transformation"}},
      {"N", {"Empirical Distribution", "Normalizing Transformation"}},
  };
  for (const Row& r : rows) {
    ScratchFolder folder;
    folder.write("SURVEY.DAT", survey_file());
    const auto pdf = folder.path() / "plots" / "zinc.pdf";
    std::filesystem::create_directory(pdf.parent_path());
    const auto run =
        run_program(VARNEK_BIN, typed(survey_answers("5", "Zn ppm"), {"Y", r.estimated_answer}),
                    folder.path(), {{"PRN", pdf.string()}});
    EXPECT_EQ(run.status, 0) << r.estimated_answer << run.err;
    EXPECT_TRUE(contains(run.out, crlf_lines({plots_question, estimated_question})))
        << r.estimated_answer;
    ASSERT_TRUE(std::filesystem::exists(pdf)) << r.estimated_answer;
    const int pages = static_cast<int>(r.titles.size());
    ASSERT_EQ(page_count(pdf), pages) << r.estimated_answer;
    for (int page = 1; page <= pages; ++page) {
      const std::string text = page_text(pdf, page);
      EXPECT_TRUE(contains(text, r.titles[page - 1])) << "page " << page << ":\n" << text;
      EXPECT_TRUE(contains(text, "Zn ppm")) << "page " << page;
    }
    if (pages == 3) {
      EXPECT_TRUE(contains(page_text(pdf, 2), "90% Confidence Interval about Empirical"));
    }
  }
}

TEST(PlotRun, WithoutPrnThePlotsGoToPrnPdfInTheWorkingFolder) {
  if (!have_pdf_tools()) GTEST_SKIP() << "pdfinfo and pdftotext are not installed";
  ScratchFolder folder;
  folder.write("SURVEY.DAT", survey_file());
  const auto run = run_program(VARNEK_BIN, typed(survey_answers("5", "Zn ppm"), {"Y", "N"}),
                               folder.path(), {{"PRN", ""}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(page_count(folder.path() / "PRN.PDF"), 2);
}

TEST(PlotRun, NoPlotsWritesNoPlotFile) {
  ScratchFolder folder;
  folder.write("SURVEY.DAT", survey_file());
  const auto pdf = folder.path() / "zinc.pdf";
  const auto run = run_program(VARNEK_BIN, typed(survey_answers("5", "Zn ppm"), {"N"}),
                               folder.path(), {{"PRN", pdf.string()}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.ends_with(crlf_lines({plots_question})));
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "PRN.PDF"));
}

// Seven values of which only 5 and 1000 are positive. The outlier makes
// the skewness 2.041 and the kurtosis 2.166, so the contamination index
// 6 x (2.041 / 2)^(4/3) / 2.166 is 2.85: a logarithmic value axis, with
// one point beside the largest positive value, too few to plot.
TEST(PlotRun, TooFewPositiveValuesOnALogarithmicAxisIsFatal) {
  if (!have_pdf_tools()) GTEST_SKIP() << "pdfinfo and pdftotext are not installed";
  ScratchFolder folder;
  folder.write("FEW.DAT", crlf_lines({"-3", "-2", "-1", "-1", "0", "5", "1000"}));
  const auto pdf = folder.path() / "few.pdf";
  const auto run = run_program(VARNEK_BIN, typed({"FEW.DAT", "1", "Cu ppm", "N", "N"}, {"Y", "Y"}),
                               folder.path(), {{"PRN", pdf.string()}});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(run.out.ends_with(crlf_lines({plots_question,
                                            "Too few positive values of Cu ppm" + std::string(27, ' '),
                                            "Fatal Error. WQX.", ""})))
      << run.out;
  EXPECT_FALSE(contains(run.out, estimated_question));
  // The library was opened and closed: a finished file with nothing on it.
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_GE(page_count(pdf), 0);
  EXPECT_EQ(command_output("pdftotext '" + pdf.string() + "' - | tr -d ' \\n\\f'"), "");
}

}  // namespace
