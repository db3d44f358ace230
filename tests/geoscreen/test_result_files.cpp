// The writers of geoscreen's files and standard output, on hand-built
// analysis records: number and field text, file names, the bytes of each
// file, the JSON document and the text table, and the output folder's
// all-or-nothing commit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "geoscreen/csv_writer.h"
#include "geoscreen/output_folder.h"
#include "geoscreen/result_files.h"
#include "geoscreen/standard_output.h"
#include "geoscreen/summary.h"
#include "tests/support/run_program.h"

namespace {

using namespace geoscreen;
namespace fs = std::filesystem;

template <typename Write>
std::string written(Write write) {
  std::string bytes;
  CsvWriter out([&bytes](std::string_view piece) { bytes.append(piece); });
  write(out);
  return bytes;
}

TEST(ShortestNumber, FloatsAndDoublesReadBackToTheSameValue) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case { float value; const char* text; };
  for (const Case& c : {Case{0.1f, "0.1"}, {25.0f, "25"}, {1.0f / 3, "0.33333334"}, {1e38f, "1e+38"},
                        {1.5e-5f, "1.5e-05"}, {-2.75f, "-2.75"}, {16777216.0f, "16777216"}, {inf, "inf"},
                        {-inf, "-inf"}, {std::nanf(""), ""}}) {
    std::string text;
    append_shortest(text, c.value);
    EXPECT_EQ(text, c.text) << c.value;
  }
  struct DoubleCase { double value; const char* text; };
  for (const DoubleCase& c : {DoubleCase{0.1, "0.1"}, {1.0 / 3, "0.3333333333333333"}, {0.1f, "0.10000000149011612"},
                              {1482.6, "1482.6"}, {std::nan(""), ""}}) {
    std::string text;
    append_shortest(text, c.value);
    EXPECT_EQ(text, c.text) << c.value;
  }
  // JSON numbers are doubles: a float's double shows the float's digits.
  EXPECT_EQ(shortest_as_double(0.1f), 0.1);
  EXPECT_EQ(shortest_as_double(1.0f / 3), 0.33333334);
}

TEST(CsvField, QuotedOnlyWhereAReaderNeedsIt) {
  struct Case { const char* text; const char* field; };
  for (const Case& c : {Case{"MEU-017", "MEU-017"}, {"", ""}, {"a,b", "\"a,b\""},
                        {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"two\nlines", "\"two\nlines\""},
                        {"cr\r", "\"cr\r\""}, {" padded", "\" padded\""}, {"semi;colon", "semi;colon"}}) {
    std::string field;
    append_csv_field(field, c.text);
    EXPECT_EQ(field, c.field) << c.text;
  }
}

TEST(CsvWriter, LargeOutputReachesTheSinkWholeAndInOrder) {
  std::string bytes, expected;
  int pieces = 0;
  CsvWriter out([&](std::string_view piece) { bytes.append(piece); ++pieces; });
  for (std::int64_t i = 0; i < 50000; ++i) {
    out.number(i).text("x");
    out.end_row();
    expected += std::to_string(i) + ",x\n";
  }
  out.finish();
  EXPECT_EQ(bytes, expected);
  EXPECT_GT(pieces, 1);
}

// The writer keeps the last float's text for runs of equal values; a run
// must not carry over to a value that only compares equal (-0 after +0)
// or to the next value after a missing one.
TEST(CsvWriter, RunsOfEqualFloatsAndTheirNeighbours) {
  const float nan = std::nanf("");
  EXPECT_EQ(written([&](CsvWriter& out) {
              for (float v : {0.5f, 0.5f, 0.0f, -0.0f, -0.0f, 0.0f, nan, nan, 0.5f, 0.1f}) out.number(v);
              out.number(0.1).number(0.1f);
              out.end_row();
              out.finish();
            }),
            "0.5,0.5,0,-0,-0,0,,,0.5,0.1,0.1,0.1\n");
}

