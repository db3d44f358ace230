// End-to-end runs of the conversion program: a scripted dialogue on standard
// input, the console transcript and the new table compared byte for byte.
//
// Expected bytes are put together from field strings worked out by hand
// from the free-format rules: a record is a blank and then its fields, one
// blank between two numbers; an integer takes 11 positions, a real 16
// (F16.8 from 0.1 up to 1,000,000, otherwise d.dddddddd E+ee, zero as
// 0.00000000E-01).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

using test_support::ProgramRun;
using test_support::ScratchFolder;

const std::string crlf = "\r\n";
const std::string title = "convert any positive data X to ALOG10[ ABS(X) ] form";
const std::string raw_question = " What is the COMPLETE name of raw data file?" + crlf;
const std::string new_question = " What is to be the COMPLETE name of the NEW data file?" + crlf;

// Real fields of the values used below, each 16 characters.
namespace real {
const std::string zero_log = "  0.00000000E-01";  // log10(1) = 0
const std::string one = "      1.00000000";
const std::string two = "      2.00000000";
const std::string three = "      3.00000000";
const std::string five = "      5.00000000";
const std::string log5 = "      0.69897002";  // log10(5) = 0.6989700043, float 0.6989700198
const std::string minus_log2 = "     -0.30103001";  // log10(0.5), float -0.301030010
const std::string half = "      0.50000000";
const std::string seven = "      7.00000000";
const std::string ten = "     10.00000000";
const std::string hundred = "    100.00000000";
const std::string thousand = "   1000.00000000";
const std::string id101 = "    101.00000000";
const std::string id102 = "    102.00000000";
const std::string id103 = "    103.00000000";
const std::string id104 = "    104.00000000";
const std::string big_id = "  1.23456700E+06";  // 1234567: above the fixed-point range
}  // namespace real

