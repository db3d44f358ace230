// End-to-end runs with pages and the report: which files each --plots
// choice writes and how many pages they hold, the PNG resolution, the
// report beside them, the same bytes on a rerun with the same date, and a
// page file that cannot be written failing the run without leaving
// anything behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProgramRun;
using test_support::ScratchFolder;

// As and Sb can be analysed; Hg, 0.1 throughout, cannot (and has no pages).
const std::string soil =
    "sample;As;Sb;Hg\n"
    "T-01;4.5;0.8;0.1\nT-02;12;0.5;0.1\nT-03;3.1;2.9;0.1\nT-04;6;<0.2;0.1\nT-05;48;1.1;0.1\n"
    "T-06;5.2;0.6;0.1\nT-07;2.8;0.9;0.1\nT-08;7.7;14;0.1\nT-09;3.9;;0.1\nT-10;5.5;0.7;0.1\n";

const std::string date_epoch = "1766534400";  // 2025-12-24 00:00:00 UTC

class PagesRun : public ::testing::Test {
 protected:
  void SetUp() override { folder_.write("soil.csv", soil); }

  ProgramRun run(std::vector<std::string> arguments, const std::string& out = "out") const {
    arguments.insert(arguments.begin(), {GEOSCREEN_BIN, "soil.csv", "-i", "sample", "-o", out, "-q"});
    return test_support::run_program(arguments, "", folder_.path(), {{"SOURCE_DATE_EPOCH", date_epoch}});
  }
  // The files of the output folder that are not the CSV results (nor the
  // marker that geoscreen made the folder).
  std::set<std::string> page_files(const std::string& out = "out") const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path() / out)) {
      const std::string name = entry.path().filename().string();
      if (!name.ends_with(".csv") && name != ".geoscreen") names.insert(name);
    }
    return names;
  }
  std::string file(const std::string& name) const { return folder_.read("out/" + name); }

  ScratchFolder folder_;
};

// The number of page objects in a PDF: "/Type /Page" not followed by "s".
int pdf_pages(const std::string& pdf) {
  int pages = 0;
  for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
    pages += pdf.compare(at, 12, "/Type /Pages") != 0;
  return pages;
}

std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

TEST_F(PagesRun, EachChoiceWritesItsFilesForTheAnalysedColumnsOnly) {
  ASSERT_EQ(run({}).status, 1);  // Hg cannot be analysed
  EXPECT_EQ(page_files(), std::set<std::string>{"plots.pdf"});
  EXPECT_EQ(pdf_pages(file("plots.pdf")), 6);  // three a column, As then Sb

  ASSERT_EQ(run({"--plots", "svg"}, "svg").status, 1);
  EXPECT_EQ(page_files("svg"),
            (std::set<std::string>{"As-1.svg", "As-2.svg", "As-3.svg", "Sb-1.svg", "Sb-2.svg", "Sb-3.svg"}));
  const std::string svg = folder_.read("svg/As-1.svg");
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("viewBox=\"0 0 792 612\""), std::string::npos);  // letter landscape, in points

  ASSERT_EQ(run({"--plots", "none"}, "none").status, 1);
  EXPECT_TRUE(page_files("none").empty());
}

TEST_F(PagesRun, PngPagesAtTheAskedResolution) {
  struct Case { std::vector<std::string> arguments; std::uint32_t width, height; };
  // 11 by 8.5 inches.
  for (const Case& c : {Case{{"--plots", "png"}, 1650, 1275}, {{"--plots", "PNG", "--dpi", "40"}, 440, 340}}) {
    ASSERT_EQ(run(c.arguments).status, 1);
    EXPECT_EQ(page_files(),
              (std::set<std::string>{"As-1.png", "As-2.png", "As-3.png", "Sb-1.png", "Sb-2.png", "Sb-3.png"}));
    const std::string png = file("Sb-2.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(big_endian(png, 16), c.width);
    EXPECT_EQ(big_endian(png, 20), c.height);
    fs::remove_all(folder_.path() / "out");
  }
}

TEST_F(PagesRun, ReportBesideTheFilesWithThePagesAndTheRunsDate) {
  ASSERT_EQ(run({"--html", "--plots", "none"}).status, 1);
  EXPECT_EQ(page_files(), std::set<std::string>{"report.html"});
  const std::string html = file("report.html");
  EXPECT_NE(html.find("<title>Screening of soil.csv</title>"), std::string::npos);
  EXPECT_NE(html.find("10 rows, 2 analysed of 3 columns screened; 2025-12-24, geoscreen "), std::string::npos);
  std::size_t figures = 0;
  for (std::size_t at = html.find("<figure class=\"page\">"); at != std::string::npos;
       at = html.find("<figure class=\"page\">", at + 1))
    ++figures;
  EXPECT_EQ(figures, 6u);
  EXPECT_NE(html.find("<p>Not analysed: only 1 distinct value.</p>"), std::string::npos);
}

TEST_F(PagesRun, TheSameDateGivesTheSameBytes) {
  ASSERT_EQ(run({"--html"}, "first").status, 1);
  ASSERT_EQ(run({"--html"}, "second").status, 1);
  for (const char* name : {"plots.pdf", "report.html"})
    EXPECT_EQ(folder_.read(std::string("first/") + name), folder_.read(std::string("second/") + name)) << name;
}

// A page that cannot be written (here past a file-size limit of 20 KB,
// which the small CSV files are not) fails the run naming the page; the
// target is not made and nothing is left beside it but the lock file.
TEST_F(PagesRun, APageThatCannotBeWrittenFailsTheRunAndLeavesNothing) {
  const ProgramRun failed = test_support::run_program(
      {"/bin/bash", "-c", "ulimit -f 20; trap '' XFSZ; exec \"$0\" \"$@\"", GEOSCREEN_BIN, "soil.csv", "-i", "sample", "-o",
       "out", "-q", "--plots", "png"},
      "", folder_.path());
  EXPECT_EQ(failed.status, 2);
  EXPECT_NE(failed.err.find("-1.png: File too large"), std::string::npos) << failed.err;
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder_.path())) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"soil.csv", ".out.geoscreen.lock"}));
}

