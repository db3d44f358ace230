// The table reader: each case is a small table, and what the reader made of
// it is drawn as text (names, lines, ids, each analysed column's fields,
// the notes), so that a row of the table below reads as the expectation.
// A field is drawn as its stored value in the shortest form that reads
// back: a number as it is, "<v" for below the detection limit (v the value
// that enters; NaN under drop), ">v" for above the limit, NA for missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "geoscreen/column_analysis.h"
#include "geoscreen/summary.h"
#include "geoscreen/table.h"

namespace {

using geoscreen::ColumnChoice;
using geoscreen::DecimalMark;
using geoscreen::DetectionRule;
using geoscreen::Delimiter;
using geoscreen::FieldKind;
using geoscreen::NegativeRule;
using geoscreen::ReadOptions;
using geoscreen::Table;

std::string shortest(float value) {
  if (std::isnan(value)) return "NaN";
  // 32 characters are ample: the longest shortest-form float, such as -1.17549435e-38, takes 15.
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, value).ptr;
  // to_chars writes no terminating zero, so the string is built from the two ends of what was
  // written.
  return std::string(text, end);
}

// An empty part still has its bars, so ids "A" and "" are drawn "A|". No parts and one empty part
// are both drawn as nothing.
std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? "|" : "") + parts[i];
  return text;
}

// The drawing shows kind and stored value together, so a field with the right value but the wrong
// kind does not compare equal: 2.5 as a number is "2.5", as a halved limit "<2.5".
std::string drawn_field(FieldKind kind, float value) {
  switch (kind) {
    case FieldKind::number: return shortest(value);
    // A missing field has to hold NaN. With another value in it the text becomes "NA but 3", which
    // no expectation contains, so the case fails and shows the value.
    case FieldKind::missing: return std::isnan(value) ? "NA" : "NA but " + shortest(value);
    case FieldKind::below_detection: return "<" + shortest(value);
    case FieldKind::above_limit: return ">" + shortest(value);
  }
  // Reached only by a value outside the four kinds. The switch has no default, so a compiler that
  // checks enumerations can point here when a kind is added.
  return "?";
}

// The columns are drawn one field per row: the reader keeps nothing for
// the rows past a column's last value, which are missing.
std::string drawn(Table table) {
  // The table came by value, so the padding changes this copy and the caller's table stays as the
  // reader left it.
  for (auto& column : table.columns) geoscreen::fill_missing_tail(column, table.lines.size());
  std::string text = "names: " + joined(table.names) + "\nlines:";
  for (auto line : table.lines) text += " " + std::to_string(line);
  text += "\n";
  // The ids line appears only when there are ids. A table read without an id column has no such
  // line in its expectation, not an empty one.
  if (!table.ids.empty()) text += "ids: " + joined(table.ids) + "\n";
  for (const auto& column : table.columns) {
    text += column.name + ":";
    // After the padding each column should have as many values and kinds as the table has rows. A
    // mismatch is written into the text, where it breaks the comparison, and the loop below stops
    // at the shorter of the two lists.
    if (column.values.size() != table.lines.size() || column.kinds.size() != table.lines.size())
      text += " (not one field per row)";
    for (std::size_t i = 0; i < column.values.size() && i < column.kinds.size(); ++i)
      text += " " + drawn_field(column.kinds[i], column.values[i]);
    // The index counts from 0 over the names of the whole table, not over the analysed columns:
    // with names id|Cu|Zn and id set apart, Cu has index 1. An index past the names makes at()
    // throw, which fails the test.
    if (table.names.at(std::size_t(column.index)) != column.name) text += " (index does not match)";
    text += "\n";
  }
  // These are the notes on columns left out. The reader's other notes, on layout or limits taken,
  // are not drawn here; drawn_with_notes adds them.
  for (const auto& note : table.left_out) text += "note: " + note + "\n";
  return text;
}

// The cases below draw each value as a float: they read as the
// single-precision engine reads, to the nearest float.
ReadOptions options(DetectionRule detection = DetectionRule::half, NegativeRule negatives = NegativeRule::value,
                    Delimiter delimiter = Delimiter::automatic, bool no_header = false) {
  // The decimal mark, the lines to skip and the extra missing codes keep their defaults; tests
  // that need them set the fields on the result.
  ReadOptions read;
  read.delimiter = delimiter;
  read.no_header = no_header;
  read.detection = detection;
  read.negatives = negatives;
  // This decides what counts as out of range as well as how values round: 1e39 is an error under
  // these options, while default options read it as a double.
  read.precision = geoscreen::Precision::single_precision;
  return read;
}

// One row of a test's table: input, choice and options go to the reader, and expected is the
// complete drawing, line ends included. The text is a std::string because UTF-16 cases hold zero
// bytes, at which a plain C string would end.
struct ReadCase {
  const char* name;
  std::string text;
  // The first member lists the columns asked for, by name or number, and the second names the id
  // column. Left empty, the reader picks the columns of numbers itself.
  ColumnChoice choice;
  ReadOptions options;
  std::string expected;
};

// An ASSERT in a function returning void leaves that function only, so after a case that cannot be
// read the rest of its list is not tried. A wrong drawing is an EXPECT, and the later cases still
// run.
void expect_reads(const std::vector<ReadCase>& cases) {
  for (const auto& c : cases) {
    // The text is read from memory; "t.csv" is just the name that messages begin with.
    auto result = geoscreen::read_table_text("t.csv", c.text, c.choice, c.options);
    ASSERT_FALSE(result.error) << c.name << ": " << result.error->to_string();
    ASSERT_TRUE(result.table) << c.name;
    EXPECT_EQ(drawn(*result.table), c.expected) << c.name;
  }
}

// The first line is a header when it holds something that is neither number, code nor limit:
// "<5,NA" is therefore data, its 5 halved to 2.5. Unique names are made from left to right: in "
// Cu ,Cu,,Cu_2" the second Cu becomes Cu_2, the empty name becomes its position 3, and the last
// one, finding Cu_2 taken, becomes Cu_2_2.
TEST(TableReader, HeaderOrNone) {
  expect_reads({
      {"a header: a field that is no number", "id,Cu,Zn\nA1,1.5,2\nA2,3,4\n", {{}, "id"}, options(),
       "names: id|Cu|Zn\nlines: 2 3\nids: A1|A2\nCu: 1.5 3\nZn: 2 4\n"},
      {"numbers only: no header, columns numbered", "1,2\n3,4\n", {}, options(),
       "names: 1|2\nlines: 1 2\n1: 1 3\n2: 2 4\n"},
      {"codes and limits in the first line are data", "<5,NA\n2,3\n", {}, options(),
       "names: 1|2\nlines: 1 2\n1: <2.5 2\n2: NA 3\n"},
      {"--no-header: the first line's text is data, its column left out", "a,1\nb,2\n", {},
       options(DetectionRule::half, NegativeRule::value, Delimiter::automatic, true),
       "names: 1|2\nlines: 1 2\n2: 1 2\nnote: t.csv:1:1: \"a\" is not a number; the column is left out\n"},
      {"names trimmed, an empty one numbered, repeats made unique", " Cu ,Cu,,Cu_2\n1,2,3,4\n", {}, options(),
       "names: Cu|Cu_2|3|Cu_2_2\nlines: 2\nCu: 1\nCu_2: 2\n3: 3\nCu_2_2: 4\n"},
      {"a header and no rows", "Cu,Zn\n", {}, options(), "names: Cu|Zn\nlines:\nCu:\nZn:\n"},
      {"nothing at all", "", {}, options(), "names: \nlines:\n"},
  });
}