std::vector<ColumnAnalysis> named(const std::vector<std::string>& names) {
  std::vector<ColumnAnalysis> columns;
  for (const std::string& name : names) {
    columns.emplace_back();
    columns.back().name = name;
  }
  return columns;
}

TEST(FileStems, SafeForFileNamesAndUniqueInAnyLetterCase) {
  const auto stems = file_stems(named({"Cu", "Cu ppm", "cu", "Zn/Pb (ratio)", ".hidden", "", "\xc2\xb5g", "CU",
                                       "Cu_2", "a..b-c", "Cu \xc2\xb5g/g", "T \xc2\xb0" "C"}));
  // "cu" and "CU" pass over cu_2, which is the column Cu_2's own; letters
  // and signs past ASCII stay as they are.
  const std::vector<std::string> expected = {"Cu",    "Cu_ppm", "cu_3", "Zn_Pb_ratio_", "_hidden",
                                             "column_6", "\xc2\xb5g",   "CU_4", "Cu_2",         "a..b-c",
                                             "Cu_\xc2\xb5g_g", "T_\xc2\xb0" "C"};
  EXPECT_EQ(stems, expected);
  // Made unique by the reader, the names a, a, A, " a " come as a, a_2, A,
  // a_3: A's files are not a_3's.
  EXPECT_EQ(file_stems(named({"a", "a_2", "A", "a_3"})), (std::vector<std::string>{"a", "a_2", "A_4", "a_3"}));
}

// A name of 300 bytes gives a stem of 100, and two names alike in their
// first 100 bytes still get two stems, the number inside the 100 bytes.
TEST(FileStems, ALongNameIsCutAndStaysUnique) {
  const std::string long_name(300, 'x');
  const auto stems = file_stems(named({long_name, long_name + "y", "short"}));
  EXPECT_EQ(stems[0], std::string(100, 'x'));
  EXPECT_EQ(stems[1], std::string(98, 'x') + "_2");
  EXPECT_EQ(stems[2], "short");
  // A cut never splits a character: 99 bytes of x and a two-byte mu keep
  // the 99 x alone, and so does the numbered second.
  const std::string mu = std::string(99, 'x') + "\xc2\xb5" + "g";
  const auto cut = file_stems(named({mu, mu}));
  EXPECT_EQ(cut[0], std::string(99, 'x'));
  EXPECT_EQ(cut[1], std::string(98, 'x') + "_2");
}

// The numbers of one stem were found by trying 2, 3, ... for each column,
// N^2/2 tries for N columns of one name: 100,000 would take hours.
TEST(FileStems, ManyColumnsOfOneNameAreNamedQuickly) {
  const std::vector<ColumnAnalysis> columns = named(std::vector<std::string>(100000, "Cu"));
  const auto start = std::chrono::steady_clock::now();
  const auto stems = file_stems(columns);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 5.0);  // under a second in an optimised build
  EXPECT_EQ(stems[1], "Cu_2");
  EXPECT_EQ(stems.back(), "Cu_100000");
  EXPECT_EQ(std::set<std::string>(stems.begin(), stems.end()).size(), stems.size());
}

// Values 1, 2, 2, 5 of a four-row table (rows 2, 0, 3, 1), with the
// engine's results set by hand: EDF 1/4, 3/4, 1; gaps 1/2 and 1/4.
ColumnAnalysis small_column() {
  ColumnAnalysis a;
  a.name = "Cu";
  a.analysed = true;
  a.counts = {.n = 4, .missing = 1, .below_detection = 0, .above_limit = 0, .left_out = 0};
  a.sorted_values = {1, 2, 2, 5};
  a.sorted_rows = {2, 0, 3, 1};
  a.distinct = {1, 2, 5};
  a.distinct_counts = {1, 2, 1};
  a.edf = {0.25f, 0.75f, 1};
  a.gap = {0.5f, 0.25f};
  a.midpoint = {1.5f, 3.5f};
  a.significance = {0.9375f, 0};
  a.expected_counts = {1.5, 1, 1.5};
  a.spike_p = {1, 0.25, 0.75};
  return a;
}

