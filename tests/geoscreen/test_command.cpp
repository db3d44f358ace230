// End-to-end runs of the geoscreen program: the files of the output folder
// and their bytes, standard output in its three formats, the notes and the
// progress line on standard error, the exit statuses, and a bad table
// leaving the output folder as it was.
//
// The soil fixture's statistics and thresholds are worked out by hand in
// the comments beside it; the engine's single-precision moments are only
// compared to the nearest float's accuracy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_on_terminal.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProgramRun;
using test_support::ScratchFolder;

// Twelve soil samples. Cu holds 1..10, 17 and 100; Zn holds 1..8, 20 and
// 100 with two missing; Cr is 5 throughout (one missing), so it cannot be
// analysed. The file's first line is a comment, the header is line 2 and
// sample MEU-k is on line k + 2.
//
// Cu, sorted 1 2 3 4 5 6 7 8 9 10 17 100 (n = 12):
//   median (6 + 7) / 2 = 6.5; |x - 6.5| sorted .5 .5 1.5 1.5 2.5 2.5 3.5
//   3.5 4.5 5.5 10.5 93.5, median 3, MAD 3 x 1.4826 = 4.4478, median + 2 MAD
//   = 15.3956.
//   Type 7: x[1 + 11p]: q1 x[3.75] = 3.75, q3 x[9.25] = 9.25, p95 x[11.45]
//   = 17 + .45 x 83 = 54.35, p98 x[11.78] = 17 + .78 x 83 = 81.74.
//   fivenum: depth (12 + 3) div 2 / 2 = 3.5, hinges (3 + 4) / 2 = 3.5 and
//   (9 + 10) / 2 = 9.5, fence 9.5 + 1.5 x 6 = 18.5. On the logarithms the
//   hinges are log sqrt(12) and log sqrt(90), so the fence transformed back
//   is sqrt(90) x 7.5^0.75 = 42.99492564919...
//   Mean 172 / 12 = 14.333..., sum of squared deviations 24628/3, sd (over
//   n - 1) sqrt(24628/33) = 27.31743809808..., mean + 2 sd = 68.96820952949...
//   17 exceeds median + 2 MAD only; 100 exceeds all five.
// Zn, sorted 1 2 3 4 5 6 7 8 20 100 (n = 10):
//   median 5.5, |x - 5.5| sorted .5 .5 1.5 1.5 2.5 2.5 3.5 4.5 14.5 94.5,
//   MAD 2.5 x 1.4826 = 3.7065, median + 2 MAD = 12.913; hinges x[3] = 3 and
//   x[8] = 8, fence 15.5, log fence 8 x (8/3)^1.5 = 34.83718745291...; p98 x[9.82] =
//   20 + .82 x 80 = 85.6; mean 15.6, sum of squared deviations 8170.4, sd
//   sqrt(8170.4 / 9) = 30.13008832085..., mean + 2 sd = 75.86017664170...
//   20 exceeds the fence and median + 2 MAD; 100 exceeds all five.
const std::string soil =
    "# Soil survey, B horizon (ppm)\n"
    "sample,Cu,Zn,Cr\n"
    "MEU-001,5,3,5\n"
    "MEU-002,100,NA,5\n"
    "MEU-003,2,20,5\n"
    "MEU-004,8,6,5\n"
    "MEU-005,17,1,5\n"
    "MEU-006,1,100,5\n"
    "MEU-007,10,,5\n"
    "MEU-008,3,8,5\n"
    "MEU-009,6,2,5\n"
    "MEU-010,9,7,NA\n"
    "MEU-011,4,4,5\n"
    "MEU-012,7,5,5\n";

const std::string summary_header =
    "column,n,missing,below_detection,above_limit,left_out,mean,sd,skewness,kurtosis,contamination,"
    "mixture_valid,anomalous_proportion,anomalous_average,measurement_error,background,median,mad,q1,q3,p95,p98,"
    "tukey_upper,tukey_upper_log,median_2mad,mean_2sd,flagged_repeats,top_repeat_value,top_repeat_count,"
    "top_repeat_significance,status,median_2mad_log,threshold_method,threshold,anomalies,censoring,unit,not_read";

ProgramRun geoscreen(const ScratchFolder& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), GEOSCREEN_BIN);
  return test_support::run_program(arguments, "", folder.path());
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// The lines of a file that ends with a line feed, without their ends.
std::vector<std::string> lines_of(const std::string& text) {
  auto lines = split(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The rows of a CSV file without quoted fields, the header included.
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& line : lines_of(text)) rows.push_back(split(line, ','));
  return rows;
}

std::set<std::string> files_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

double number(const std::string& field) { return std::strtod(field.c_str(), nullptr); }

// The summary row of a column, as a map from field name to text.
std::map<std::string, std::string> summary_row(const std::string& summary, const std::string& column) {
  const auto rows = csv_rows(summary);
  std::map<std::string, std::string> fields;
  for (const auto& row : rows) {
    if (row.empty() || row[0] != column) continue;
    for (std::size_t i = 0; i < rows[0].size() && i < row.size(); ++i) fields[rows[0][i]] = row[i];
  }
  return fields;
}

class SoilRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.write("soil.csv", soil);
    run_ = geoscreen(folder_, {"-i", "sample", "soil.csv"});
  }
  std::string file(const std::string& name) const { return folder_.read("soil-screen/" + name); }

  ScratchFolder folder_;
  ProgramRun run_;
};

const char* const jumps_header = "lower,upper,midpoint,gap,significance,count,expected_count,spike_p";