// The choice of delimiter also settles what a comma means. "1,5;2,5" could be split at its commas
// into 1, 5;2 and 5, but the semicolon wins and leaves two decimal commas, 1.5 and 2.5. Two tabs
// in a row enclose an empty field, which is missing, whereas a run of blanks is one separator and
// blanks at the start of a line open no field.
TEST(TableReader, Delimiters) {
  expect_reads({
      {"comma", "Cu,Zn\n1,2\n", {}, options(), "names: Cu|Zn\nlines: 2\nCu: 1\nZn: 2\n"},
      {"semicolon, with the comma as decimal mark", "Cu;Zn\n1,25;3\n2;0,5\n", {}, options(),
       "names: Cu|Zn\nlines: 2 3\nCu: 1.25 2\nZn: 3 0.5\n"},
      {"semicolon even when every value has a comma", "1,5;2,5\n3,5;4,5\n", {}, options(),
       "names: 1|2\nlines: 1 2\n1: 1.5 3.5\n2: 2.5 4.5\n"},
      {"tab, blanks around fields trimmed", "Cu\tZn\n 1 \t 2\n", {}, options(),
       "names: Cu|Zn\nlines: 2\nCu: 1\nZn: 2\n"},
      {"tab, an empty field between two tabs", "Cu\tPb\tZn\n1\t\t2\n", {}, options(),
       "names: Cu|Pb|Zn\nlines: 2\nCu: 1\nPb: NA\nZn: 2\n"},
      {"runs of blanks and tabs", "  1   2\t 3\n4 5 6\n", {}, options(),
       "names: 1|2|3\nlines: 1 2\n1: 1 4\n2: 2 5\n3: 3 6\n"},
      {"forced semicolon over commas", "a,b;c\n1;2\n", {},
       options(DetectionRule::half, NegativeRule::value, Delimiter::semicolon),
       "names: a,b|c\nlines: 2\na,b: 1\nc: 2\n"},
      {"forced space over commas: the comma is the decimal mark", "a b\n1,5 2\n", {},
       options(DetectionRule::half, NegativeRule::value, Delimiter::space), "names: a|b\nlines: 2\na: 1.5\nb: 2\n"},
  });
}

TEST(TableReader, QuotedFields) {
  expect_reads({
      {"delimiters and doubled quotes inside", "\"id\",\"Cu, ppm\",\"Note\"\n\"A \"\"x\"\"\",\"1\",\"a,b\"\n",
       {{}, "id"}, options(),
       "names: id|Cu, ppm|Note\nlines: 2\nids: A \"x\"\nCu, ppm: 1\n"
       "note: t.csv:2:Note: \"a,b\" is not a number; the column is left out\n"},
      {"a line end inside quotes: rows keep their own lines", "id,Cu\n\"A\nB\",5\nC,6\n", {{}, "id"}, options(),
       "names: id|Cu\nlines: 2 4\nids: A\nB|C\nCu: 5 6\n"},
      {"blanks around a quoted field", "id, \"Cu\" ,Zn\nA,  \"1\"  ,2\n", {{}, "id"}, options(),
       "names: id|Cu|Zn\nlines: 2\nids: A\nCu: 1\nZn: 2\n"},
      {"text after the closing quote is kept", "id,Cu\n\"A\"1,2\n", {{}, "id"}, options(),
       "names: id|Cu\nlines: 2\nids: A1\nCu: 2\n"},
      {"quoted fields between blanks", "\"MEU 017\" 1.5\n\"MEU 018\" 2\n", {{}, "1"},
       options(DetectionRule::half, NegativeRule::value, Delimiter::automatic, true),
       "names: 1|2\nlines: 1 2\nids: MEU 017|MEU 018\n2: 1.5 2\n"},
      {"a quoted decimal comma between semicolons", "Cu;Zn\n\"1,5\";\"NA\"\n", {}, options(),
       "names: Cu|Zn\nlines: 2\nCu: 1.5\nZn: NA\n"},
  });
}

TEST(TableReader, MarksAndLineEnds) {
  // One expectation serves the byte-order mark and the kinds of line end, since these must leave
  // no trace in the names, the lines or the values.
  const std::string lines = "names: Cu|Zn\nlines: 2 3\nCu: 1 3\nZn: 2 4\n";
  expect_reads({
      {"byte-order mark", "\xEF\xBB\xBF" "Cu,Zn\n1,2\n3,4\n", {}, options(), lines},
      {"LF", "Cu,Zn\n1,2\n3,4\n", {}, options(), lines},
      {"CR LF", "Cu,Zn\r\n1,2\r\n3,4\r\n", {}, options(), lines},
      {"CR", "Cu,Zn\r1,2\r3,4\r", {}, options(), lines},
      {"no line end after the last row", "Cu,Zn\n1,2\n3,4", {}, options(), lines},
      {"blank lines and comments skipped, counted as lines", "# survey 7\nCu\n\n  \n1\n# x\n2\n", {}, options(),
       "names: Cu\nlines: 5 7\nCu: 1 2\n"},
      {"a line of only delimiters and blanks is a blank line", "Cu,Zn\n,\n , \n1,2\n", {}, options(),
       "names: Cu|Zn\nlines: 4\nCu: 1\nZn: 2\n"},
      {"a line of an empty quoted field is a row", "Cu,Zn\n\"\"\n", {}, options(),
       "names: Cu|Zn\nlines: 2\nCu: NA\nZn: NA\n"},
      {"Ctrl-Z at a line's start ends the table", "1 2\r\n3 4\r\n\x1A", {}, options(),
       "names: 1|2\nlines: 1 2\n1: 1 3\n2: 2 4\n"},
  });
}