Table small_table(bool with_ids) {
  Table table;
  table.path = "small.csv";
  table.names = {"id", "Cu"};
  table.lines = {2, 3, 5, 6};
  if (with_ids) table.ids = {"A-1", "A,2", "A-3", "A-4"};
  return table;
}

TEST(ColumnFiles, EdfJumpsAndSortedBytes) {
  const ColumnAnalysis a = small_column();
  EXPECT_EQ(written([&](CsvWriter& out) { write_edf_csv(out, a); }),
            "value,count,edf\n1,1,0.25\n2,2,0.75\n5,1,1\n");
  EXPECT_EQ(written([&](CsvWriter& out) { write_jumps_csv(out, a); }),
            "lower,upper,midpoint,gap,significance,count,expected_count,spike_p\n"
            "1,2,1.5,0.5,0.9375,2,1,0.25\n2,5,3.5,0.25,0,1,1.5,0.75\n");
  // The id is the id column's field, or the row's line in the file.
  EXPECT_EQ(written([&](CsvWriter& out) { write_sorted_csv(out, IdFields(small_table(true)), a); }),
            "id,value,limit\nA-3,1,\nA-1,2,\nA-4,2,\n\"A,2\",5,\n");
  EXPECT_EQ(written([&](CsvWriter& out) { write_sorted_csv(out, IdFields(small_table(false)), a); }),
            "id,value,limit\n5,1,\n2,2,\n6,2,\n3,5,\n");
}

std::uint8_t exceeding(std::initializer_list<Threshold> thresholds) {
  unsigned bits = 0;
  for (const Threshold t : thresholds) bits |= 1u << static_cast<int>(t);
  return static_cast<std::uint8_t>(bits);
}

TEST(AnomaliesFile, OneRowPerSampleAboveAThresholdWithTheThresholdsItExceeds) {
  std::vector<ColumnAnalysis> columns = {small_column(), small_column()};
  columns[0].anomalies = {
      {.row = 1, .value = 5, .exceeds = exceeding({Threshold::tukey, Threshold::median_2mad, Threshold::p98}), .rank = 1}};
  columns[1].name = "Zn";
  columns[1].anomalies = {
      {.row = 1, .value = 5, .exceeds = exceeding({Threshold::tukey_log, Threshold::mean_2sd}), .rank = 1},
      {.row = 0, .value = 2, .exceeds = exceeding({Threshold::p98, Threshold::mixture}), .rank = 2}};
  EXPECT_EQ(written([&](CsvWriter& out) { write_anomalies_csv(out, IdFields(small_table(true)), columns); }),
            "column,id,value,exceeds,rank\n"
            "Cu,\"A,2\",5,tukey;median-2mad;p98,1\n"
            "Zn,\"A,2\",5,tukey-log;mean-2sd,1\n"
            "Zn,A-1,2,p98;mixture,2\n");
}

// A list long enough to be made text in many stretches on several threads
// comes out whole and in order: every column's rows by rank, the columns
// in table order.
TEST(AnomaliesFile, ALongListIsTheSameOnManyThreads) {
  std::vector<ColumnAnalysis> columns = {small_column(), small_column(), small_column()};
  const std::size_t counts[] = {40'000, 3, 70'001};
  std::string expected = "column,id,value,exceeds,rank\n";
  for (std::size_t c = 0; c < columns.size(); ++c) {
    columns[c].name = "E" + std::to_string(c + 1);
    for (std::size_t i = 0; i < counts[c]; ++i) {
      const auto rank = static_cast<std::int32_t>(i + 1);
      columns[c].anomalies.push_back({.row = static_cast<std::int32_t>(i % 4),
                                      .value = static_cast<double>(counts[c] - i),
                                      .exceeds = exceeding({Threshold::tukey}),
                                      .rank = rank});
      const char* ids[] = {"A-1", "\"A,2\"", "A-3", "A-4"};
      expected += columns[c].name + "," + ids[i % 4] + "," + std::to_string(counts[c] - i) + ",tukey," +
                  std::to_string(rank) + "\n";
    }
  }
  for (const unsigned threads : {1u, 4u})
    EXPECT_TRUE(written([&](CsvWriter& out) {
                  write_anomalies_csv(out, IdFields(small_table(true)), columns, threads);
                }) == expected)
        << threads << " threads";
}