std::string right_justified(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string integer_field(long value) { return right_justified(std::to_string(value), 11); }

// One free-format record of number fields.
std::string free_record(const std::vector<std::string>& fields) {
  std::string record;
  for (const auto& f : fields) record += " " + f;
  return record + crlf;
}

std::string name_field(const std::string& name) { return name + std::string(14 - name.size(), ' '); }

std::string titles() {
  std::string text;
  for (int i = 0; i < 25; ++i) text += " " + title + crlf;
  return text;
}

// Builds the answers typed and the transcript expected, question by
// question; calling a question twice stands for it being asked again.
struct Dialogue {
  std::string in;
  std::string out = titles();
  std::string raw_name;  // as the column question shows it

  Dialogue& raw_file(const std::string& typed, const std::string& shown = "") {
    out += raw_question;
    in += typed + "\n";
    raw_name = shown;
    return *this;
  }
  Dialogue& columns(const std::string& typed) {
    out += "How many columns of NUMERICAL data are in " + name_field(raw_name) + "?" + crlf +
           "(Up to 50 permitted.)" + crlf;
    in += typed + "\n";
    return *this;
  }
  Dialogue& id_column(const std::string& shown_count, const std::string& typed) {
    out += "Which of the " + shown_count + " columns holds the NUMERICAL station ID?" + crlf +
           "Give  0  (zero) if ID is irrelevant." + crlf;
    in += typed + "\n";
    return *this;
  }
  Dialogue& data_column(const std::string& shown_count, const std::string& typed) {
    out += "Which of the " + shown_count + " columns holds the data to transform?" + crlf;
    in += typed + "\n";
    return *this;
  }
  Dialogue& new_file(const std::string& typed) {
    out += new_question;
    in += typed + "\n";
    return *this;
  }
  Dialogue& echo(const std::vector<std::string>& fields) {
    out += free_record(fields);
    return *this;
  }
  Dialogue& report(const std::string& count_field, const std::string& new_name) {
    out += " " + count_field + " lines written to " + name_field(new_name) + crlf + crlf;
    return *this;
  }
};

// Runs the program in the folder with an empty error-message file, so that
// a fatal report is its first line alone.
ProgramRun run_dorvane(const std::string& answers, const ScratchFolder& folder) {
  const auto messages = folder.write("NOMSG.TXT", "");
  return test_support::run_program(DORVANE_BIN, answers, folder.path(),
                                   {{"GEOSCREEN_MESSAGES", messages.string()}});
}

ProgramRun run_dorvane(const Dialogue& d, const ScratchFolder& folder) {
  return run_dorvane(d.in, folder);
}

// Runs the dialogue and checks the whole transcript, the normal end and
// the rows of the new table (in the file table_name).
void expect_conversion(const Dialogue& d, const ScratchFolder& folder,
                       const std::vector<std::vector<std::string>>& rows,
                       const std::string& table_name = "NEW.DAT") {
  const ProgramRun run = run_dorvane(d, folder);
  EXPECT_EQ(run.out, d.out);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  std::string table;
  for (const auto& row : rows) table += free_record(row);
  bool exists = false;
  EXPECT_EQ(folder.read(table_name, &exists), table);
  EXPECT_TRUE(exists) << table_name;
}

std::string fatal_report(int statement, int error_number) {
  return crlf + "Error at line " + std::to_string(statement) + " in DORVANE   Error number " +
         std::to_string(error_number) + crlf;
}

// The report followed by its place line, indented by six blanks.
std::string fatal_report(int statement, int error_number, const std::string& place) {
  return fatal_report(statement, error_number) + "      " + place + crlf;
}

// The whole dialogue with an identification column: raw values 1, 100 and
// 0.5 give the logarithms 0, 2 and -0.30103; zero and negative values are
// skipped without a trace.
TEST(DorvaneSession, ConvertsPositiveValuesWithIdentification) {
  ScratchFolder folder;
  folder.write("RAW.DAT", test_support::crlf_lines({"101 7 1", "102 7 100", "103 7 0",
                                                    "104 7 -2.5", "105 7 0.5"}));
  Dialogue d;
  d.raw_file("raw.dat", "RAW.DAT").columns("3").id_column(" 3", "1").data_column(" 3", "3");
  d.new_file("new.dat");
  d.echo({integer_field(1), real::id101, real::one, real::zero_log});
  d.echo({integer_field(2), real::id102, real::hundred, real::two});
  d.echo({integer_field(3), "    105.00000000", real::half, real::minus_log2});
  d.report("    3", "NEW.DAT");

  expect_conversion(d, folder,
                    {{real::id101, real::zero_log},
                     {real::id102, real::two},
                     {"    105.00000000", real::minus_log2}});
}

// Without an identification column the table holds the logarithm alone and
// the echo the running count, the value and its logarithm.
TEST(DorvaneSession, ConvertsWithoutIdentification) {
  ScratchFolder folder;
  folder.write("RAW.DAT", test_support::crlf_lines({"7 100 1", "7 10 1"}));
  Dialogue d;
  d.raw_file("raw.dat", "RAW.DAT").columns("3").id_column(" 3", "0").data_column(" 3", "2");
  d.new_file("new.dat");
  d.echo({integer_field(1), real::hundred, real::two});
  d.echo({integer_field(2), real::ten, real::one});
  d.report("    2", "NEW.DAT");

  expect_conversion(d, folder, {{real::two}, {real::one}});
}

// With one column only the two file names and the column count are asked.
TEST(DorvaneSession, OneColumnAsksNoColumnQuestions) {
  ScratchFolder folder;
  folder.write("RAW.DAT", test_support::crlf_lines({"100 5 7", "0.5"}));
  Dialogue d;
  d.raw_file("raw.dat", "RAW.DAT").columns("1").new_file("new.dat");
  d.echo({integer_field(1), real::hundred, real::two});
  d.echo({integer_field(2), real::half, real::minus_log2});
  d.report("    2", "NEW.DAT");

  expect_conversion(d, folder, {{real::two}, {real::minus_log2}});
}

// Every unacceptable answer is met by asking the same question again,
// without a message: a missing raw file and an empty name (the screen is
// cleared, which writes nothing into a pipe), column counts outside 1..50,
// identification columns outside 0..n, data columns outside 1..n or equal
// to the identification column. Blanks typed inside a name are dropped.
TEST(DorvaneSession, AsksAgainUntilAnswersAreAcceptable) {
  ScratchFolder folder;
  folder.write("RAW.DAT", test_support::crlf_lines({"101 100"}));
  Dialogue d;
  d.raw_file("missing.dat").raw_file("").raw_file(" r a w.dat", "RAW.DAT");
  d.columns("0").columns("51").columns("-3").columns("2");
  d.id_column(" 2", "-1").id_column(" 2", "3").id_column(" 2", "1");
  d.data_column(" 2", "0").data_column(" 2", "3").data_column(" 2", "1").data_column(" 2", "2");
  d.new_file("new.dat");
  d.echo({integer_field(1), real::id101, real::hundred, real::two});
  d.report("    1", "NEW.DAT");

  expect_conversion(d, folder, {{real::id101, real::two}});
}

// A new file that cannot be opened (here: the name of a folder) is asked
// for again.
TEST(DorvaneSession, AsksAgainForANewFileThatCannotBeOpened) {
  ScratchFolder folder;
  folder.write("RAW.DAT", test_support::crlf_lines({"100"}));
  std::filesystem::create_directory(folder.path() / "OUT");
  Dialogue d;
  d.raw_file("raw.dat", "RAW.DAT").columns("1").new_file("out").new_file("new.dat");
  d.echo({integer_field(1), real::hundred, real::two});
  d.report("    1", "NEW.DAT");

  expect_conversion(d, folder, {{real::two}});
}

// The raw table cannot be the new table too: writing it would destroy the
// rows still to be read. Its name, in any spelling, is asked for again.
TEST(DorvaneSession, NewFileNamedLikeTheRawFileIsAskedAgain) {
  ScratchFolder folder;
  const std::string raw = test_support::crlf_lines({"100", "10"});
  folder.write("RAW.DAT", raw);
  Dialogue d;
  d.raw_file("raw.dat", "RAW.DAT").columns("1").new_file("raw.dat").new_file("./r a w.dat");
  d.new_file("new.dat");
  d.echo({integer_field(1), real::hundred, real::two});
  d.echo({integer_field(2), real::ten, real::one});
  d.report("    2", "NEW.DAT");

  expect_conversion(d, folder, {{real::two}, {real::one}});
  EXPECT_EQ(folder.read("RAW.DAT"), raw);
}

// Enter alone at the new-file question is no refusal: the table goes to
// the unit's default file, and the report shows the empty name.
TEST(DorvaneSession, EmptyNewFileNameWritesTheDefaultFile) {
  ScratchFolder folder;
  folder.write("RAW.DAT", test_support::crlf_lines({"100"}));
  Dialogue d;
  d.raw_file("raw.dat", "RAW.DAT").columns("1").new_file("");
  d.echo({integer_field(1), real::hundred, real::two});
  d.report("    1", "");

  expect_conversion(d, folder, {{real::two}}, "FORT8");
}

// How rows are taken from the raw table: one free-format read per row.
struct RowCase {
  const char* name;
  const char* n_columns;
  const char* id_column;  // nullptr: not asked (one column)
  const char* data_column;
  std::string raw_table;
  std::vector<std::vector<std::string>> new_rows;
  friend void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }
};