// The codes are tested in a column asked for by name, where a word that is not understood is an
// error. A code the reader stopped knowing would so fail the read, not quietly turn the column
// into text. The near miss "nil" is tried with no column named, and there the column is left out.
TEST(TableReader, MissingCodesInAnyCase) {
  expect_reads({
      {"every code", "n,Cu\n1,\n2,NA\n3,n/a\n4,NAN\n5,N.A.\n6,IS\n7,n.s.\n8,-\n9,--\n10,?\n11, na \n12,1\n"
       "13,NS\n14,LNR\n15,insufficient sample\n16,Not Received\n", {{"Cu"}, {}},
       options(), "names: n|Cu\nlines: 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n"
       "Cu: NA NA NA NA NA NA NA NA NA NA NA 1 NA NA NA NA\n"},
      {"letter cases mixed", "Cu\nN/A\nnA\nNaN\nN.s.\nn.A.\nlnR\n", {{"Cu"}, {}}, options(),
       "names: Cu\nlines: 2 3 4 5 6 7\nCu: NA NA NA NA NA NA\n"},
      {"near misses are text", "n,Cu\n1,nil\n", {}, options(),
       "names: n|Cu\nlines: 2\nn: 1\nnote: t.csv:2:Cu: \"nil\" is not a number; the column is left out\n"},
  });
}

// The rule acts on "<" fields alone: under half, <5 enters as 2.5 and < 2, blank and all, as 1,
// while >7 enters as 7 under each of the three rules. Under drop the field holds NaN but keeps its
// kind, so it can still be told from a missing one. A decimal comma is resolved before the
// halving: <0,5 gives 0.25.
TEST(TableReader, DetectionLimitsUnderEachRule) {
  const std::string table = "n,Cu\n1,<5\n2,< 2\n3,>7\n4,1\n";
  const ColumnChoice cu{{"Cu"}, {}};
  const std::string names = "names: n|Cu\nlines: 2 3 4 5\n";
  expect_reads({
      {"half", table, cu, options(DetectionRule::half), names + "Cu: <2.5 <1 >7 1\n"},
      {"value", table, cu, options(DetectionRule::value), names + "Cu: <5 <2 >7 1\n"},
      {"drop", table, cu, options(DetectionRule::drop), names + "Cu: <NaN <NaN >7 1\n"},
      {"decimal comma after <", "Cu;Zn\n<0,5;1\n", {}, options(), "names: Cu|Zn\nlines: 2\nCu: <0.25\nZn: 1\n"},
  });
}

// As a detection limit, -4 means "<4" and then follows the detection rule: 2 under half, 4 under
// value, NaN under drop. -0 is not less than zero, so it stays a number in all four cases and
// keeps its sign.
TEST(TableReader, NegativesUnderEachRule) {
  const std::string table = "Cu\n-4\n2\n-0\n";
  expect_reads({
      {"a value", table, {}, options(DetectionRule::half, NegativeRule::value),
       "names: Cu\nlines: 2 3 4\nCu: -4 2 -0\n"},
      {"a limit, halved", table, {}, options(DetectionRule::half, NegativeRule::detection_limit),
       "names: Cu\nlines: 2 3 4\nCu: <2 2 -0\n"},
      {"a limit, as it is", table, {}, options(DetectionRule::value, NegativeRule::detection_limit),
       "names: Cu\nlines: 2 3 4\nCu: <4 2 -0\n"},
      {"a limit, dropped", table, {}, options(DetectionRule::drop, NegativeRule::detection_limit),
       "names: Cu\nlines: 2 3 4\nCu: <NaN 2 -0\n"},
  });
}

// The decimal text must go to a float in one rounding; by way of a double, a number very close to
// halfway between two floats could end on the other one. The exponent letter may be d or D as in
// Fortran, so 1d2 is 100. A number too small for a float becomes 0 without an error, unlike one
// too large.
TEST(TableReader, NumbersToTheNearestFloat) {
  expect_reads({
      {"the forms a free-format table holds",
       "Cu\n1.5E3\n+2\n.5\n5.\n1d2\n2.5e-1\n1.5D+01\n007\n", {}, options(),
       "names: Cu\nlines: 2 3 4 5 6 7 8 9\nCu: 1500 2 0.5 5 100 0.25 15 7\n"},
      // 0.1 is no float: the nearest is drawn 0.1; 16777217 lies halfway
      // between two floats and goes to the even one, 16777216; 2^-149 is
      // the least float; 1e-50 is nearer zero than to it.
      {"rounded once, to the nearest", "Cu\n0.1\n16777217\n3.14159265358979323846\n1.401298464324817e-45\n1e-50\n"
       "340282346638528859811704183484516925440\n", {}, options(),
       "names: Cu\nlines: 2 3 4 5 6 7\nCu: 0.1 16777216 3.1415927 1e-45 0 3.4028235e+38\n"},
  });
}

// By default a number is read to the nearest double, once: 0.1 and
// 16777217 are what they say, 2^53 + 1 goes to the even 2^53, the least
// subnormal double (4.94e-324) stays, and 1e-400 is zero.
TEST(TableReader, NumbersToTheNearestDouble) {
  // Read with default options, not those of options(): the last field, <0.3, is expected as 0.3
  // because the default rule takes the limit as it is, without halving.
  const std::string text = "Cu\n0.1\n16777217\n9007199254740993\n1.07\n5e-324\n1e-400\n<0.3\n";
  const double expected[] = {0.1, 16777217.0, 9007199254740992.0, 1.07, 4.9406564584124654e-324, 0.0, 0.3};
  for (const DecimalMark mark : {DecimalMark::point, DecimalMark::comma}) {
    ReadOptions read;
    read.decimal = mark;
    std::string table = text;
    // Each point in the text is a decimal point, so replacing them all gives the same numbers
    // written with commas, and the same expected values serve both passes.
    if (mark == DecimalMark::comma) std::replace(table.begin(), table.end(), '.', ',');
    auto result = geoscreen::read_table_text("t.csv", table, {}, read);
    ASSERT_TRUE(result.table) << result.error->to_string();
    const auto& values = result.table->columns.at(0).values;
    // The count is asserted first because the loop runs over the values read and indexes the
    // expected array with the same i.
    ASSERT_EQ(values.size(), std::size(expected));
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], expected[i]) << i;
  }

  auto beyond = geoscreen::read_table_text("t.csv", "Cu\n1e39\n2e308\n", {{"Cu"}, {}}, {});
  ASSERT_TRUE(beyond.error);
  EXPECT_EQ(beyond.error->to_string(),
            "t.csv:3:Cu: \"2e308\" is beyond the range of double-precision numbers (1.8e308)");
}

// The header, or without one the first line, fixes the width. A shorter row is filled up with
// missing fields: below "1 2 3" the row "4" gives 4, NA, NA. Delimiters past the last column do no
// harm while nothing stands between them; a value there is an error, tested under LocatedErrors.
TEST(TableReader, ShortAndLongRows) {
  expect_reads({
      {"a short row leaves its fields missing", "a,b,c\n1,2\n", {}, options(),
       "names: a|b|c\nlines: 2\na: 1\nb: 2\nc: NA\n"},
      {"empty fields past the last column are nothing lost", "a,b\n1,2,\n3,4,,\n", {}, options(),
       "names: a|b\nlines: 2 3\na: 1 3\nb: 2 4\n"},
      {"without a header the first line sets the width", "1 2 3\n4\n", {}, options(),
       "names: 1|2|3\nlines: 1 2\n1: 1 4\n2: 2 NA\n3: 3 NA\n"},
  });
}