TEST_F(SoilRun, TheFolderHoldsTheSummaryTheAnomaliesAndThreeFilesPerAnalysedColumn) {
  EXPECT_EQ(run_.status, 1) << run_.err;  // Cr could not be analysed
  const std::set<std::string> expected = {"summary.csv", "anomalies.csv", "Cu.edf.csv", "Cu.jumps.csv",
                                          "Cu.sorted.csv", "Zn.edf.csv",  "Zn.jumps.csv", "Zn.sorted.csv",
                                          "thresholds.csv", "plots.pdf", ".geoscreen"};
  EXPECT_EQ(files_in(folder_.path() / "soil-screen"), expected);

  struct Case { const char* name; const char* header; std::size_t rows; };
  for (const Case& c : {Case{"summary.csv", summary_header.c_str(), 4}, {"anomalies.csv", "column,id,value,exceeds,rank", 2},
                        {"thresholds.csv", "column,method,value,anomalies,chosen", 14},
                        {"Cu.edf.csv", "value,count,edf", 12}, {"Cu.jumps.csv", jumps_header, 11},
                        {"Cu.sorted.csv", "id,value,limit", 12}, {"Zn.edf.csv", "value,count,edf", 10},
                        {"Zn.jumps.csv", jumps_header, 9}, {"Zn.sorted.csv", "id,value,limit", 10}}) {
    const std::string bytes = file(c.name);
    EXPECT_EQ(bytes.find('\r'), std::string::npos) << c.name;
    ASSERT_FALSE(bytes.empty()) << c.name;
    EXPECT_EQ(bytes.back(), '\n') << c.name;
    const auto lines = lines_of(bytes);
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines[0], c.header) << c.name;
    EXPECT_EQ(lines.size() - 1, c.rows) << c.name;
  }
}

TEST_F(SoilRun, ColumnFilesListTheDistinctValuesTheirStepsAndTheSortedSamples) {
  EXPECT_EQ(file("Cu.sorted.csv"),
            "id,value,limit\nMEU-006,1,\nMEU-003,2,\nMEU-008,3,\nMEU-011,4,\nMEU-001,5,\nMEU-009,6,\nMEU-012,7,\n"
            "MEU-004,8,\nMEU-010,9,\nMEU-007,10,\nMEU-005,17,\nMEU-002,100,\n");
  // Every Cu value occurs once: the EDF climbs by 1/12 a value, and each
  // step lies between neighbours with its midpoint halfway.
  const auto edf = csv_rows(file("Cu.edf.csv"));
  const std::vector<double> values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 100};
  ASSERT_EQ(edf.size(), values.size() + 1);
  for (std::size_t k = 0; k < values.size(); ++k) {
    EXPECT_EQ(number(edf[k + 1][0]), values[k]);
    EXPECT_EQ(edf[k + 1][1], "1");
    EXPECT_NEAR(number(edf[k + 1][2]), (k + 1) / 12.0, 1e-7);
  }
  const auto jumps = csv_rows(file("Cu.jumps.csv"));
  ASSERT_EQ(jumps.size(), values.size());
  for (std::size_t k = 0; k + 1 < values.size(); ++k) {
    EXPECT_EQ(number(jumps[k + 1][0]), values[k]);
    EXPECT_EQ(number(jumps[k + 1][1]), values[k + 1]);
    EXPECT_EQ(number(jumps[k + 1][2]), (values[k] + values[k + 1]) / 2);
    EXPECT_NEAR(number(jumps[k + 1][3]), 1 / 12.0, 1e-7);
  }
}

// Both columns are positive, so the log fence decides (Cu 42.99, Zn 34.84):
// 100 alone in each. On the logarithms median + 2 MAD is 10^(log10
// sqrt(42) + 2 x 1.4826 x 0.19902) = 25.21 for Cu and 23.45 for Zn; the
// contamination indices, 1.48 and 1.77, are above 1, so the mixture gives
// no threshold. Above any of version 1.0's five: Cu's 17 and Zn's 20 too.
TEST_F(SoilRun, AnomaliesAreTheSamplesAboveTheChosenThresholdWorkedOutByHand) {
  EXPECT_EQ(file("anomalies.csv"),
            "column,id,value,exceeds,rank\n"
            "Cu,MEU-002,100,tukey-log;tukey;median-2mad-log;median-2mad;mean-2sd;p98,1\n"
            "Zn,MEU-006,100,tukey-log;tukey;median-2mad-log;median-2mad;mean-2sd;p98,1\n");
  const auto thresholds = csv_rows(file("thresholds.csv"));
  ASSERT_EQ(thresholds.size(), 15u);
  const std::vector<std::string> cu_mixture = {"Cu", "mixture", "", "", "false"};
  EXPECT_EQ(thresholds[7], cu_mixture);
  EXPECT_EQ(thresholds[1][1], "tukey-log");
  EXPECT_EQ(thresholds[1][4], "true");
  EXPECT_NEAR(number(thresholds[3][2]), 25.212185978704, 1e-9);  // Cu median-2mad-log
  EXPECT_EQ(thresholds[4][3], "2");                               // above median + 2 MAD: 17 and 100

  ScratchFolder folder;
  folder.write("soil.csv", soil);
  ASSERT_EQ(geoscreen(folder, {"-i", "sample", "--threshold", "any", "--plots", "none", "soil.csv"}).status, 1);
  EXPECT_EQ(folder.read("soil-screen/anomalies.csv"),
            "column,id,value,exceeds,rank\n"
            "Cu,MEU-002,100,tukey-log;tukey;median-2mad-log;median-2mad;mean-2sd;p98,1\n"
            "Cu,MEU-005,17,median-2mad,2\n"
            "Zn,MEU-006,100,tukey-log;tukey;median-2mad-log;median-2mad;mean-2sd;p98,1\n"
            "Zn,MEU-003,20,tukey;median-2mad,2\n");
}