class DorvaneRows : public testing::TestWithParam<RowCase> {};

TEST_P(DorvaneRows, NewTableHoldsTheConvertedRows) {
  const RowCase& c = GetParam();
  ScratchFolder folder;
  folder.write("RAW.DAT", c.raw_table);
  Dialogue d;
  d.raw_file("raw.dat", "RAW.DAT").columns(c.n_columns);
  if (c.id_column) d.id_column(right_justified(c.n_columns, 2), c.id_column);
  if (c.id_column) d.data_column(right_justified(c.n_columns, 2), c.data_column);
  d.new_file("new.dat");

  ProgramRun run = run_dorvane(d, folder);
  std::string expected;
  for (const auto& row : c.new_rows) expected += free_record(row);
  EXPECT_EQ(folder.read("NEW.DAT"), expected);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  const std::string count = right_justified(std::to_string(c.new_rows.size()), 5);
  EXPECT_TRUE(run.out.ends_with(" " + count + " lines written to NEW.DAT       " + crlf + crlf))
      << run.out;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, DorvaneRows, testing::Values(
  // name                     n   id   data  raw table                                   new table rows
  RowCase{"OneColumnTakesFirstNumberOfEachLine", "1", nullptr, "1",
          test_support::crlf_lines({"100 5 7", "1,3", "0.5"}),
          {{real::two}, {real::zero_log}, {real::minus_log2}}},
  RowCase{"RowSpreadOverTwoLines", "3", "1", "3",
          test_support::crlf_lines({"101 7", "100", "102", "7 1000"}),
          {{real::id101, real::two}, {real::id102, real::three}}},
  RowCase{"SurplusNumbersOnALineIgnored", "2", "1", "2",
          test_support::crlf_lines({"101 100 999 -1", "102 10 5"}),
          {{real::id101, real::two}, {real::id102, real::one}}},
  RowCase{"EndOfFileInsideARowDropsIt", "3", "1", "3",
          test_support::crlf_lines({"101 7 100", "102 7"}),
          {{real::id101, real::two}}},
  RowCase{"NonPositiveValuesSkipped", "2", "1", "2",
          test_support::crlf_lines({"101 0", "102 -5", "103 -0.0", "104 1", "", "101 -1E-30"}),
          {{real::id104, real::zero_log}}},
  RowCase{"IdentificationAfterTheDataColumn", "2", "2", "1",
          test_support::crlf_lines({"100 7", "10 1234567"}),
          {{real::seven, real::two}, {real::big_id, real::one}}},
  RowCase{"NoPositiveValueWritesNothing", "2", "1", "2",
          test_support::crlf_lines({"101 0", "102 -1"}),
          {}},
  RowCase{"EmptyTable", "2", "0", "2", "", {}},
  RowCase{"CommasAndTabsSeparateValues", "3", "1", "3",
          test_support::crlf_lines({"103,\t7 ,1000"}),
          {{real::id103, real::three}}},
  // A repeat count of any size fills the row's two places (id 5, value 5)
  // and no more: the next row is read from the next line.
  RowCase{"RepeatCountOfAnySize", "2", "1", "2",
          test_support::crlf_lines({"1000001*5", "102 10"}),
          {{real::five, real::log5}, {real::id102, real::one}}}
), [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });
// clang-format on