// Columns come out in the table's order whatever the order asked, and a repeat counts once: Pb,
// Cu, Pb gives Cu, Pb. Numbers count from 1, and a name goes before a number: in a table headed
// x,1 the request "1" gets the second column, with 6, not the first, with 5. Ids are kept as text,
// an empty one too, so that they stay in step with the rows.
TEST(TableReader, ChoosingColumns) {
  const std::string table = "id,Cu,Zn,Pb\nA,1,2,3\nB,4,5,6\n";
  expect_reads({
      {"by name, in table order, once each", table, {{"Pb", "Cu", "Pb"}, "id"}, options(),
       "names: id|Cu|Zn|Pb\nlines: 2 3\nids: A|B\nCu: 1 4\nPb: 3 6\n"},
      {"by number", table, {{"3"}, "1"}, options(), "names: id|Cu|Zn|Pb\nlines: 2 3\nids: A|B\nZn: 2 5\n"},
      {"a name that looks like a number is a name first", "x,1\n5,6\n", {{"1"}, {}}, options(),
       "names: x|1\nlines: 2\n1: 6\n"},
      {"the id column is not analysed by default", "n,Cu\n1,2\n3,4\n", {{}, "n"}, options(),
       "names: n|Cu\nlines: 2 3\nids: 1|3\nCu: 2 4\n"},
      {"a short row gives an empty id", "id,Cu\nA,1\n\"\"\n", {{}, "id"}, options(),
       "names: id|Cu\nlines: 2 3\nids: A|\nCu: 1 NA\n"},
  });
}

// Unlike ReadCase it has no options of its own: both tests that use it read with options(), so
// ranges are those of single precision.
struct ErrorCase {
  const char* name;
  std::string text;
  ColumnChoice choice;
  std::string expected;
};

// A message gives the file, the line and the column's name, or its number where a field lies past
// the last name. Errors about the choice of columns point at the header's line, or at the file
// alone when there is no header. Long fields are quoted up to 40 bytes but never through a
// character: after 39 x's a two-byte é would end at byte 41, so the quote stops at 39, and the
// size given is 39 + 3 * 2 = 45 bytes.
TEST(TableReader, LocatedErrors) {
  const ErrorCase cases[] = {
      {"text in a column asked for", "id,Cu\nA,1\nB,x y\n", {{"Cu"}, {}}, "t.csv:3:Cu: \"x y\" is not a number"},
      {"quoted text in a column asked for", "id,Cu\nA,\"a \"\"b\"\"\"\n", {{"2"}, {}},
       "t.csv:2:Cu: \"a \"b\"\" is not a number"},
      {"a float's range exceeded", "Cu\n1e39\n", {{"Cu"}, {}},
       "t.csv:2:Cu: \"1e39\" is beyond the range of single-precision numbers (3.4e38)"},
      // 3.40282357e38 is past the halfway point to the next power of two.
      {"just past the largest float, negative", "Cu\n-3.40282357e38\n", {{"Cu"}, {}},
       "t.csv:2:Cu: \"-3.40282357e38\" is beyond the range of single-precision numbers (3.4e38)"},
      {"a detection limit with a decimal comma beyond range", "id;Cu\nA;<3,5e39\n", {{"Cu"}, {}},
       "t.csv:2:Cu: \"<3,5e39\" is beyond the range of single-precision numbers (3.4e38)"},
      {"a long field is cut to its start", "Cu\n1\n" + std::string(100, 'x') + "\n", {{"Cu"}, {}},
       "t.csv:3:Cu: \"" + std::string(40, 'x') + "...\" (100 bytes) is not a number"},
      {"a long field is cut before a character, not inside it", "Cu\n" + std::string(39, 'x') + "\u00e9\u00e9\u00e9\n",
       {{"Cu"}, {}}, "t.csv:2:Cu: \"" + std::string(39, 'x') + "...\" (45 bytes) is not a number"},
      {"an exponent without its letter", "Cu\n1.5+3\n", {{"Cu"}, {}}, "t.csv:2:Cu: \"1.5+3\" is not a number"},
      {"infinity is no number", "Cu\ninf\n", {{"Cu"}, {}}, "t.csv:2:Cu: \"inf\" is not a number"},
      {"the line counts comments and blank lines", "Cu\n\n# x\n1\nten\n", {{"Cu"}, {}},
       "t.csv:5:Cu: \"ten\" is not a number"},
      {"a row longer than the header", "a,b\n1,2\n1,2,3\n", {}, "t.csv:3:3: \"3\" is past the last column (the table has 2)"},
      {"a row longer than the first line", "1 2\n1 2 3\n", {}, "t.csv:2:3: \"3\" is past the last column (the table has 2)"},
      {"no column of that name: the names are listed", "Cu,Zn\n1,2\n", {{"Pb"}, {}},
       "t.csv:1: no column named \"Pb\"; the columns are \"Cu\", \"Zn\""},
      {"no column of that number", "Cu,Zn\n1,2\n", {{"9"}, {}}, "t.csv:1: no column 9: the table has 2 columns"},
      {"no column 0", "Cu,Zn\n1,2\n", {{"0"}, {}}, "t.csv:1: no column 0: the table has 2 columns"},
      {"no id column of that name", "Cu,Zn\n1,2\n", {{}, "id"}, "t.csv:1: no column named \"id\"; the columns are \"Cu\", \"Zn\""},
      {"no such column without a header", "1 2\n", {{"5"}, {}}, "t.csv: no column 5: the table has 2 columns"},
  };
  for (const auto& c : cases) {
    auto result = geoscreen::read_table_text("t.csv", c.text, c.choice, options());
    // A failed read returns no table at all, so a caller cannot go on with part of one. The error
    // is asserted before the line below dereferences it.
    EXPECT_FALSE(result.table) << c.name;
    ASSERT_TRUE(result.error) << c.name;
    EXPECT_EQ(result.error->to_string(), c.expected) << c.name;
  }
}

// The message has no line number, since no line was read, and ends with the system's own text for
// the failure.
TEST(TableReader, FileThatCannotBeOpened) {
  auto result = geoscreen::read_table("no/such/table.csv", {}, options());
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->to_string(), "no/such/table.csv: cannot open the table: No such file or directory");
}