TEST_F(SoilRun, SummaryHoldsTheCountsAndTheThresholdsWorkedOutByHand) {
  const std::string summary = file("summary.csv");
  EXPECT_EQ(lines_of(summary)[0], summary_header);

  struct Expected { const char* field; double value; double tolerance; };
  const auto check = [&](const std::string& column, std::initializer_list<Expected> expected) {
    const auto row = summary_row(summary, column);
    ASSERT_EQ(row.size(), 38u) << column;
    for (const Expected& e : expected) {
      ASSERT_FALSE(row.at(e.field).empty()) << column << " " << e.field;
      EXPECT_NEAR(number(row.at(e.field)), e.value, e.tolerance) << column << " " << e.field;
    }
    EXPECT_EQ(row.at("status"), "ok");
    // The mixture estimates are there exactly when they are valid.
    const bool valid = row.at("mixture_valid") == "true";
    EXPECT_TRUE(valid || row.at("mixture_valid") == "false");
    for (const char* field : {"anomalous_proportion", "anomalous_average", "measurement_error", "background"})
      EXPECT_EQ(row.at(field).empty(), !valid) << column << " " << field;
  };
  constexpr double exact = 1e-12;
  check("Cu", {{"n", 12, 0}, {"missing", 0, 0}, {"below_detection", 0, 0}, {"left_out", 0, 0},
               {"median", 6.5, exact}, {"mad", 4.4478, exact}, {"q1", 3.75, exact}, {"q3", 9.25, exact},
               {"p95", 54.35, exact}, {"p98", 81.74, exact}, {"tukey_upper", 18.5, exact},
               {"tukey_upper_log", 42.99492564919, 1e-9}, {"median_2mad", 15.3956, exact},
               {"mean", 172.0 / 12, exact}, {"sd", 27.31743809808, 1e-10}, {"mean_2sd", 68.96820952949, 1e-10}});
  check("Zn", {{"n", 10, 0}, {"missing", 2, 0}, {"median", 5.5, exact}, {"mad", 3.7065, exact},
               {"tukey_upper", 15.5, exact}, {"tukey_upper_log", 34.837187452916, 1e-9}, {"median_2mad", 12.913, exact},
               {"p98", 85.6, exact}, {"mean", 15.6, exact}, {"sd", 30.13008832085, 1e-10},
               {"mean_2sd", 75.86017664170, 1e-10}});

  // A column that cannot be analysed keeps its counts and says why; its
  // statistics are empty.
  const auto cr = summary_row(summary, "Cr");
  EXPECT_EQ(cr.at("n"), "11");
  EXPECT_EQ(cr.at("missing"), "1");
  EXPECT_EQ(cr.at("status"), "only 1 distinct value");
  for (const char* field : {"mean", "mixture_valid", "median", "tukey_upper", "p98", "flagged_repeats"})
    EXPECT_EQ(cr.at(field), "") << field;
}

TEST_F(SoilRun, NotesGoToStandardErrorAndTheTextTableToStandardOutput) {
  EXPECT_NE(run_.err.find("geoscreen: Zn: 2 missing values\n"), std::string::npos) << run_.err;
  EXPECT_NE(run_.err.find("geoscreen: Cr: 1 missing value\n"), std::string::npos) << run_.err;
  EXPECT_NE(run_.err.find("geoscreen: Cr: not analysed: only 1 distinct value\n"), std::string::npos) << run_.err;
  EXPECT_EQ(run_.err.find('\r'), std::string::npos) << "no progress line when standard error is a pipe";

  // Every column in table order, the id column too.
  const auto lines = lines_of(run_.out);
  ASSERT_EQ(lines.size(), 5u) << run_.out;
  EXPECT_EQ(lines[0].rfind("column ", 0), 0u);
  for (std::size_t i = 1; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].rfind(std::vector<std::string>{"sample ", "Cu ", "Zn ", "Cr "}[i - 1], 0), 0u) << lines[i];
  EXPECT_NE(lines[1].find("not screened: id"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(" 6.5 "), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find(" 18.5 "), std::string::npos) << lines[2];
  EXPECT_NE(lines[4].find("not analysed: only 1 distinct value"), std::string::npos) << lines[4];
  // The widest cell sets each column's width, so every line ends its
  // counts at the same place.
  const std::size_t missing_end = lines[0].find("missing") + 7;
  for (const auto& line : lines) {
    if (line.find("not screened") != std::string::npos) continue;
    EXPECT_NE(line[missing_end - 1], ' ') << line;
  }
}

TEST(Command, CsvOnStandardOutputIsTheSummaryFileAndJsonCarriesTheSameFields) {
  ScratchFolder folder;
  folder.write("soil.csv", soil);
  const ProgramRun csv = geoscreen(folder, {"--format", "csv", "-i", "sample", "-o", "csv", "soil.csv"});
  EXPECT_EQ(csv.status, 1);
  const std::string summary = folder.read("csv/summary.csv");
  EXPECT_EQ(csv.out, summary);

  const ProgramRun json = geoscreen(folder, {"--format", "json", "-i", "sample", "-o", "json", "soil.csv"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(folder.read("json/summary.csv"), summary);
  const auto document = nlohmann::ordered_json::parse(json.out);
  std::vector<std::string> keys;
  for (const auto& [key, value] : document.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"table", "rows", "columns"}));
  EXPECT_EQ(document["table"], "soil.csv");
  EXPECT_EQ(document["rows"], 12);

  // Every summary field under its name in the same order; null where the
  // CSV field is empty, and each number the very value the CSV text reads
  // back to.
  const auto rows = csv_rows(summary);
  const std::vector<std::string> expected_keys = split(summary_header, ',');
  ASSERT_EQ(document["columns"].size(), rows.size() - 1);
  for (std::size_t c = 0; c + 1 < rows.size(); ++c) {
    const auto& object = document["columns"][c];
    const auto& row = rows[c + 1];
    std::vector<std::string> object_keys;
    for (const auto& [key, value] : object.items()) object_keys.push_back(key);
    EXPECT_EQ(object_keys, expected_keys);
    for (std::size_t i = 0; i < row.size(); ++i) {
      const auto& value = object[expected_keys[i]];
      const std::string& field = row[i];
      const std::string where = row[0] + " " + expected_keys[i];
      if (field.empty()) {
        EXPECT_TRUE(value.is_null()) << where;
      } else if (field == "true" || field == "false") {
        EXPECT_EQ(value, field == "true") << where;
      } else if (value.is_string()) {
        EXPECT_EQ(value, field) << where;
      } else {
        EXPECT_EQ(value.get<double>(), number(field)) << where;
      }
    }
  }
  // The id column, set aside; then above the log fence, which decides for
  // both elements.
  EXPECT_EQ(document["columns"][0]["status"], "id");
  EXPECT_TRUE(document["columns"][0]["n"].is_null());
  EXPECT_EQ(document["columns"][1]["anomalies"], 1);
  EXPECT_EQ(document["columns"][2]["anomalies"], 1);
  EXPECT_EQ(document["columns"][2]["threshold_method"], "tukey-log");
  EXPECT_TRUE(document["columns"][3]["anomalies"].is_null());
}