// The value axis of the two distribution pages, not the transformation's.
TEST_F(PagesRun, TheLogAxisOptionReachesEveryPage) {
  ASSERT_EQ(run({"--plots", "svg"}, "linear").status, 1);
  ASSERT_EQ(run({"--plots", "svg", "--log-axis"}, "log").status, 1);
  const auto same = [&](const std::string& name) {
    return folder_.read("linear/" + name) == folder_.read("log/" + name);
  };
  EXPECT_FALSE(same("As-1.svg"));
  EXPECT_FALSE(same("As-2.svg"));
  EXPECT_FALSE(same("As-3.svg"));
}

TEST_F(PagesRun, AWrongChoiceIsAUsageError) {
  struct Case { std::vector<std::string> arguments; const char* says; };
  for (const Case& c : {Case{{"--plots", "jpeg"}, "\"jpeg\" is not one of pdf, svg, png, none"},
                        {{"--dpi", "0"}, "--dpi"}, {{"--dpi", "601"}, "--dpi"}, {{"--dpi", "many"}, "--dpi"}}) {
    const ProgramRun r = run(c.arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(folder_.path() / "out"));
  }
}

}  // namespace

// A Windows spreadsheet's CSV names its columns in Windows-1252 (B5 the
// micro sign, B0 the degree sign): the pages draw those names as the same
// table in UTF-8 has them, byte for byte, three pages a column.
TEST(PagesOfAWindowsTable, DrawTheNamesAsUtf8Does) {
  ScratchFolder folder;
  std::string rows;
  for (int i = 0; i < 12; ++i)
    rows += "S" + std::to_string(i) + ";" + std::to_string(3 + i * i % 7) + ",5;1" + std::to_string(i % 5) + "\r\n";
  fs::create_directories(folder.path() / "cp1252");
  fs::create_directories(folder.path() / "utf8");
  folder.write("cp1252/lab.csv", "sample;Cu \xB5g/g;T \xB0" "C\r\n" + rows);
  folder.write("utf8/lab.csv", "sample;Cu \u00b5g/g;T \u00b0C\r\n" + rows);
  const auto run = [&](const std::string& table, const std::string& out, const std::string& plots) {
    return test_support::run_program({GEOSCREEN_BIN, table, "-i", "sample", "-o", out, "-q", "--plots", plots}, "",
                                      folder.path(), {{"SOURCE_DATE_EPOCH", date_epoch}});
  };
  ASSERT_EQ(run("cp1252/lab.csv", "pdf", "pdf").status, 0);
  EXPECT_EQ(pdf_pages(folder.read("pdf/plots.pdf")), 6);
  ASSERT_EQ(run("cp1252/lab.csv", "png-cp1252", "png").status, 0);
  ASSERT_EQ(run("utf8/lab.csv", "png-utf8", "png").status, 0);
  for (const std::string stem : {"Cu_\u00b5g_g", "T_\u00b0C"})
    for (const char* page : {"-1.png", "-2.png", "-3.png"}) {
      const std::string drawn = folder.read("png-cp1252/" + stem + page);
      EXPECT_GT(drawn.size(), 10000u) << stem << page;  // a blank page is a few kB of white
      EXPECT_EQ(drawn, folder.read("png-utf8/" + stem + page)) << stem << page;
    }
}