// The example survey as the interactive programs read it: free format, no
// header, CR LF, six numeric columns.
TEST(TableReader, LegacySurveyReadsAsItIs) {
  // GEO_SOURCE_DIR is put in front so that the test does not depend on the folder it is run from.
  const std::string path = std::string(GEO_SOURCE_DIR) + "/examples/SURVEY.DAT";
  auto result = geoscreen::read_table(path, {}, options());
  ASSERT_FALSE(result.error) << result.error->to_string();
  const Table& table = *result.table;
  EXPECT_EQ(joined(table.names), "1|2|3|4|5|6");
  ASSERT_EQ(table.columns.size(), 6u);
  ASSERT_EQ(table.lines.size(), 300u);
  EXPECT_EQ(table.lines.front(), 1);
  EXPECT_EQ(table.lines.back(), 300);
  EXPECT_TRUE(table.left_out.empty());
  // The file's first line: "    1001    431000  6212000      26.57      90.27      12.70".
  const float first_row[] = {1001, 431000, 6212000, 26.57f, 90.27f, 12.70f};
  for (std::size_t j = 0; j < 6; ++j) {
    // The stored value is a double that was rounded to a float when read, so it equals the float
    // literal exactly. Read in double precision, 26.57 would differ from 26.57f.
    EXPECT_EQ(table.columns[j].values.front(), first_row[j]) << j;
    for (FieldKind kind : table.columns[j].kinds) EXPECT_EQ(kind, FieldKind::number);
  }
}

// The conversion program's new table: a blank, then each real in 16
// characters (fixed point with 8 decimals from 0.1 to 1,000,000, else the
// exponent form, zero included), fields one blank apart, CR LF; 34
// characters with the identification, 17 without.
TEST(TableReader, ConversionOutputReadsAsItIs) {
  // The digits past a float's precision must round back to the float that was written:
  // 5.00000007E-02 is the float nearest 0.05 and is drawn so. As a column the identification is
  // the number 1001, but as the id it keeps its characters, 1001.00000000.
  const std::string with_id =
      "    1001.00000000      -0.30103001\r\n"
      "    1002.00000000   5.00000007E-02\r\n"
      "    1003.00000000   0.00000000E-01\r\n"
      "    1004.00000000     123.45600100\r\n"
      "    1005.00000000   1.00000000E+06\r\n";
  // The blanks that pad the line on the left must not count as an empty first column, so one
  // column is expected here.
  const std::string without_id = "       1.00000000\r\n   5.00000007E-02\r\n";
  expect_reads({
      {"with the identification", with_id, {}, options(),
       "names: 1|2\nlines: 1 2 3 4 5\n1: 1001 1002 1003 1004 1005\n2: -0.30103 0.05 0 123.456 1e+06\n"},
      {"the identification as the id column", with_id, {{}, "1"}, options(),
       "names: 1|2\nlines: 1 2 3 4 5\nids: 1001.00000000|1002.00000000|1003.00000000|1004.00000000|1005.00000000\n"
       "2: -0.30103 0.05 0 123.456 1e+06\n"},
      {"without it", without_id, {}, options(), "names: 1\nlines: 1 2\n1: 1 0.05\n"},
  });
}

}  // namespace

namespace {

// The table as drawn above, then each column's unit and words not read,
// then the reader's notes.
std::string drawn_with_notes(const Table& table) {
  // drawn gets its own copy to pad, so the table here is unchanged. In an expectation the notes on
  // columns left out therefore stand before the units and the counts of words not read, and the
  // reader's other notes come last.
  std::string text = drawn(table);
  for (const auto& column : table.columns) {
    if (!column.unit.empty()) text += "unit " + column.name + ": " + column.unit + "\n";
    if (column.not_read > 0) text += "not read " + column.name + ": " + std::to_string(column.not_read) + "\n";
  }
  for (const auto& note : table.notes) text += "says: " + note + "\n";
  return text;
}

// Stricter than expect_reads: a note the case does not list makes it fail. The cases thus also
// show when the reader stays silent, as it does for a plain comma table with decimal points.
void expect_reads_noted(const std::vector<ReadCase>& cases) {
  for (const auto& c : cases) {
    auto result = geoscreen::read_table_text("t.csv", c.text, c.choice, c.options);
    ASSERT_FALSE(result.error) << c.name << ": " << result.error->to_string();
    EXPECT_EQ(drawn_with_notes(*result.table), c.expected) << c.name;
  }
}

// Each x has its own line end, so a quoted field made of this holds exactly count of them. At two
// bytes a line, 101 lines stay far below 64 KiB, so that test meets the limit on line ends and not
// the one on size.
std::string lines_of_x(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "x\n";
  return lines;
}

// Starts from options(), so the values are floats and limits are halved, as in the other cases.
ReadOptions with_decimal(DecimalMark mark) {
  ReadOptions read = options();
  read.decimal = mark;
  return read;
}

// Each character of an ASCII text as two bytes, with the byte-order mark.
std::string utf16(std::string_view text, bool little_endian) {
  std::string bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  // The braces build a string of exactly two characters, one of them zero; std::string(c, '\0')
  // would mean c zero characters. For "C" the bytes are 43 00 in little-endian order and 00 43 in
  // big-endian order. This holds for ASCII alone, where the high byte is zero.
  for (const char c : text) bytes += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
  return bytes;
}

}  // namespace

// Three digits after a mark can mean thousands or decimals, and the rest of the table decides.
// Beside 11,7 the dot in 1.022 groups digits, while 12,5 in a tab table can only be a decimal
// comma. With nothing else to go by, 1,250 is 1250, and a decimal mark set to comma makes it 1.25.
// The notes name what departs from commas and decimal points, so that a wrong guess can be seen.
TEST(TableReader, DecimalMarksAndThousands) {
  expect_reads_noted({
      // A spreadsheet's #.##0 writes meuse's zinc 1022 as 1.022 beside 11,7.
      {"a dot between groups of three beside decimal commas", "id;Zn;Cd\nA;1.022;11,7\nB;640;8,6\nC;12.345,6;0,2\n",
       {{}, "id"}, options(),
       "names: id|Zn|Cd\nlines: 2 3 4\nids: A|B|C\nZn: 1022 640 12345.6\nCd: 11.7 8.6 0.2\n"
       "says: t.csv: fields separated by semicolons, a decimal comma, \".\" between groups of three digits\n"},
      {"a quoted comma between groups of three in a comma table", "id,Zn\nA,\"1,234\"\nB,\"12,345.5\"\nC,7\n",
       {{}, "id"}, options(),
       "names: id|Zn\nlines: 2 3 4\nids: A|B|C\nZn: 1234 12345.5 7\n"
       "says: t.csv: \",\" between groups of three digits\n"},
      {"a blank or a narrow no-break space between groups", "Zn\tCu\n1 234\t1\n12\u202f345.5\t2\n", {}, options(),
       "names: Zn|Cu\nlines: 2 3\nZn: 1234 12345.5\nCu: 1 2\n"
       "says: t.csv: fields separated by tabs, \" \" between groups of three digits\n"},
      {"a decimal comma found in a tab table", "Cu\tZn\n12,5\t3\n", {}, options(),
       "names: Cu|Zn\nlines: 2\nCu: 12.5\nZn: 3\nsays: t.csv: fields separated by tabs, a decimal comma\n"},
      {"--decimal comma where the table cannot tell", "Cu\tZn\n1,250\t3\n", {}, with_decimal(DecimalMark::comma),
       "names: Cu|Zn\nlines: 2\nCu: 1.25\nZn: 3\nsays: t.csv: fields separated by tabs, a decimal comma\n"},
      {"without it, three digits after a comma group thousands", "Cu\tZn\n1,250\t3\n", {}, options(),
       "names: Cu|Zn\nlines: 2\nCu: 1250\nZn: 3\n"
       "says: t.csv: fields separated by tabs, \",\" between groups of three digits\n"},
      {"--decimal point on a semicolon table", "Cu;Zn\n1.5;2\n", {}, with_decimal(DecimalMark::point),
       "names: Cu|Zn\nlines: 2\nCu: 1.5\nZn: 2\nsays: t.csv: fields separated by semicolons\n"},
      {"U+2212 is a minus sign", "Cu\n\u22125\n2\n", {}, options(), "names: Cu\nlines: 2 3\nCu: -5 2\n"},
      {"U+2212 under --negatives detection-limit", "Cu\n\u22125\n2\n", {},
       options(DetectionRule::half, NegativeRule::detection_limit), "names: Cu\nlines: 2 3\nCu: <2.5 2\n"},
  });
}