// Input failures end the program with the fatal report on standard error
// (status 255); the rows converted before the failure stay in the new file.
struct FailureCase {
  const char* name;
  std::string answers;
  std::string raw_table;
  int statement;
  int error_number;
  std::string new_table;  // expected contents when the new file was reached
  std::string place;      // the report's place line
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class DorvaneFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(DorvaneFailures, EndWithTheFatalReport) {
  const FailureCase& c = GetParam();
  ScratchFolder folder;
  folder.write("RAW.DAT", c.raw_table);
  ProgramRun run = run_dorvane(c.answers, folder);
  EXPECT_EQ(run.err, fatal_report(c.statement, c.error_number, c.place));
  EXPECT_EQ(run.status, 255);
  bool exists = false;
  std::string new_table = folder.read("NEW.DAT", &exists);
  // Once the new file was named it exists, if only empty.
  if (c.statement == 44) {
    EXPECT_TRUE(exists);
  }
  EXPECT_EQ(new_table, c.new_table);
}

const std::string two_rows = test_support::crlf_lines({"101 100", "102 10"});
const std::string rows_then_lf = two_rows + "103 1000\n";
const std::string rows_then_no_line_end = two_rows + "103 1000";
const std::string converted_two = free_record({real::id101, real::two}) +
                                  free_record({real::id102, real::one});

// clang-format off
INSTANTIATE_TEST_SUITE_P(Failures, DorvaneFailures, testing::Values(
  // name                          answers typed                         raw table            line  error  new table
  //   place line: the console answer or the table's line that was read last, or where the input ended
  FailureCase{"ColumnCountAsLetters",  "raw.dat\nfour\n",                 two_rows,              23, 2514, "",
              "in the console answer \"four\""},
  FailureCase{"ColumnCountOutOfRange", "raw.dat\n40000\n",                two_rows,              23, 2531, "",
              "in the console answer \"40000\""},
  FailureCase{"IdColumnAsLetters",     "raw.dat\n2\none\n",               two_rows,              31, 2514, "",
              "in the console answer \"one\""},
  FailureCase{"DataColumnAsDecimal",   "raw.dat\n2\n1\n2.0\n",            two_rows,              36, 2514, "",
              "in the console answer \"2.0\""},
  FailureCase{"ConsoleEndsAtRawName",  "",                                two_rows,              14,   -1, "",
              "the console input ended before its first line"},
  FailureCase{"ConsoleEndsAtCount",    "raw.dat\n",                       two_rows,              23,   -1, "",
              "the console input ended after line 1"},
  FailureCase{"ConsoleEndsAtIdColumn", "raw.dat\n2\n",                    two_rows,              31,   -1, "",
              "the console input ended after line 2"},
  FailureCase{"ConsoleEndsAtDataColumn", "raw.dat\n2\n1\n",               two_rows,              36,   -1, "",
              "the console input ended after line 3"},
  FailureCase{"ConsoleEndsAtNewName",  "raw.dat\n2\n1\n2\n",              two_rows,              39,   -1, "",
              "the console input ended after line 4"},
  FailureCase{"TableWithLfLineEnds",   "raw.dat\n2\n1\n2\nnew.dat\n",     "101 100\n102 10\n",   44, 3023, "",
              "in RAW.DAT, line 1: \"101 100\""},
  FailureCase{"LfLineAfterGoodRows",   "raw.dat\n2\n1\n2\nnew.dat\n",     rows_then_lf,          44, 3023, converted_two,
              "in RAW.DAT, line 3: \"103 1000\""},
  FailureCase{"LastLineWithoutLineEnd", "raw.dat\n2\n1\n2\nnew.dat\n",    rows_then_no_line_end, 44, 3023, converted_two,
              "in RAW.DAT, line 3: \"103 1000\""},
  FailureCase{"WordInTheTable",        "raw.dat\n2\n1\n2\nnew.dat\n",     two_rows + "103 abc\r\n", 44, 2519, converted_two,
              "in RAW.DAT, line 3: \"103 abc\""}
), [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });
// clang-format on

// A new table on a device that takes nothing (the name FULL stands for
// /dev/full through the environment): the write statement whose rows
// cannot get out ends the program with error 3003, with or without
// identification. The table's records are gathered in a buffer (64 KiB):
// 20000 rows of 36 or 19 bytes fill it during the loop, 3 rows only reach
// the device when the table is written out before the closing count.
// Either way the failure is the table write's, never the close's, and the
// count of lines written is not shown for rows the device refused.
TEST(DorvaneDeviceFull, TableWriteThatFailsEndsWithTheFatalReport) {
  struct Case {
    const char* id_column;
    int rows;
    int statement;
  };
  for (const Case c : {Case{"1", 20000, 50}, Case{"0", 20000, 53}, Case{"1", 3, 50},
                       Case{"0", 3, 53}}) {
    ScratchFolder folder;
    std::string raw;
    for (int i = 0; i < c.rows; ++i) raw += "101 100\r\n";
    folder.write("RAW.DAT", raw);
    folder.write("NOMSG.TXT", "");
    const std::string answers = std::string("raw.dat\n2\n") + c.id_column + "\n2\nfull\n";
    ProgramRun run = test_support::run_program(
        DORVANE_BIN, answers, folder.path(),
        {{"GEOSCREEN_MESSAGES", (folder.path() / "NOMSG.TXT").string()}, {"FULL", "/dev/full"}});
    EXPECT_EQ(run.err, fatal_report(c.statement, 3003, "writing FULL: No space left on device"))
        << "id column " << c.id_column << ", " << c.rows << " rows";
    EXPECT_EQ(run.out.find("lines written"), std::string::npos) << c.rows << " rows";
    EXPECT_EQ(run.status, 255);
  }
}

// GEOSCREEN_MESSAGES naming something that is not a message file (a
// folder, a FIFO nobody writes to, a device that never ends): the report
// of a bad answer is written at once, with the place looked at instead of
// the explanation, and the status is 255.
TEST(DorvaneMessageFile, ThatIsNoFileLeavesTheExplanationOut) {
  ScratchFolder folder;
  folder.write("RAW.DAT", two_rows);
  const std::string folder_path = (folder.path() / "MESSAGES").string();
  const std::string fifo_path = (folder.path() / "FIFO").string();
  std::filesystem::create_directory(folder_path);
  ASSERT_EQ(mkfifo(fifo_path.c_str(), 0600), 0);
  for (const std::string& messages : {folder_path, fifo_path, std::string("/dev/zero")}) {
    ProgramRun run = test_support::run_program(DORVANE_BIN, "raw.dat\nfour\n", folder.path(),
                                               {{"GEOSCREEN_MESSAGES", messages}});
    EXPECT_EQ(run.err, fatal_report(23, 2514, "No explanation: no message file at " + messages) +
                           "      in the console answer \"four\"" + crlf)
        << messages;
    EXPECT_EQ(run.status, 255) << messages;
  }
}

// The running count is 32 bits wide: past 32,767 rows it goes on counting
// instead of wrapping, the echo's 11-character field shows it in full and
// the report's 5-character field fills with asterisks above 99,999.
struct CountCase {
  int rows;
  std::string report_count;
  friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.rows << " rows"; }
};