// Three columns: one with valid mixture estimates and a flagged repeat,
// one whose estimates are not valid and with no log fence, one not analysed.
std::vector<ColumnAnalysis> summary_columns() {
  ColumnAnalysis valid = small_column();
  valid.summary = {2.5, 1.5, 0.75, -1.25, 0.1};
  valid.mixture = {0.25, 3, 0.5, 1.75};
  valid.median = 2, valid.mad = 1.4826, valid.q1 = 1.75, valid.q3 = 2.75, valid.p95 = 4.55, valid.p98 = 4.82;
  valid.tukey_upper = 4.25, valid.tukey_upper_log = 6.5, valid.median_2mad = 4.9652, valid.mean_2sd = 5.5;
  valid.median_2mad_log = 3.5;
  valid.threshold_method = Threshold::tukey;
  valid.flagged_repeats = {{.distinct_index = 1, .value = 2, .count = 2, .significance = 0.9375}};
  valid.anomalies = {{.row = 1, .value = 5, .exceeds = exceeding({Threshold::tukey})}};

  ColumnAnalysis invalid = valid;
  invalid.name = "Zn";
  invalid.mixture_flag = 2;
  invalid.tukey_upper_log = std::nan("");
  invalid.flagged_repeats.clear();
  invalid.anomalies.clear();

  ColumnAnalysis not_analysed;
  not_analysed.name = "Pb";
  not_analysed.unit = "mg/kg";
  not_analysed.counts = {.n = 1, .missing = 3, .below_detection = 1, .above_limit = 0, .left_out = 0, .not_read = 2};
  not_analysed.status = "fewer than 2 values";
  return {valid, invalid, not_analysed};
}

TEST(SummaryFile, ExactlyTheColumnsAskedForAndEmptyFieldsWhereThereIsNoValue) {
  EXPECT_EQ(summary_csv(summary_columns()),
            "column,n,missing,below_detection,above_limit,left_out,mean,sd,skewness,kurtosis,contamination,"
            "mixture_valid,anomalous_proportion,anomalous_average,measurement_error,background,median,mad,q1,q3,"
            "p95,p98,tukey_upper,tukey_upper_log,median_2mad,mean_2sd,flagged_repeats,top_repeat_value,"
            "top_repeat_count,top_repeat_significance,status,median_2mad_log,threshold_method,threshold,anomalies,"
            "censoring,unit,not_read\n"
            "Cu,4,1,0,0,0,2.5,1.5,0.75,-1.25,0.1,true,0.25,3,0.5,1.75,2,1.4826,1.75,2.75,4.55,4.82,4.25,6.5,"
            "4.9652,5.5,1,2,2,0.9375,ok,3.5,tukey,4.25,1,none,,0\n"
            "Zn,4,1,0,0,0,2.5,1.5,0.75,-1.25,0.1,false,,,,,2,1.4826,1.75,2.75,4.55,4.82,4.25,,4.9652,5.5,0,,,,ok,"
            "3.5,tukey,4.25,0,none,,0\n"
            "Pb,1,3,1,0,0,,,,,,,,,,,,,,,,,,,,,,,,,fewer than 2 values,,,,,,mg/kg,2\n");
}

