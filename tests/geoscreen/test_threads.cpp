// geoscreen on many threads makes the same folder as on one: every file,
// byte for byte, between --threads 1 and --threads 8 and between two runs
// on 8, for tables that exercise each way work is shared out (many columns,
// one column, quoted fields holding line ends, coordinates with maps and
// the GIS layer, pages in every format and the report), and between a
// table read whole and one read a round of columns at a time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "geoscreen/command.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using test_support::ScratchFolder;

// A survey-like table: lognormal-looking values with three significant
// digits (so values repeat), some missing, some below detection, from a
// fixed linear congruential sequence so every run reads the same table.
struct TableShape {
  int rows;
  int columns;
  bool quoted_line_ends = false;  // ids such as "S-7\nsplit"
  bool coordinates = false;       // x and y columns
};

std::string survey_table(const TableShape& shape) {
  std::uint64_t state = 12345;
  const auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / 9007199254740992.0;  // [0, 1)
  };
  std::string text = "id";
  if (shape.coordinates) text += ",x,y";
  for (int c = 1; c <= shape.columns; ++c) text += ",E" + std::to_string(c);
  text += '\n';
  char field[32];
  for (int r = 0; r < shape.rows; ++r) {
    text += shape.quoted_line_ends && r % 7 == 3 ? "\"S-" + std::to_string(r) + "\nsplit, in two\""
                                                  : "S-" + std::to_string(r);
    if (shape.coordinates) text += "," + std::to_string(1000 + 50 * (r % 40)) + "," + std::to_string(2000 + 50 * (r / 40));
    for (int c = 0; c < shape.columns; ++c) {
      const double u = next();
      text += ',';
      if (u < 0.01) {
        text += "NA";
      } else if (u < 0.03) {
        text += "<0.1";
      } else {
        // exp of a sum of uniforms: a skewed background, and a few large values.
        double v = std::exp(next() + next() + next() - 1.5) * (1 + c % 5);
        if (u > 0.97) v *= 8;
        std::snprintf(field, sizeof field, "%.3g", v);
        text += field;
      }
    }
    text += '\n';
  }
  return text;
}

// Every file under a folder, by its path inside it, with its bytes.
std::map<std::string, std::string> folder_files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), folder).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

void expect_same_folders(const fs::path& one, const fs::path& other) {
  const auto a = folder_files(one), b = folder_files(other);
  std::vector<std::string> names_a, names_b;
  for (const auto& [name, bytes] : a) names_a.push_back(name);
  for (const auto& [name, bytes] : b) names_b.push_back(name);
  ASSERT_EQ(names_a, names_b) << one << " and " << other;
  for (const auto& [name, bytes] : a)
    EXPECT_TRUE(bytes == b.at(name)) << name << " differs between " << one << " and " << other;
}

struct Case {
  const char* name;
  TableShape shape;
  std::vector<std::string> options;
  std::vector<std::string> files;  // some files the run must make
};

// Named by its case in test listings, not by its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class SameOnAnyThreads : public testing::TestWithParam<Case> {};