class DorvaneLargeCount : public testing::TestWithParam<CountCase> {};

TEST_P(DorvaneLargeCount, CountsPast32767RowsWithoutWrapping) {
  const CountCase& c = GetParam();
  ScratchFolder folder;
  std::string raw, expected_table;
  Dialogue d;
  d.raw_file("raw.dat", "RAW.DAT").columns("2").id_column(" 2", "1").data_column(" 2", "2");
  d.new_file("new.dat");
  for (int i = 1; i <= c.rows; ++i) {
    raw += "1 10\r\n";
    expected_table += free_record({real::one, real::one});
    d.echo({integer_field(i), real::one, real::ten, real::one});
  }
  d.report(c.report_count, "NEW.DAT");
  folder.write("RAW.DAT", raw);

  ProgramRun run = run_dorvane(d, folder);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out == d.out) << "transcripts differ";
  EXPECT_TRUE(folder.read("NEW.DAT") == expected_table) << "new tables differ";
}

INSTANTIATE_TEST_SUITE_P(Counts, DorvaneLargeCount,
                         testing::Values(CountCase{40000, "40000"}, CountCase{100000, "*****"}),
                         [](const testing::TestParamInfo<CountCase>& info) {
                           return std::to_string(info.param.rows) + "Rows";
                         });