// A lone byte B5 is not valid UTF-8, which is what tells the first table from UTF-8; its names
// come out converted. The unit is taken from the end of the name, here µg/g and °C. The literal is
// broken before "C" because C is a hexadecimal digit and would be read as part of the escape.
TEST(TableReader, Encodings) {
  // The Windows-1252 bytes B5 and B0 are the micro and degree signs.
  expect_reads_noted({
      {"Windows-1252 names are written as UTF-8", "id;Cu \xB5g/g;T \xB0" "C\nA;1,5;12\n", {{}, "id"}, options(),
       "names: id|Cu \u00b5g/g|T \u00b0C\nlines: 2\nids: A\nCu \u00b5g/g: 1.5\nT \u00b0C: 12\n"
       "unit Cu \u00b5g/g: \u00b5g/g\nunit T \u00b0C: \u00b0C\n"
       "says: t.csv: read as Windows-1252, fields separated by semicolons, a decimal comma\n"},
      {"UTF-16 LE with its byte-order mark", utf16("Cu,Zn\r\n1,2\r\n3,4\r\n", true), {}, options(),
       "names: Cu|Zn\nlines: 2 3\nCu: 1 3\nZn: 2 4\nsays: t.csv: read as UTF-16 LE\n"},
      {"UTF-16 BE with its byte-order mark", utf16("Cu,Zn\n1,2\n", false), {}, options(),
       "names: Cu|Zn\nlines: 2\nCu: 1\nZn: 2\nsays: t.csv: read as UTF-16 BE\n"},
      {"UTF-8 with a byte-order mark, as ever", "\xEF\xBB\xBF" "Cu \u00b5g/g\n1\n", {}, options(),
       "names: Cu \u00b5g/g\nlines: 2\nCu \u00b5g/g: 1\nunit Cu \u00b5g/g: \u00b5g/g\n"},
  });
}

TEST(TableReader, PreambleUnitsAndLimits) {
  ReadOptions skip = options();
  skip.skip = 2;
  expect_reads_noted({
      {"a units row under the header, a trailing delimiter past it", "id,Cu,Zn\n,ppm,(ppb),\nA,1,2\n", {{}, "id"}, options(),
       "names: id|Cu|Zn\nlines: 3\nids: A\nCu: 1\nZn: 2\nunit Cu: ppm\nunit Zn: (ppb)\n"
       "says: t.csv:2: the units of the columns, not data\n"},
      {"units in the names", "Zn ppm,Cu_ppm,Pb (ppm),As [ppb],Hole_mm,Sn_2\n1,2,3,4,5,6\n", {}, options(),
       "names: Zn ppm|Cu_ppm|Pb (ppm)|As [ppb]|Hole_mm|Sn_2\nlines: 2\nZn ppm: 1\nCu_ppm: 2\nPb (ppm): 3\n"
       "As [ppb]: 4\nHole_mm: 5\nSn_2: 6\nunit Zn ppm: ppm\nunit Cu_ppm: ppm\nunit Pb (ppm): ppm\n"
       "unit As [ppb]: ppb\nunit Hole_mm: mm\n"},
      {"a certificate's preamble above the header",
       "Certificate of Analysis,,\nClient: ACME,,\nDate,2024-03-01,\nSample,Cu,Zn\nS1,1,2\nS2,3,4\n",
       {{}, "Sample"}, options(),
       "names: Sample|Cu|Zn\nlines: 5 6\nids: S1|S2\nCu: 1 3\nZn: 2 4\n"
       "says: t.csv:1: lines 1 to 3 above the header, passed as a preamble\n"},
      {"--skip passes lines before the header", "10 samples\n2 batches, 1 site\nCu,Zn\n1,2\n", {}, skip,
       "names: Cu|Zn\nlines: 4\nCu: 1\nZn: 2\n"},
      {"a detection-limit row gives the limit of a code without one", "id,Cu,Zn\nLOR,5,0.5\nA,BDL,1\nB,10,<0.5\n",
       {{}, "id"}, options(),
       "names: id|Cu|Zn\nlines: 3 4\nids: A|B\nCu: <2.5 10\nZn: 1 <0.25\n"
       "says: t.csv:2: the columns' detection limits (\"LOR\"), not data\n"
       "says: t.csv: Cu: 1 field below an unknown detection limit: the limit taken is 5, the detection-limit "
       "row's\n"},
  });
}