TEST(SummaryJson, EverySummaryFieldUnderItsNameNullWhereEmptyAndTheAnomalyCount) {
  Table table = small_table(true);
  const auto document = nlohmann::json::parse(summary_json(table, summary_columns()));
  EXPECT_EQ(document["table"], "small.csv");
  EXPECT_EQ(document["rows"], 4);
  ASSERT_EQ(document["columns"].size(), 3u);
  const auto& cu = document["columns"][0];
  std::vector<std::string> keys;
  for (const auto& [key, value] : cu.items()) keys.push_back(key);
  std::vector<std::string> expected(summary_fields.begin(), summary_fields.end());
  std::sort(keys.begin(), keys.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(cu["mixture_valid"], true);
  EXPECT_EQ(cu["contamination"].get<double>(), 0.1);  // the float's digits, not 0.10000000149...
  EXPECT_EQ(cu["mad"].get<double>(), 1.4826);
  EXPECT_EQ(cu["top_repeat_count"], 2);
  EXPECT_EQ(cu["anomalies"], 1);
  const auto& zn = document["columns"][1];
  EXPECT_TRUE(zn["background"].is_null());
  EXPECT_TRUE(zn["tukey_upper_log"].is_null());
  EXPECT_TRUE(zn["top_repeat_value"].is_null());
  EXPECT_EQ(zn["anomalies"], 0);
  const auto& pb = document["columns"][2];
  EXPECT_EQ(pb["missing"], 3);
  EXPECT_TRUE(pb["mean"].is_null());
  EXPECT_TRUE(pb["mixture_valid"].is_null());
  EXPECT_TRUE(pb["anomalies"].is_null());
  EXPECT_EQ(pb["status"], "fewer than 2 values");
}

TEST(SummaryText, AlignedColumnsThatFitATerminal) {
  std::istringstream text(summary_text(summary_columns()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 6), "column");
  EXPECT_NE(lines[0].find("anomalies"), std::string::npos);
  // Each number column ends where its heading ends.
  const std::size_t median_end = lines[0].find("median") + 6;
  EXPECT_EQ(lines[1].substr(median_end - 1, 1), "2");
  EXPECT_EQ(lines[1].find("4.965") + 5, lines[0].find("med+2mad") + 8);
  EXPECT_EQ(lines[2].find("4.965"), lines[1].find("4.965"));
  // A column not analysed says why where its statistics would be.
  EXPECT_EQ(lines[3].find("not analysed: fewer than 2 values"), lines[0].find("missing") + 9);
  for (const auto& line : lines) EXPECT_LE(line.size(), 100u) << line;
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

const std::string marker(OutputFolder::marker_name);
const FolderRules rules{.marker_text = "made here\n", .inputs = {}, .force = false, .wait_seconds = 0};

void write_text(const OutputFolder& out, const std::string& name, const std::string& text) {
  out.write(name, [&text](const OutputFolder::Sink& sink) { sink(text); });
}

void run(const fs::path& folder, std::initializer_list<const char*> names, const FolderRules& with = rules) {
  OutputFolder out(folder, with);
  for (const char* name : names) write_text(out, name, std::string(name) + "\n");
  out.commit();
}

TEST(OutputFolder, FilesAppearOnlyWhenCommittedAndBesideTheTargetOnlyTheLockStays) {
  test_support::ScratchFolder scratch;
  const fs::path folder = scratch.path() / "out" / "deeper";
  run(folder, {"a.csv"});
  EXPECT_EQ(names_in(folder), (std::set<std::string>{"a.csv", marker}));
  EXPECT_EQ(scratch.read("out/deeper/" + marker), "made here\n");
  {
    // A run that fails before its commit changes nothing and leaves nothing.
    OutputFolder out(folder, rules);
    write_text(out, "a.csv", "second\n");
    write_text(out, "b.csv", "new\n");
    EXPECT_EQ(out.staging().parent_path(), folder.parent_path());
    EXPECT_TRUE(fs::exists(out.staging() / "b.csv"));
  }
  {
    OutputFolder out(folder, rules);
    EXPECT_THROW(out.write("c.csv", [](const OutputFolder::Sink& sink) {
      sink("half");
      throw OutputError("stopped");
    }), OutputError);
  }
  EXPECT_EQ(names_in(folder), (std::set<std::string>{"a.csv", marker}));
  EXPECT_EQ(scratch.read("out/deeper/a.csv"), "a.csv\n");
  EXPECT_EQ(names_in(scratch.path() / "out"), (std::set<std::string>{"deeper", ".deeper.geoscreen.lock"}));
  run(folder, {"a.csv", "b.csv"});
  EXPECT_EQ(names_in(folder), (std::set<std::string>{"a.csv", "b.csv", marker}));
  EXPECT_EQ(names_in(scratch.path() / "out"), (std::set<std::string>{"deeper", ".deeper.geoscreen.lock"}));
}

// The folder is replaced whole: a file put in it since goes with the last
// run's, and a link in it goes without touching what it points to.
TEST(OutputFolder, ARerunReplacesTheFolderWhole) {
  test_support::ScratchFolder scratch;
  const fs::path folder = scratch.path() / "out";
  run(folder, {"summary.csv", "Cu.edf.csv", "Zn.edf.csv"});
  scratch.write("out/notes.txt", "mine\n");
  scratch.write("outside.txt", "mine\n");
  fs::create_symlink(scratch.path() / "outside.txt", folder / "link.csv");
  fs::create_directory_symlink(scratch.path(), folder / "up");
  run(folder, {"summary.csv", "Cu.edf.csv"});
  EXPECT_EQ(names_in(folder), (std::set<std::string>{"summary.csv", "Cu.edf.csv", marker}));
  EXPECT_EQ(scratch.read("outside.txt"), "mine\n");
}

// A file that cannot be made (here the staging folder went away; a
// read-only one does the same for anyone but root) is named by its place
// in the target, not the hidden folder's.
TEST(OutputFolder, AFileThatCannotBeMadeIsNamedByItsName) {
  test_support::ScratchFolder scratch;
  const fs::path folder = scratch.path() / "out";
  OutputFolder out(folder, rules);
  fs::remove_all(out.staging());
  try {
    write_text(out, "summary.csv", "x\n");
    ADD_FAILURE() << "no error";
  } catch (const OutputError& e) {
    EXPECT_EQ(std::string(e.what()), (folder / "summary.csv").string() + ": cannot create: No such file or directory");
  }
}

// Writers that name their files themselves make them in the staging
// folder; nothing there can be written through: a name taken is an error.
TEST(OutputFolder, FilesOfTheStagingFolderAreMadeNew) {
  test_support::ScratchFolder scratch;
  scratch.write("outside.txt", "mine\n");
  OutputFolder out(scratch.path() / "out", rules);
  fs::create_symlink(scratch.path() / "outside.txt", out.staging() / "planted.csv");
  EXPECT_THROW(write_text(out, "planted.csv", "x\n"), OutputError);
  EXPECT_THROW(write_text(out, std::string(OutputFolder::marker_name), "x\n"), OutputError);
  EXPECT_EQ(scratch.read("outside.txt"), "mine\n");
}

// What cannot be the target, and what may. Each case starts from a
// scratch folder holding the table t/survey.csv, a folder of the user's
// own files "mine", an empty folder, a folder version 1.0 made, and a link
// to "mine".
TEST(OutputFolder, WhatMayBeTheTarget) {
  struct Case { std::string target; bool force; std::string error; };  // error: "" when allowed
  const std::string unmarked = ": not a folder geoscreen made (it holds no .geoscreen file) and not empty, so it "
                               "is left as it is; --force replaces it and everything in it";
  for (const Case& c : {Case{"new", false, ""},
                        {"new/deeper", false, ""},
                        {"empty", false, ""},
                        {"old", false, ""},
                        {"mine", false, unmarked},
                        {"mine", true, ""},
                        {"link", false, ": the output folder is a symbolic link; name the folder itself"},
                        {"link", true, ": the output folder is a symbolic link; name the folder itself"},
                        {"file", false, ": cannot make the output folder: a file of that name is in the way"},
                        {"t", true, ": cannot be the output folder: it holds the table T"},
                        {"", true, ": cannot be the output folder: it holds the table T"},
                        {"linked", true, ": cannot be the output folder: it holds the table L"}}) {
    test_support::ScratchFolder scratch;
    const fs::path& root = scratch.path();
    for (const char* folder : {"t", "mine", "old"}) fs::create_directory(root / folder);
    scratch.write("t/survey.csv", "a\n1\n");
    scratch.write("mine/summary.csv", "my own\n");
    fs::create_directory(root / "empty");
    scratch.write("old/.geoscreen-files", "summary.csv\n");
    fs::create_directory_symlink(root / "mine", root / "link");
    scratch.write("file", "x");
    // A link to the table from a folder elsewhere: the folder the table is
    // really in is refused too.
    fs::create_directory(root / "linked");
    fs::create_symlink(root / "t" / "survey.csv", root / "elsewhere.csv");
    const bool via_link = c.target == "linked";
    const fs::path table = via_link ? root / "elsewhere.csv" : root / "t" / "survey.csv";
    const fs::path target = c.target.empty() ? root : (via_link ? root / "t" : root / c.target);
    FolderRules with = rules;
    with.force = c.force;
    with.inputs = {table};
    std::string error;
    try {
      run(target, {"summary.csv"}, with);
    } catch (const OutputError& e) {
      error = e.what();
    }
    std::string expected = c.error;
    if (!expected.empty()) {
      if (expected.ends_with(" T")) expected.replace(expected.size() - 1, 1, table.string());
      if (expected.ends_with(" L")) expected.replace(expected.size() - 1, 1, table.string());
      expected = target.string() + expected;
    }
    EXPECT_EQ(error, expected) << c.target << (c.force ? " --force" : "");
    if (expected.empty()) {
      EXPECT_EQ(names_in(target), (std::set<std::string>{"summary.csv", marker})) << c.target;
    }
    EXPECT_EQ(scratch.read("t/survey.csv"), "a\n1\n") << c.target;
    if (c.target != "mine" || !c.force) {
      EXPECT_EQ(scratch.read("mine/summary.csv"), "my own\n") << c.target;
    }
  }
}

// The staging folder of a run that was killed is removed by the next run
// into the target; a link or a file of such a name is left alone.
TEST(OutputFolder, TheNextRunRemovesWhatAKilledRunLeft) {
  test_support::ScratchFolder scratch;
  for (const char* folder : {"outside", ".out.geoscreen-AbC123"}) fs::create_directory(scratch.path() / folder);
  scratch.write("outside/keep.txt", "mine\n");
  scratch.write(".out.geoscreen-AbC123/summary.csv", "killed\n");
  scratch.write(".out.geoscreen-Zz9999", "a file\n");
  fs::create_directory_symlink(scratch.path() / "outside", scratch.path() / ".out.geoscreen-LinkXX");
  run(scratch.path() / "out", {"summary.csv"});
  EXPECT_EQ(names_in(scratch.path()), (std::set<std::string>{"out", "outside", ".out.geoscreen.lock",
                                                             ".out.geoscreen-Zz9999", ".out.geoscreen-LinkXX"}));
  EXPECT_EQ(scratch.read("outside/keep.txt"), "mine\n");
}

// One run at a time: a second one, here in the same process, is told
// which process holds the folder.
TEST(OutputFolder, ASecondRunIntoTheTargetIsRefusedWhileTheFirstLasts) {
  test_support::ScratchFolder scratch;
  const fs::path folder = scratch.path() / "out";
  OutputFolder first(folder, rules);
  try {
    OutputFolder second(folder, rules);
    ADD_FAILURE() << "no error";
  } catch (const OutputError& e) {
    EXPECT_EQ(std::string(e.what()), folder.string() + ": another geoscreen run (process " +
                                         std::to_string(getpid()) + ") is writing it; --wait SECONDS waits for it");
  }
  FolderRules waiting = rules;
  waiting.wait_seconds = 0.2;
  const auto start = std::chrono::steady_clock::now();
  try {
    OutputFolder second(folder, waiting);
    ADD_FAILURE() << "no error";
  } catch (const OutputError& e) {
    EXPECT_EQ(std::string(e.what()), folder.string() + ": another geoscreen run (process " +
                                         std::to_string(getpid()) + ") is writing it; waited 0.2 s");
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

}  // namespace