TEST(Command, ExitStatuses) {
  struct Case { std::vector<std::string> arguments; int status; bool writes; };
  for (const Case& c : {Case{{"-i", "sample", "-c", "Cu", "-c", "Zn", "soil.csv"}, 0, true},
                        {{"-i", "sample", "-c", "2", "-c", "3", "-q", "soil.csv"}, 0, true},
                        {{"-i", "sample", "soil.csv"}, 1, true},
                        // Cr alone cannot be analysed: no column could be.
                        {{"-i", "sample", "-c", "Cr", "soil.csv"}, 2, false},
                        {{"--format", "xml", "soil.csv"}, 2, false},
                        {{"--alpha", "2", "soil.csv"}, 2, false},
                        {{"--alpha", "0", "soil.csv"}, 2, false},
                        {{"--alpha", "1", "soil.csv"}, 2, false},
                        {{"--alpha", "nan", "soil.csv"}, 2, false},
                        {{"--alpha", "-0.05", "soil.csv"}, 2, false},
                        {{"--alpha", "0.01", "-q", "soil.csv"}, 1, true},
                        {{"--unknown", "soil.csv"}, 2, false},
                        {{}, 2, false},
                        {{"soil.csv", "other.csv"}, 2, false},
                        {{"absent.csv"}, 2, false},
                        {{"-c", "Mo", "soil.csv"}, 2, false},
                        {{"-c", "9", "soil.csv"}, 2, false},
                        {{"-c", "sample", "soil.csv"}, 2, false},
                        {{"-i", "SAMPLE", "-c", "cu", "soil.csv"}, 0, true},
                        {{"-i", "sample", "--decimal", "Point", "--skip", "1", "--missing", "-", "soil.csv"}, 1, true},
                        {{"--decimal", "dot", "soil.csv"}, 2, false},
                        {{"--skip", "-1", "soil.csv"}, 2, false},
                        {{"--skip", "x", "soil.csv"}, 2, false},
                        {{"--help"}, 0, false},
                        {{"--version"}, 0, false}}) {
    ScratchFolder folder;
    folder.write("soil.csv", soil);
    const ProgramRun run = geoscreen(folder, c.arguments);
    std::string line;
    for (const auto& a : c.arguments) line += " " + a;
    EXPECT_EQ(run.status, c.status) << line << "\n" << run.err;
    EXPECT_EQ(fs::exists(folder.path() / "soil-screen"), c.writes) << line;
    if (c.status == 2) {
      EXPECT_TRUE(run.out.empty()) << line;
      EXPECT_FALSE(run.err.empty()) << line;
    }
  }
}