// A code without a limit borrows one from its column. If the column states a single limit, such as
// <5, that is taken; if it states none, or both <2 and <5, the least plain number is taken, 4 in
// the case here, and not the 2 of "<2". The borrowed limit then follows the detection rule. With
// nothing to borrow the field holds NaN but still counts as below detection.
TEST(TableReader, LaboratoryCodes) {
  ReadOptions codes = options();
  // -999 would otherwise be read as an ordinary number. "Pending" matches "pending" in the table,
  // so these codes ignore letter case like the built-in ones.
  codes.missing_codes = {"-999", "Pending"};
  expect_reads_noted({
      {"each code for below an unknown limit, the column's one stated limit taken",
       "Cu\n<LOD\n< DL\n<lor\nBDL\nbdl\nND\nn.d.\nnd\nNot Detected\n<5\n12\n", {}, options(),
       "names: Cu\nlines: 2 3 4 5 6 7 8 9 10 11 12\nCu: <2.5 <2.5 <2.5 <2.5 <2.5 <2.5 <2.5 <2.5 <2.5 <2.5 12\n"
       "says: t.csv: Cu: 9 fields below an unknown detection limit: the limit taken is 5, the limit the column "
       "states\n"},
      {"no limit stated: the column's least value", "Cu\nBDL\n3\n7\n", {}, options(),
       "names: Cu\nlines: 2 3 4\nCu: <1.5 3 7\n"
       "says: t.csv: Cu: 1 field below an unknown detection limit: the limit taken is 3, the column's least value\n"},
      {"two limits stated: the least value", "Cu\nND\n<2\n<5\n4\n", {}, options(DetectionRule::value),
       "names: Cu\nlines: 2 3 4 5\nCu: <4 <2 <5 4\n"
       "says: t.csv: Cu: 1 field below an unknown detection limit: the limit taken is 4, the column's least value\n"},
      {"no limit at all: left out", "Cu\nND\nNA\n", {{"Cu"}, {}}, options(),
       "names: Cu\nlines: 2 3\nCu: <NaN NA\nsays: t.csv: Cu: 1 field below an unknown detection limit: no limit "
       "known, left out\n"},
      {"--missing codes, a number among them", "Cu\n-999\npending\n4\n", {{"Cu"}, {}}, codes,
       "names: Cu\nlines: 2 3 4\nCu: NA NA 4\n"},
  });
}

// The border is a tenth of the fields: one word in ten is not more than a tenth, so Hg stays a
// column of numbers with one field missing, while two words in four make it text. This holds for
// columns the reader chose itself; in a column asked for by name a single such word is an error.
TEST(TableReader, StrayWordsInAColumnOfNumbers) {
  expect_reads_noted({
      {"a word in nine numbers is missing, counted and named",
       "id,Hg,site\nA,1,N\nB,2,N\nC,3,S\nD,pending,S\nE,5,S\nF,6,S\nG,7,S\nH,8,S\nI,9,S\nJ,10,S\n", {{}, "id"},
       options(),
       "names: id|Hg|site\nlines: 2 3 4 5 6 7 8 9 10 11\nids: A|B|C|D|E|F|G|H|I|J\nHg: 1 2 3 NA 5 6 7 8 9 10\n"
       "note: t.csv:2:site: \"N\" is not a number; the column is left out\nnot read Hg: 1\n"
       "says: t.csv: Hg: \"pending\" once, first on line 5: not numbers, read as missing\n"},
      {"more than a tenth of words: the column is text", "Hg\n1\nx\n3\nx\n", {}, options(),
       "names: Hg\nlines: 2 3 4 5\nnote: t.csv:3:Hg: \"x\" is not a number; the column is left out\n"},
  });
}

TEST(TableReader, SpreadsheetLeftovers) {
  expect_reads_noted({
      {"a quoted field may hold 100 line ends", "id,Cu\n\"" + lines_of_x(100) + "\",1\nB,2\n", {{}, "id"}, options(),
       "names: id|Cu\nlines: 2 103\nids: " + lines_of_x(100) + "|B\nCu: 1 2\n"},
      {"columns with neither name nor value are dropped", "id,Cu,,\nA,1,,\n,,,\nB,2,,\n", {{}, "id"}, options(),
       "names: id|Cu\nlines: 2 4\nids: A|B\nCu: 1 2\n"},
      {"a column without a name but with values stays", "id,,Cu\nA,5,1\n", {{}, "id"}, options(),
       "names: id|2|Cu\nlines: 2\nids: A\n2: 5\nCu: 1\n"},
      // R's write.table writes no name above the row names.
      {"a header one name short of every line: row names first", "\"Zn\" \"Cu\"\n\"1\" 5 7\n\"2\" 6 8\n", {{}, "1"},
       options(), "names: 1|Zn|Cu\nlines: 2 3\nids: 1|2\nZn: 5 6\nCu: 7 8\nsays: t.csv: fields separated by blanks\n"
       "says: t.csv:1: the header names one column fewer than the lines below: the first column holds row names\n"},
  });
}