TEST_P(SameOnAnyThreads, EveryFileHasTheSameBytes) {
  const Case& c = GetParam();
  const ScratchFolder folder;
  folder.write("t.csv", survey_table(c.shape));
  std::vector<fs::path> outputs;
  for (const char* threads : {"1", "8", "8"}) {
    const fs::path out = folder.path() / ("out-" + std::to_string(outputs.size()));
    std::vector<std::string> argv = {GEOSCREEN_BIN, "t.csv", "-i", "id", "-q", "-o", out.string(),
                                     "--threads", threads};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    const auto run = test_support::run_program(argv, "", folder.path(), {{"SOURCE_DATE_EPOCH", "1700000000"}});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& file : c.files) EXPECT_TRUE(fs::exists(out / file)) << file;
    outputs.push_back(out);
  }
  expect_same_folders(outputs[0], outputs[1]);
  expect_same_folders(outputs[1], outputs[2]);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, SameOnAnyThreads,
    testing::Values(
        Case{"pdf_pages_and_report", {2000, 12}, {"--html"}, {"plots.pdf", "report.html", "E12.sorted.csv"}},
        Case{"maps_and_gis_layer", {1200, 6, false, true}, {"--html"}, {"plots.pdf", "samples.gpkg"}},
        Case{"svg_pages", {300, 9, false, true}, {"--plots", "svg", "--html"}, {"E9-0.svg", "E9-3.svg"}},
        Case{"png_pages", {300, 5}, {"--plots", "png", "--dpi", "30"}, {"E5-3.png"}},
        Case{"quoted_line_ends", {3000, 10, true}, {}, {"anomalies.csv", "E10.sorted.csv"}},
        Case{"many_columns", {40, 500}, {"--plots", "none", "--max-columns", "500"}, {"E500.jumps.csv"}},
        Case{"one_column", {5000, 1}, {"--html"}, {"E1.edf.csv", "plots.pdf"}},
        Case{"no_sorted_listings", {500, 4}, {"--sorted", "none", "--plots", "none"}, {"E4.jumps.csv"}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// --sorted none leaves out the sorted listings and nothing else: every
// other file is the one --sorted all makes.
TEST(SortedNone, LeavesOutOnlyTheSortedListings) {
  const ScratchFolder folder;
  folder.write("t.csv", survey_table({400, 3}));
  const auto run = [&](const std::string& out, const std::string& sorted) {
    return test_support::run_program({GEOSCREEN_BIN, "t.csv", "-i", "id", "-q", "-o", out, "--sorted", sorted},
                                     "", folder.path(), {{"SOURCE_DATE_EPOCH", "1700000000"}});
  };
  ASSERT_EQ(run("all", "all").status, 0);
  ASSERT_EQ(run("none", "none").status, 0);
  auto all = folder_files(folder.path() / "all");
  const auto none = folder_files(folder.path() / "none");
  for (const char* column : {"E1", "E2", "E3"}) {
    EXPECT_TRUE(all.erase(std::string(column) + ".sorted.csv")) << column;
  }
  EXPECT_TRUE(all == none);
}

// A table of more values than a read holds has its columns read again
// from the file, a round at a time: the folder is the one a read of the
// whole table makes, with the notes a column brings in its round (a
// category code; codes below an unknown limit, which take the column's
// least value from the first read).
TEST(Rounds, ColumnsReadARoundAtATimeMakeTheSameFolder) {
  const ScratchFolder folder;
  const std::string survey = survey_table({600, 7});
  std::string table;
  int row = -1;
  for (std::size_t at = 0, end; (end = survey.find('\n', at)) != std::string::npos; at = end + 1, ++row) {
    table += survey.substr(at, end - at) +
             (row < 0 ? ",code,Au\n" : "," + std::to_string(row % 4 + 1) + "," +
                                            (row % 9 == 4 ? std::string("ND") : std::to_string(row % 50 + 3)) + "\n");
  }
  const fs::path path = folder.write("t.csv", table);
  const auto arguments = [&](const std::string& out) {
    // (SVG pages: the program's PDF and PNG streams deflate at a level of
    // its own, which a run inside the tests does not share.)
    return std::vector<std::string>{GEOSCREEN_BIN, path.string(), "-i", "id", "-q", "-o", (folder.path() / out).string(),
                                    "--html", "--plots", "svg", "--threads", "4"};
  };
  const auto whole = test_support::run_program(arguments("whole"), "", folder.path(), {{"SOURCE_DATE_EPOCH", "1700000000"}});
  ASSERT_EQ(whole.status, 0) << whole.err;

  const std::vector<std::string> argv = arguments("rounds");
  std::vector<const char*> pointers;
  for (const auto& a : argv) pointers.push_back(a.c_str());
  auto parsed = geoscreen::parse_command_line(static_cast<int>(pointers.size()), pointers.data());
  ASSERT_TRUE(std::holds_alternative<geoscreen::CommandOptions>(parsed));
  geoscreen::CommandOptions options = std::get<geoscreen::CommandOptions>(parsed);
  options.read.value_budget = 1;  // a column a round
  ASSERT_EQ(::setenv("SOURCE_DATE_EPOCH", "1700000000", 1), 0);
  // The summary the run prints goes nowhere.
  std::fflush(stdout);
  const int kept_output = ::dup(STDOUT_FILENO);
  const int nowhere = ::open("/dev/null", O_WRONLY);
  ::dup2(nowhere, STDOUT_FILENO);
  const int status = geoscreen::run_screening(options);
  std::fflush(stdout);
  ::dup2(kept_output, STDOUT_FILENO);
  ::close(nowhere);
  ::close(kept_output);
  ASSERT_EQ(status, 0);
  // The code column set aside; Au's 67 "ND" (rows 4, 13, ... 598) below detection.
  const std::string summary = folder_files(folder.path() / "whole").at("summary.csv");
  EXPECT_NE(summary.find("\ncode,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,category code,"), std::string::npos) << summary;
  EXPECT_NE(summary.find("\nAu,600,0,67,"), std::string::npos) << summary;
  expect_same_folders(folder.path() / "whole", folder.path() / "rounds");
}

}  // namespace