TEST(Command, HelpAndVersion) {
  ScratchFolder folder;
  const ProgramRun help = geoscreen(folder, {"--help"});
  for (const char* option : {"--column", "--id", "--log", "--detection-limit", "--negatives", "--output",
                             "--format", "--alpha", "--delimiter", "--decimal", "--skip", "--missing", "--no-header",
                             "--quiet", "--version", "--force", "--wait", "--max-columns", "--threshold", "--engine",
                             "--all-columns", "--x", "--crs", "--gis"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  const ProgramRun version = geoscreen(folder, {"--version"});
  EXPECT_EQ(version.out.rfind("geoscreen ", 0), 0u) << version.out;
}

// A statistic that is not a finite number is none in every output: an
// empty CSV field, null in JSON, a blank in the text table, and a note
// names it. In single precision the fourth powers of 5e9 to 9e9 (6.25e38
// and more) are past the largest float, 3.4e38, so the kurtosis is
// infinite; the cubes (at most 7.3e29) are not, so the skewness stays.
TEST(Command, AStatisticBeyondSinglePrecisionIsEmptyInEveryOutputWithANote) {
  ScratchFolder folder;
  folder.write("large.csv", "id,a\nx,5e9\ny,6e9\nz,7e9\nw,9e9\n");
  // In double precision the same values are ordinary: in units of 1e9 the
  // mean is 27/4, m2 = 35/16 and m4 = 2261/256, so the kurtosis is
  // 2261/1225 - 3 = -202/175.
  const ProgramRun twice = geoscreen(folder, {"-i", "id", "-q", "--format", "csv", "large.csv"});
  EXPECT_NEAR(number(summary_row(twice.out, "a").at("kurtosis")), -202.0 / 175, 1e-12);
  const ProgramRun text = geoscreen(folder, {"-i", "id", "--engine", "single", "large.csv"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.err, "geoscreen: a: kurtosis beyond single precision, left empty\n") << text.err;
  EXPECT_EQ(text.out.find("inf"), std::string::npos) << text.out;
  const auto row = summary_row(folder.read("large-screen/summary.csv"), "a");
  EXPECT_EQ(row.at("kurtosis"), "");
  EXPECT_NE(row.at("skewness"), "");
  const ProgramRun csv = geoscreen(folder, {"-i", "id", "-q", "--engine", "single", "--format", "csv", "large.csv"});
  EXPECT_EQ(csv.out, folder.read("large-screen/summary.csv"));
  const ProgramRun json =
      geoscreen(folder, {"-i", "id", "-q", "--engine", "single", "--format", "json", "large.csv"});
  const auto column = nlohmann::json::parse(json.out)["columns"][1];
  EXPECT_TRUE(column["kurtosis"].is_null());
  EXPECT_TRUE(column["skewness"].is_number());
}

// 87 of 155 values at one limit ("<0.5", entered as 0.25): the MAD is 0,
// so median + 2 MAD would flag every value above the limit. It is left
// empty in every output, and the notes and the text table say why.
TEST(Command, AZeroMadLeavesMedianPlusTwoMadEmptyAndSaysWhy) {
  ScratchFolder folder;
  std::string table = "id,Hg\n";
  for (int i = 0; i < 155; ++i)
    table += "s" + std::to_string(i) + "," + (i % 2 == 0 || i > 136 ? std::string("<0.5") : std::to_string(i)) + "\n";
  folder.write("hg.csv", table);
  // Half the limit, so the limit's values stay equal (ROS would give each
  // a value of its own).
  const ProgramRun run = geoscreen(folder, {"-i", "id", "--detection-limit", "half", "--plots", "none", "hg.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto row = summary_row(folder.read("hg-screen/summary.csv"), "Hg");
  ASSERT_EQ(row.at("below_detection"), "87");
  EXPECT_EQ(row.at("mad"), "0");
  EXPECT_EQ(row.at("median_2mad"), "");
  const std::string reason = "more than half of the values equal 0.25";
  EXPECT_NE(run.err.find("geoscreen: Hg: median_2mad left empty: " + reason + "\n"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("Hg: no median + 2 MAD threshold: " + reason + "\n"), std::string::npos) << run.out;
  EXPECT_EQ(folder.read("hg-screen/anomalies.csv").find("median_2mad"), std::string::npos);
  const ProgramRun json = geoscreen(
      folder, {"-i", "id", "-q", "--detection-limit", "half", "--plots", "none", "--format", "json", "hg.csv"});
  EXPECT_TRUE(nlohmann::json::parse(json.out)["columns"][0]["median_2mad"].is_null());
}

// Values below detection: imputed by ROS where it applies (the sorted
// listing then gives a censored sample its limit and no value, and no
// censored sample is an anomaly), half the limit with a note where it does
// not, and a column with nothing above its limit is said to be so, with
// no failure.
TEST(Command, ValuesBelowDetectionByTheColumnsRule) {
  ScratchFolder folder;
  // Hg: 4 of 12 below 0.5 and 8 detected; As: 2 detected of 12; Sb: all
  // below 0.2.
  std::string table = "id,Hg,As,Sb\n";
  const char* hg[] = {"<0.5", "0.8", "<0.5", "1.2", "0.6", "<0.5", "2.5", "0.9", "<0.5", "0.7", "1.1", "40"};
  for (int i = 0; i < 12; ++i)
    table += "s" + std::to_string(i + 1) + "," + hg[i] + "," + (i < 2 ? std::to_string(3 + i) : "<1") + ",<0.2\n";
  folder.write("lab.csv", table);
  const ProgramRun run = geoscreen(folder, {"-i", "id", "--plots", "none", "lab.csv"});
  ASSERT_EQ(run.status, 0) << run.err;  // Sb, not analysed, is no failure
  const std::string summary = folder.read("lab-screen/summary.csv");
  EXPECT_EQ(summary_row(summary, "Hg").at("censoring"), "ros");
  EXPECT_EQ(summary_row(summary, "Hg").at("below_detection"), "4");
  EXPECT_EQ(summary_row(summary, "Hg").at("n"), "12");
  EXPECT_EQ(summary_row(summary, "As").at("censoring"), "half");
  EXPECT_EQ(summary_row(summary, "Sb").at("status"), "all 12 values below the detection limit 0.2");
  EXPECT_NE(run.err.find("geoscreen: As: values below detection entered as half their limit: no regression on "
                         "order statistics with fewer than 3 values above their limits\n"),
            std::string::npos)
      << run.err;
  // The four censored samples, lowest in the listing, have their limit and
  // no value of their own.
  const auto sorted = csv_rows(folder.read("lab-screen/Hg.sorted.csv"));
  ASSERT_EQ(sorted.size(), 13u);
  std::set<std::string> censored;
  for (std::size_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(sorted[i][1], "") << i;
    EXPECT_EQ(sorted[i][2], "0.5") << i;
    censored.insert(sorted[i][0]);
  }
  EXPECT_EQ(censored, (std::set<std::string>{"s1", "s3", "s6", "s9"}));
  EXPECT_EQ(sorted[5], (std::vector<std::string>{"s5", "0.6", ""}));
  for (const std::string& id : censored) EXPECT_EQ(folder.read("lab-screen/anomalies.csv").find("Hg," + id + ","), std::string::npos);
  EXPECT_NE(folder.read("lab-screen/anomalies.csv").find("Hg,s12,40,"), std::string::npos);

  // Asked for by name, a rule holds for every column.
  ASSERT_EQ(geoscreen(folder, {"-i", "id", "-c", "Hg", "--detection-limit", "half", "--plots", "none", "lab.csv"}).status,
            0);
  EXPECT_EQ(lines_of(folder.read("lab-screen/Hg.sorted.csv"))[1], "s1,0.25,0.5");
}

// Under --log every output says that the values are logarithms: the JSON
// by a key of its own, the text table by the column's name; and the fence
// on the logarithms of logarithms is left empty.
TEST(Command, LogarithmsAreNamedAsSuch) {
  ScratchFolder folder;
  folder.write("cu.csv", "id,Cu\na,1\nb,10\nc,100\nd,20\ne,30\nf,1000\n");
  const ProgramRun text = geoscreen(folder, {"-i", "id", "--log", "--plots", "none", "cu.csv"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("\nlog10 Cu "), std::string::npos) << text.out;
  EXPECT_EQ(summary_row(folder.read("cu-screen/summary.csv"), "Cu").at("tukey_upper_log"), "");
  const auto logged = nlohmann::json::parse(
      geoscreen(folder, {"-i", "id", "-q", "--log", "--plots", "none", "--format", "json", "cu.csv"}).out);
  EXPECT_EQ(logged["log10"], true);
  const auto plain =
      nlohmann::json::parse(geoscreen(folder, {"-i", "id", "-q", "--plots", "none", "--format", "json", "cu.csv"}).out);
  EXPECT_FALSE(plain.contains("log10"));
}

// A laboratory's table: the units row gives each column's unit, a code
// without its limit keeps the element, a stray word is read as missing;
// all of it reaches summary.csv, the JSON and the notes.
TEST(Command, UnitsCodesAndStrayWordsReachTheSummary) {
  ScratchFolder folder;
  std::string table = "sample,Hg,As\n,ppb,ppm\n";
  for (int i = 1; i <= 9; ++i)
    table += "S" + std::to_string(i) + "," + std::to_string(10 * i) + "," + std::to_string(i) + "\n";
  table += "S10,pending,BDL\n";
  folder.write("lab.csv", table);
  const ProgramRun run = geoscreen(folder, {"-i", "sample", "--plots", "none", "lab.csv"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("lab.csv:2: the units of the columns, not data\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("lab.csv: Hg: \"pending\" once, first on line 12: not numbers, read as missing\n"),
            std::string::npos) << run.err;
  EXPECT_NE(run.err.find("lab.csv: As: 1 field below an unknown detection limit: the limit taken is 1, the "
                         "column's least value\n"),
            std::string::npos) << run.err;
  const auto hg = summary_row(folder.read("lab-screen/summary.csv"), "Hg");
  const auto as = summary_row(folder.read("lab-screen/summary.csv"), "As");
  EXPECT_EQ(hg.at("unit"), "ppb");
  EXPECT_EQ(hg.at("not_read"), "1");
  EXPECT_EQ(hg.at("missing"), "1");
  EXPECT_EQ(hg.at("n"), "9");
  EXPECT_EQ(as.at("unit"), "ppm");
  EXPECT_EQ(as.at("below_detection"), "1");
  EXPECT_EQ(as.at("n"), "10");
  const ProgramRun json = geoscreen(folder, {"-i", "sample", "--plots", "none", "-q", "--format", "json", "lab.csv"});
  EXPECT_EQ(json.err, "");
  const auto columns = nlohmann::json::parse(json.out)["columns"];
  ASSERT_EQ(columns.size(), 3u);  // the id column too
  EXPECT_EQ(columns[1]["unit"], "ppb");
  EXPECT_EQ(columns[1]["not_read"], 1);
  EXPECT_EQ(columns[2]["column"], "As");
  EXPECT_EQ(columns[2]["below_detection"], 1);
}

// Run again into the same folder with fewer columns and no pages, the
// folder holds that run's files only: Zn's files, the pages and the report
// of the first run go, and so does a file put in the folder since, which
// is geoscreen's whole.
TEST(Command, ARerunWithFewerColumnsLeavesNoFilesOfTheEarlierRun) {
  ScratchFolder folder;
  folder.write("soil.csv", soil);
  const ProgramRun first =
      geoscreen(folder, {"-i", "sample", "-c", "Cu", "-c", "Zn", "--plots", "svg", "--html", "-o", "out", "soil.csv"});
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_TRUE(fs::exists(folder.path() / "out" / "Zn-1.svg"));
  folder.write("out/notes.txt", "sampled in May\n");
  const ProgramRun run = geoscreen(folder, {"-i", "sample", "-c", "Cu", "--plots", "none", "-o", "out", "soil.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(files_in(folder.path() / "out"),
            (std::set<std::string>{"summary.csv", "anomalies.csv", "Cu.edf.csv", "Cu.jumps.csv", "Cu.sorted.csv",
                                   "thresholds.csv", ".geoscreen"}));
}

// The table "-" is standard input: the same files as the table read from
// its file, in stdin-screen; an error names the table "-".
TEST(Command, ATableOnStandardInput) {
  ScratchFolder folder;
  folder.write("soil.csv", soil);
  ASSERT_EQ(geoscreen(folder, {"-i", "sample", "-q", "soil.csv"}).status, 1);
  const ProgramRun piped =
      test_support::run_program({GEOSCREEN_BIN, "-i", "sample", "-q", "-"}, soil, folder.path());
  EXPECT_EQ(piped.status, 1) << piped.err;
  for (const char* file : {"summary.csv", "anomalies.csv", "Cu.sorted.csv", "Zn.jumps.csv"})
    EXPECT_EQ(folder.read(std::string("stdin-screen/") + file), folder.read(std::string("soil-screen/") + file))
        << file;
  const ProgramRun bad = test_support::run_program({GEOSCREEN_BIN, "-c", "Cu", "-o", "bad", "-"},
                                                   "Cu\n1\nlots\n", folder.path());
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "-:3:Cu: \"lots\" is not a number\n");
}

// A field of an analysed column that is not a number, and a row longer
// than the header: the error names the table as given, the line of the
// file and the column; nothing is written and an existing folder keeps
// its files.
TEST(Command, AnInputErrorIsLocatedAndLeavesTheOutputFolderAsItWas) {
  struct Case { std::string table; std::string from, to; std::vector<std::string> arguments; std::string error; };
  for (const Case& c : {
           Case{"data/bad.csv", "MEU-009,6,", "MEU-009,6 ppm,", {"-c", "Cu"},
                "data/bad.csv:11:Cu: \"6 ppm\" is not a number\n"},
           Case{"bad.csv", "MEU-004,8,6,5", "MEU-004,8,6,5,9", {}, "bad.csv:6:"},
       }) {
    ScratchFolder folder;
    fs::create_directories(folder.path() / "data");
    std::string text = soil;
    text.replace(text.find(c.from), c.from.size(), c.to);
    folder.write(c.table, text);
    fs::create_directories(folder.path() / "old");
    folder.write("old/summary.csv", "earlier run\n");

    for (const bool given : {false, true}) {
      std::vector<std::string> arguments = c.arguments;
      if (given) arguments.insert(arguments.end(), {"-o", "old"});
      arguments.push_back(c.table);
      const ProgramRun run = geoscreen(folder, arguments);
      EXPECT_EQ(run.status, 2) << c.table;
      EXPECT_EQ(run.out, "");
      if (c.error.back() == '\n') {
        EXPECT_EQ(run.err, c.error);
      } else {
        EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
      }
      EXPECT_FALSE(fs::exists(folder.path() / "bad-screen"));
      EXPECT_EQ(files_in(folder.path() / "old"), std::set<std::string>{"summary.csv"});
      EXPECT_EQ(folder.read("old/summary.csv"), "earlier run\n");
    }
  }
}

TEST(Command, WithoutAnIdColumnEachSampleIsNamedByItsLineInTheFile) {
  ScratchFolder folder;
  // "label" names no id: the samples are named by their lines.
  std::string unnamed_ids = soil;
  unnamed_ids.replace(unnamed_ids.find("sample,"), 6, "label");
  folder.write("soil.csv", unnamed_ids);
  const ProgramRun run = geoscreen(folder, {"-c", "Cu", "soil.csv"});
  EXPECT_EQ(run.status, 0) << run.err;
  // MEU-k is on line k + 2: the comment line counts.
  EXPECT_EQ(lines_of(folder.read("soil-screen/Cu.sorted.csv"))[1], "8,1,");
  EXPECT_EQ(folder.read("soil-screen/anomalies.csv"),
            "column,id,value,exceeds,rank\n"
            "Cu,4,100,tukey-log;tukey;median-2mad-log;median-2mad;mean-2sd;p98,1\n");
  // By default the text column is left out with a note naming its first
  // word, and its row in the summary says so.
  const ProgramRun all = geoscreen(folder, {"-o", "all", "soil.csv"});
  EXPECT_NE(all.err.find("soil.csv:3:label: \"MEU-001\" is not a number"), std::string::npos) << all.err;
  EXPECT_NE(folder.read("all/summary.csv").find("\nlabel,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\"text: \"\"MEU-001\"\" on line 3\""),
            std::string::npos);
}

// Nothing to screen is the table's fault (text only, or read with the
// wrong delimiter): status 2, the folder untouched, and the message shows
// how the table begins.
TEST(Command, ATableWithoutNumbersIsAnInputErrorThatShowsItsFirstLines) {
  ScratchFolder folder;
  folder.write("names.csv", "sample,site\nMEU-001,north\nMEU-002,south\n");
  folder.write("semi.csv", "id;Cu;Zn\nA;1,5;2\nB;2,5;3\n");
  struct Case { std::vector<std::string> arguments; std::string message; };
  for (const Case& c : {Case{{"names.csv"}, "geoscreen: names.csv: no column of numbers to screen (a table of text, or "
                                            "another delimiter?); it begins:\n  sample,site\n  MEU-001,north\n"},
                        {{"--delimiter", "comma", "semi.csv"}, "  id;Cu;Zn\n  A;1,5;2\n"}}) {
    const ProgramRun run = geoscreen(folder, c.arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(folder.path() / "names-screen"));
    EXPECT_FALSE(fs::exists(folder.path() / "semi-screen"));
  }
}

// A table of 200,000 rows and 5 columns, enough for a progress line.
std::string large_table(int rows = 200000) {
  std::string text = "id,a,b,c,d\n";
  for (int i = 0; i < rows; ++i)
    text += std::to_string(i) + ',' + std::to_string(i % 97) + ',' + std::to_string(i % 89) + ',' +
            std::to_string(i % 83) + ',' + std::to_string(i % 79) + '\n';
  return text;
}

TEST(Command, ProgressOnlyForALargeTableAndOnlyToATerminal) {
  ScratchFolder folder;
  folder.write("large.csv", large_table());
  folder.write("soil.csv", soil);
  const std::string progress = "\rgeoscreen: analysing a (1 of 4)";
  const auto terminal = test_support::run_on_terminal({GEOSCREEN_BIN, "-i", "id", "large.csv"}, "", folder.path());
  EXPECT_EQ(terminal.status, 0);
  EXPECT_NE(terminal.screen.find(progress), std::string::npos) << terminal.screen;

  // A table of some millions of bytes is read in stretches, and says so.
  folder.write("larger.csv", large_table(500000));
  const auto reading = test_support::run_on_terminal({GEOSCREEN_BIN, "-i", "id", "-o", "r", "larger.csv"}, "",
                                                     folder.path());
  EXPECT_EQ(reading.status, 0);
  EXPECT_NE(reading.screen.find("\rgeoscreen: reading larger.csv ("), std::string::npos) << reading.screen;

  const auto quiet = test_support::run_on_terminal({GEOSCREEN_BIN, "-q", "-i", "id", "-o", "q", "large.csv"}, "",
                                                   folder.path());
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.screen.find("geoscreen:"), std::string::npos) << quiet.screen;

  const auto small = test_support::run_on_terminal({GEOSCREEN_BIN, "-i", "sample", "soil.csv"}, "", folder.path());
  EXPECT_EQ(small.screen.find("analysing"), std::string::npos) << small.screen;

  const ProgramRun piped = geoscreen(folder, {"-i", "id", "-o", "piped", "large.csv"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
}

// The shipped CSV survey is the free-format example survey with a header:
// the same columns give the same summary and the same anomalies.
TEST(Command, TheCsvExampleSurveyIsTheFreeFormatOne) {
  ScratchFolder folder;
  const std::string examples = std::string(GEO_SOURCE_DIR) + "/examples/";
  const ProgramRun dat = geoscreen(folder, {"-i", "1", "-c", "4", "-c", "5", "-c", "6", "-o", "dat",
                                            examples + "SURVEY.DAT"});
  const ProgramRun csv = geoscreen(folder, {"-i", "id", "-c", "Cu", "-c", "Zn", "-c", "Pb", "-o", "csv",
                                            examples + "survey.csv"});
  ASSERT_EQ(dat.status, 0) << dat.err;
  ASSERT_EQ(csv.status, 0) << csv.err;
  const auto renamed = [](std::string text) {
    for (const auto& [number, name] : {std::pair{"\n4,", "\nCu,"}, {"\n5,", "\nZn,"}, {"\n6,", "\nPb,"}}) {
      for (std::size_t at = text.find(number); at != std::string::npos; at = text.find(number, at + 1))
        text.replace(at, 3, name);
    }
    return text;
  };
  EXPECT_EQ(renamed(folder.read("dat/summary.csv")), folder.read("csv/summary.csv"));
  EXPECT_EQ(renamed(folder.read("dat/anomalies.csv")), folder.read("csv/anomalies.csv"));
  EXPECT_EQ(folder.read("dat/4.sorted.csv"), folder.read("csv/Cu.sorted.csv"));
  EXPECT_EQ(lines_of(folder.read("csv/summary.csv")).size(), 4u);
}

}  // namespace

namespace {

// What each column of a table is taken for: a table of cases, each a small
// table and the status summary.csv gives every column ("ok" for one
// screened). Tables of 40 rows, so that a column of few whole numbers can
// be a category code.
std::string forty_rows(const std::string& header, const std::function<std::string(int)>& row) {
  std::string text = header + "\n";
  for (int i = 1; i <= 40; ++i) text += row(i) + "\n";
  return text;
}

TEST(ColumnRolesRun, EveryColumnIsScreenedOrSaysWhyNot) {
  const auto value = [](int i) { return std::to_string(i * 37 % 101) + "." + std::to_string(i % 10); };
  struct Case {
    const char* name;
    std::string table;
    std::vector<std::string> options;
    std::vector<std::pair<std::string, std::string>> statuses;  // column, status
  };
  const Case cases[] = {
      {"R's write.csv row names (gaps after removed rows)",
       forty_rows("\"\",\"Cu\"", [&](int i) { return "\"" + std::to_string(i * 2) + "\"," + value(i); }),
       {},
       {{"1", "id"}, {"Cu", "ok"}}},
      {"an ID column of text", forty_rows("ID,Cu", [&](int i) { return "A-" + std::to_string(i) + "," + value(i); }),
       {},
       {{"ID", "id"}, {"Cu", "ok"}}},
      {"Sample ID with a blank",
       forty_rows("Sample ID,Cu", [&](int i) { return "S" + std::to_string(i) + "," + value(i); }),
       {},
       {{"Sample ID", "id"}, {"Cu", "ok"}}},
      {"coordinates by name",
       forty_rows("site,Easting,NORTHING,Cu",
                  [&](int i) { return "S" + std::to_string(i) + "," + std::to_string(431000 + 50 * i) + "," +
                                      std::to_string(6212000 + 7 * i) + "," + value(i); }),
       {},
       {{"site", "id"}, {"Easting", "coordinate"}, {"NORTHING", "coordinate"}, {"Cu", "ok"}}},
      {"lon and lat",
       forty_rows("station,lon,lat,Cu",
                  [&](int i) { return "S" + std::to_string(i) + "," + std::to_string(5 + i * 0.01) + "," +
                                      std::to_string(50 + i * 0.01) + "," + value(i); }),
       {},
       {{"station", "id"}, {"lon", "coordinate"}, {"lat", "coordinate"}, {"Cu", "ok"}}},
      {"a code of 3 values, a column of 11",
       forty_rows("id,soil,grade,Cu",
                  [&](int i) { return std::to_string(i) + "," + std::to_string(i % 3 + 1) + "," +
                                      std::to_string(i % 11) + "," + value(i); }),
       {},
       {{"id", "id"}, {"soil", "category code"}, {"grade", "ok"}, {"Cu", "ok"}}},
      {"--all-columns screens codes and coordinates",
       forty_rows("id,x,y,soil,Cu",
                  [&](int i) { return std::to_string(i) + "," + std::to_string(1000 + i) + "," +
                                      std::to_string(2000 + 3 * i) + "," + std::to_string(i % 3) + "," + value(i); }),
       {"--all-columns"},
       {{"id", "id"}, {"x", "ok"}, {"y", "ok"}, {"soil", "ok"}, {"Cu", "ok"}}},
      {"-c names a coordinate",
       forty_rows("id,x,y,Cu",
                  [&](int i) { return std::to_string(i) + "," + std::to_string(1000 + i) + "," +
                                      std::to_string(2000 + 3 * i) + "," + value(i); }),
       {"-c", "x", "-c", "Cu"},
       {{"x", "ok"}, {"Cu", "ok"}}},
      {"a column of text", forty_rows("id,where,Cu", [&](int i) { return std::to_string(i) + ",bank," + value(i); }),
       {},
       {{"id", "id"}, {"where", "text: \"bank\" on line 2"}, {"Cu", "ok"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    folder.write("t.csv", c.table);
    std::vector<std::string> arguments = c.options;
    for (const char* a : {"--plots", "none", "--gis", "none", "t.csv"}) arguments.push_back(a);
    const ProgramRun run = geoscreen(folder, arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto document = nlohmann::json::parse(
        geoscreen(folder, [&] { auto json = arguments; json.insert(json.begin(), {"-q", "--format", "json"}); return json; }())
            .out);
    std::vector<std::pair<std::string, std::string>> statuses;
    for (const auto& column : document["columns"]) statuses.emplace_back(column["column"], column["status"]);
    EXPECT_EQ(statuses, c.statuses);
  }
}

}  // namespace