// Short rows fill the first lines: they fit under any delimiter, so the
// header decides, and the full rows below read as the header says.
TEST(TableReader, ShortRowsDoNotChangeTheDelimiter) {
  // full_values holds what the last row should give in the table's last columns, from left to
  // right.
  struct Case {
    const char* name;
    std::string header, short_row, full_row;
    std::vector<std::string> names;
    std::vector<float> full_values;
  };
  const Case cases[] = {
      {"semicolons with decimal commas", "id;Cu;Zn;Pb", "A;1,5", "B;2,5;3,5;4,5", {"id", "Cu", "Zn", "Pb"},
       {2.5f, 3.5f, 4.5f}},
      {"tabs with names holding blanks", "Nd ppm\tCu ppm\tZn ppm", "5", "1\t2\t3", {"Nd ppm", "Cu ppm", "Zn ppm"},
       {1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::string text = c.header + "\n";
    // Thirty short rows put the full row far down, where a choice made from the first lines would
    // not see it.
    for (int i = 0; i < 30; ++i) text += c.short_row + "\n";
    text += c.full_row + "\n";
    auto result = geoscreen::read_table_text("t.csv", text, {}, options());
    ASSERT_TRUE(result.table) << c.name << ": " << result.error->to_string();
    Table table = *result.table;
    EXPECT_EQ(table.names, c.names) << c.name;
    ASSERT_EQ(table.lines.size(), 31u) << c.name;
    // The expected values are lined up with the end of the column list, so text columns the reader
    // set aside in front do not matter. With too few columns the subtraction wraps round and at()
    // below throws, which fails the test.
    const std::size_t first = table.columns.size() - c.full_values.size();
    for (std::size_t j = 0; j < c.full_values.size(); ++j) {
      auto& column = table.columns.at(first + j);
      // back() is the full row's field only when the column has all 31 rows, 30 short and one
      // full.
      geoscreen::fill_missing_tail(column, 31);
      EXPECT_EQ(column.values.back(), c.full_values[j]) << c.name << " " << column.name;
      // The short rows fill the first of these columns only.
      EXPECT_EQ(column.kinds.front(), j == 0 ? FieldKind::number : FieldKind::missing) << c.name << " " << column.name;
    }
  }
}

// The request "zn" finds "Zn ppm" and "CU" finds "Cu_ppm", with case and unit set aside, and the
// same goes for the id. An exact match is looked for first, or a table with both Zn and zn would
// leave "zn" undecided; two names that match equally loosely are an error, tested below.
TEST(TableReader, ColumnsByCaseAndUnit) {
  const std::string table = "id,Zn ppm,Cu_ppm,Pb\nA,1,2,3\n";
  expect_reads({
      {"a unit part and letter case ignored", table, {{"zn", "CU"}, "ID"}, options(),
       "names: id|Zn ppm|Cu_ppm|Pb\nlines: 2\nids: A\nZn ppm: 1\nCu_ppm: 2\n"},
      {"an exact name first", "Zn,zn\n1,2\n", {{"zn"}, {}}, options(), "names: Zn|zn\nlines: 2\nzn: 2\n"},
  });
}

// An unclosed quote is reported where it opens, not where the reader gives up, because the opening
// is what the user must find. The limits are tested one step beyond: 101 line ends, and 65537
// bytes for 64 KiB. In the case that no delimiter fits, blanks split the header into 2 fields but
// the lines into 4.
TEST(TableReader, LocatedErrorsOfTheLayout) {
  const ErrorCase cases[] = {
      {"an unclosed quote in the id column", "id,Cu\n\"A1,5\nA2,6\nA3,7\n", {{}, "id"},
       "t.csv:2:id: quote opened here is never closed"},
      {"an unclosed quote in a text column", "id,note,Cu\nA,\"broken,1\nB,x,2\n", {{}, "id"},
       "t.csv:2:note: quote opened here is never closed"},
      {"a quote open over more than 100 line ends", "id,Cu\n\"" + lines_of_x(101) + "\",1\n", {{}, "id"},
       "t.csv:2:id: quote opened here is never closed"},
      {"a quote open over more than 64 KiB", "id,Cu\n\"" + std::string(65537, 'x') + "\",1\n", {{}, "id"},
       "t.csv:2:id: quote opened here is never closed"},
      // Not a stray word either: read as missing, the value would be lost in silence.
      {"a dot that groups nothing beside decimal commas", "Zn;Cd\n1.5;2,5\n2,5;3,5\n", {},
       "t.csv:2:Zn: \"1.5\" is not a number: the table's decimal mark is a comma (--decimal point reads points)"},
      {"a decimal comma beside points", "Cu\tZn\n1.5\t2\n12,5\t3\n", {},
       "t.csv:3:Cu: \"12,5\" is not a number: the table's decimal mark is a point (--decimal comma reads commas)"},
      {"a word in a column asked for", "Hg\n1\n2\npending\n", {{"Hg"}, {}}, "t.csv:4:Hg: \"pending\" is not a number"},
      {"two columns alike", "Zn ppm,Zn (ppb)\n1,2\n", {{"zn"}, {}},
       "t.csv:1: the column \"zn\" could be \"Zn ppm\" or \"Zn (ppb)\"; name it as the header does"},
      {"no delimiter fits", "a b\n1 2 3 4\n5 6 7 8\n9 10 11 12\n", {},
       "t.csv:1: no delimiter splits the lines under the header into its fields or fewer (tried tab, semicolon, "
       "comma and blanks); name it with --delimiter"},
      {"a non-empty field past the header's last column", "a,b\n3,4,\n5,6,7\n", {},
       "t.csv:3:3: \"7\" is past the last column (the table has 2)"},
  };
  for (const auto& c : cases) {
    auto result = geoscreen::read_table_text("t.csv", c.text, c.choice, options());
    EXPECT_FALSE(result.table) << c.name;
    ASSERT_TRUE(result.error) << c.name;
    EXPECT_EQ(result.error->to_string(), c.expected) << c.name;
  }
}

// The meuse survey as R's write.csv and write.csv2 write it, and as a
// Windows spreadsheet exports it (Windows-1252, a units row, 1.022 for
// 1022 with decimal commas): the same columns, each with the same summary,
// number for number (tests/geoscreen/data/meuse-tables.sh made the files).
TEST(TableReader, TheSameSurveyReadThreeWays) {
  const std::string data = std::string(GEO_SOURCE_DIR) + "/tests/geoscreen/data/";
  struct Read {
    std::vector<std::string> names;
    std::vector<geoscreen::ColumnAnalysis> columns;
  };
  // The lambda returns a value, so ASSERT macros, which return nothing, cannot be used in it. A
  // failed read is recorded with ADD_FAILURE and an empty Read comes back, which the code below
  // has to allow for.
  const auto screened = [&](const std::string& file) {
    auto result = geoscreen::read_table(data + file, {}, {});
    Read read;
    if (!result.table) {
      ADD_FAILURE() << result.error->to_string();
      return read;
    }
    Table& table = *result.table;
    for (auto& column : table.columns) {
      // Padded before the analysis, so that each column goes in with one field per row, its
      // missing tail included.
      geoscreen::fill_missing_tail(column, table.lines.size());
      read.names.push_back(column.name);
      read.columns.push_back(geoscreen::analyse_column(column, {}));
    }
    EXPECT_EQ(table.lines.size(), 155u) << file;
    return read;
  };
  const Read csv = screened("meuse.csv");
  // Every column of numbers but the row names (the id) and the
  // coordinates; landuse holds words.
  EXPECT_EQ(joined(csv.names), "cadmium|copper|lead|zinc|elev|dist|om|ffreq|soil|lime|dist.m");
  // meuse's largest zinc is 1839 mg/kg (summary(meuse$zinc) in R).
  ASSERT_EQ(csv.columns.size(), 11u);
  // Column 3 is zinc and column 6 om in the list of names above. The sorted values ascend, so the
  // last is the largest.
  EXPECT_EQ(csv.columns[3].sorted_values.back(), 1839.0f);
  EXPECT_EQ(csv.columns[6].counts.missing, 2);  // om has two NA
  for (const char* file : {"meuse-csv2.csv", "meuse-spreadsheet.csv"}) {
    const Read other = screened(file);
    EXPECT_EQ(other.names, csv.names) << file;
    // Bounded by both lists, so that a file that failed to read, or gave fewer columns, is
    // reported by the comparison of names and does not lead to an index out of range.
    for (std::size_t j = 0; j < csv.columns.size() && j < other.columns.size(); ++j) {
      const auto expected = geoscreen::summary_values(csv.columns[j]);
      const auto got = geoscreen::summary_values(other.columns[j]);
      for (std::size_t f = 0; f < expected.size(); ++f) {
        // The unit is the one field that may differ, as the spreadsheet export has a units row;
        // its units are checked at the end.
        if (geoscreen::summary_fields[f] == "unit") continue;
        EXPECT_EQ(got[f], expected[f]) << file << " " << csv.names[j] << " " << geoscreen::summary_fields[f];
      }
      // The summary could agree while single values differ, so the values themselves are compared
      // too, exactly. A 1.022 taken for a decimal number would show here.
      EXPECT_EQ(other.columns[j].sorted_values, csv.columns[j].sorted_values) << file << " " << csv.names[j];
    }
  }
  const Read spreadsheet = screened("meuse-spreadsheet.csv");
  // Asserted because the lines below index the columns directly, and a failed read returns none.
  ASSERT_EQ(spreadsheet.columns.size(), 11u);
  // The unit is kept as the file writes it and the values are not rescaled: cadmium is in µg/g and
  // zinc in mg/kg, which are the same proportion.
  EXPECT_EQ(spreadsheet.columns[0].unit, "\u00b5g/g");
  EXPECT_EQ(spreadsheet.columns[3].unit, "mg/kg");
}