// A conversion that writes no row leaves the new table empty, even when a
// file of that name held something before: a report of 0 lines beside a
// file still holding old rows would pass those rows off as this run's.
TEST(DorvaneNoRows, ExistingNewFileIsEmptied) {
  ScratchFolder folder;
  folder.write("RAW.DAT", test_support::crlf_lines({"101 0", "102 -1"}));
  folder.write("NEW.DAT", test_support::crlf_lines({" old row"}));
  Dialogue d;
  d.raw_file("raw.dat", "RAW.DAT").columns("2").id_column(" 2", "1").data_column(" 2", "2");
  d.new_file("new.dat").report("    0", "NEW.DAT");

  expect_conversion(d, folder, {});
}

// An existing new file that does receive rows is replaced by them.
TEST(DorvaneNoRows, ExistingNewFileIsReplacedByTheRows) {
  ScratchFolder folder;
  folder.write("RAW.DAT", test_support::crlf_lines({"101 100"}));
  folder.write("NEW.DAT", test_support::crlf_lines({" old row", " another old row"}));
  Dialogue d;
  d.raw_file("raw.dat", "RAW.DAT").columns("2").id_column(" 2", "1").data_column(" 2", "2");
  d.new_file("new.dat");
  d.echo({integer_field(1), real::id101, real::hundred, real::two}).report("    1", "NEW.DAT");
  expect_conversion(d, folder, {{real::id101, real::two}});
}

}  // namespace
