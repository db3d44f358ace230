// Free format: records written without a layout (a blank, then the items;
// integers in 11 places, reals in 16, one blank between two numbers) and
// values read without one (separators, nulls, repeats, spanning lines).
#include "textio/free_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/textio/collected_records.h"

namespace {

using textio::InItem;
using textio::Outcome;
using textio::OutItem;

using Records = test_textio::CollectedRecords;

const std::string int3 = "          3";        // I11 of 3
const std::string one = "      1.00000000";     // free-format real 1.0
const std::string zero = "  0.00000000E-01";    // free-format real 0.0

struct WriteCase {
  const char* name;
  std::vector<OutItem> items;
  std::vector<std::string> records;
};

std::string times(const std::string& field, int n, const std::string& between) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? between : "") + field;
  return s;
}

TEST(FreeWrite, BuildsTheRecords) {
  std::vector<OutItem> sixty_one_reals(61, OutItem(1.0f));
  const WriteCase cases[] = {
      {"integer then real", {std::int16_t{3}, 1.0f}, {" " + int3 + " " + one}},
      {"one text", {"What is it?"}, {" What is it?"}},
      {"text then number: no blank between", {"x", std::int16_t{3}}, {" x" + int3}},
      {"number then text then number", {std::int16_t{3}, "x", std::int16_t{3}},
       {" " + int3 + "x" + int3}},
      {"zero", {0.0f}, {" " + zero}},
      {"32-bit count", {std::int32_t{40000}}, {" " + std::string(6, ' ') + "40000"}},
      {"no items", {}, {" "}},
      // 1 + 16 + 59 * 17 = 1020 places hold 60 reals; the 61st starts a
      // new record, after its leading blank and without a separating one.
      {"reals past the record length", sixty_one_reals,
       {" " + times(one, 60, " "), " " + one}},
  };
  for (const auto& c : cases) {
    Records out;
    EXPECT_EQ(textio::write_free_items(c.items, out), textio::kOk) << c.name;
    EXPECT_EQ(out.lines, c.records) << c.name;
  }
}

TEST(FreeWrite, TextFillingTheRecordExactly) {
  const std::string text(1023, 't');
  Records out;
  EXPECT_EQ(textio::write_free_items(std::vector<OutItem>{std::string_view(text)}, out),
            textio::kOk);
  EXPECT_EQ(out.lines, std::vector<std::string>{" " + text});
}

// Reads of three values from a block of input, each value starting as -9
// so that a value left alone by a null or by '/' shows.
struct ReadCase {
  const char* input;
  std::vector<float> expected;
  Outcome outcome = textio::kOk;
};

template <class T>
Outcome read_three(const std::string& input, std::vector<T>& values) {
  values.assign(3, T(-9));
  std::vector<InItem> items(values.begin(), values.end());
  textio::MemorySource source(input);
  return textio::read_free_items(items, source);
}

const float unchanged = -9;

TEST(FreeRead, IntegersSeparatorsNullsAndRepeats) {
  const ReadCase cases[] = {
      {"1 2 3\r\n", {1, 2, 3}},
      {"1,2,3\r\n", {1, 2, 3}},
      {" 1 , 2 ,3 \r\n", {1, 2, 3}},
      {"\t1\t2\t3\r\n", {1, 2, 3}},
      {"12, 7 / 9\r\n", {12, 7, unchanged}},
      {"/\r\n", {unchanged, unchanged, unchanged}},
      {",5,6\r\n", {unchanged, 5, 6}},
      {"1,,3\r\n", {1, unchanged, 3}},
      {"1, ,3\r\n", {1, unchanged, 3}},
      {"1,,,\r\n", {1, unchanged, unchanged}},
      {"2*7 8\r\n", {7, 7, 8}},
      {"3*4\r\n", {4, 4, 4}},
      {"5*4\r\n", {4, 4, 4}},
      {"2* 8\r\n", {unchanged, unchanged, 8}},
      {"1 2*\r\n", {1, unchanged, unchanged}},
      {"2*1,3\r\n", {1, 1, 3}},
      // Counts of any size fill the places left, and no more.
      {"1000001*5\r\n", {5, 5, 5}},
      {"1 99999999999999999999*5\r\n", {1, 5, 5}},
      {"1000001* 8\r\n", {unchanged, unchanged, unchanged}},
      {"+5 -0 -32768\r\n", {5, 0, -32768}},
      {"32767\r\n\r\n 2\r\n3\r\n", {32767, 2, 3}},  // spanning lines, a blank one skipped
      {"1,\r\n,3\r\n", {1, unchanged, 3}},          // a line end is a blank
      {"1 2\r\n", {1, 2, unchanged}, textio::kEnd},
      {"", {unchanged, unchanged, unchanged}, textio::kEnd},
      {"\r\n\r\n", {unchanged, unchanged, unchanged}, textio::kEnd},
      {"1\r\n\x1a\r\n", {1, unchanged, unchanged}, textio::kEnd},
      {"1 2\n", {unchanged, unchanged, unchanged}, textio::kErrorNoLineEnd},
      {"1 2", {unchanged, unchanged, unchanged}, textio::kErrorNoLineEnd},
  };
  for (const auto& c : cases) {
    std::vector<std::int16_t> values;
    EXPECT_EQ(read_three(c.input, values), c.outcome) << "<" << c.input << ">";
    EXPECT_EQ(std::vector<float>(values.begin(), values.end()), c.expected) << "<" << c.input << ">";
  }
}

TEST(FreeRead, Reals) {
  const ReadCase cases[] = {
      {"3*1.5\r\n", {1.5f, 1.5f, 1.5f}},
      {"1000001*5\r\n", {5.0f, 5.0f, 5.0f}},
      {"2 2147483648*0.5\r\n", {2.0f, 0.5f, 0.5f}},
      {"1.5 -2 3e2\r\n", {1.5f, -2.0f, 300.0f}},
      {"1d2 1D-1 2+3\r\n", {100.0f, 0.1f, 2000.0f}},
      {"1.e1 .5 -.25\r\n", {10.0f, 0.5f, -0.25f}},
      {"0.1 -2.5E-1 7E+0\r\n", {0.1f, -0.25f, 7.0f}},
      {"1e-50 -0 +.125\r\n", {0.0f, -0.0f, 0.125f}},
      {"101 7\r\n100\r\n", {101.0f, 7.0f, 100.0f}},
  };
  for (const auto& c : cases) {
    std::vector<float> values;
    EXPECT_EQ(read_three(c.input, values), c.outcome) << "<" << c.input << ">";
    EXPECT_EQ(values, c.expected) << "<" << c.input << ">";
  }
}

struct ErrorCase {
  const char* value;
  Outcome as_integer;
  Outcome as_real;
};

TEST(FreeRead, ValuesThatAreNotNumbers) {
  const ErrorCase cases[] = {
      // value    integer item                     real item
      {"12.0", textio::kErrorIntegerDigits, textio::kOk},
      {"four", textio::kErrorIntegerDigits, textio::kErrorRealInvalid},
      {"1e3", textio::kErrorIntegerDigits, textio::kOk},
      {"40000", textio::kErrorIntegerRange, textio::kOk},
      {"32768", textio::kErrorIntegerRange, textio::kOk},
      {"-32769", textio::kErrorIntegerRange, textio::kOk},
      {"99999999999999999999", textio::kErrorIntegerRange, textio::kOk},
      {"-", textio::kErrorSignOnly, textio::kErrorSignOnly},
      {"+", textio::kErrorSignOnly, textio::kErrorSignOnly},
      {".", textio::kErrorIntegerDigits, textio::kErrorRealInvalid},
      {"1.2.3", textio::kErrorIntegerDigits, textio::kErrorRealInvalid},
      {"1e", textio::kErrorIntegerDigits, textio::kErrorRealInvalid},
      {"1e+", textio::kErrorIntegerDigits, textio::kErrorRealInvalid},
      {"1ee2", textio::kErrorIntegerDigits, textio::kErrorRealInvalid},
      {"1E99", textio::kErrorIntegerDigits, textio::kErrorRealInvalid},
      {"e5", textio::kErrorIntegerDigits, textio::kErrorRealInvalid},
      {"0x10", textio::kErrorIntegerDigits, textio::kErrorRealInvalid},
      {"inf", textio::kErrorIntegerDigits, textio::kErrorRealInvalid},
      {"nan", textio::kErrorIntegerDigits, textio::kErrorRealInvalid},
      {"1*", textio::kOk, textio::kOk},  // one null
      {"*5", textio::kErrorIntegerDigits, textio::kErrorRealInvalid},
      {"0*5", textio::kErrorIntegerDigits, textio::kErrorRealInvalid},
      {"1.5*2", textio::kErrorIntegerDigits, textio::kErrorRealInvalid},
  };
  for (const auto& c : cases) {
    std::string line = std::string(c.value) + "\r\n";
    std::int16_t integer = 0;
    float real = 0;
    textio::MemorySource integer_source(line), real_source(line);
    EXPECT_EQ(textio::read_free_items(std::vector<InItem>{integer}, integer_source), c.as_integer)
        << c.value;
    EXPECT_EQ(textio::read_free_items(std::vector<InItem>{real}, real_source), c.as_real)
        << c.value;
  }
}

// The rest of a line is dropped at the end of a read: the next read starts
// with the next line.
TEST(FreeRead, EachReadStartsOnANewLine) {
  textio::MemorySource source("1 2 3 4 5\r\n6 7\r\n");
  std::int16_t a = 0, b = 0, c = 0;
  EXPECT_EQ(textio::read_free_items(std::vector<InItem>{a, b}, source), textio::kOk);
  EXPECT_EQ(textio::read_free_items(std::vector<InItem>{c}, source), textio::kOk);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 6);
  EXPECT_EQ(textio::read_free_items(std::vector<InItem>{c}, source), textio::kEnd);
}

// An array of reals takes one value per element, in order.
TEST(FreeRead, ArrayItemTakesOneValuePerElement) {
  float row[4] = {-9, -9, -9, -9};
  float after = -9;
  textio::MemorySource source("1 2\r\n3 4 5\r\n");
  EXPECT_EQ(textio::read_free_items(std::vector<InItem>{std::span<float>(row), after}, source),
            textio::kOk);
  EXPECT_EQ(std::vector<float>(row, row + 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(after, 5);
}

// A value that cannot be a number fails the read at that value; the
// values before it are already stored.
TEST(FreeRead, ValuesBeforeAnErrorAreKept) {
  std::vector<float> values;
  EXPECT_EQ(read_three("103 abc 5\r\n", values), textio::kErrorRealInvalid);
  EXPECT_EQ(values, (std::vector<float>{103, unchanged, unchanged}));
}

TEST(FreeRead, QuotedTextIntoATextItem) {
  char field[6];
  textio::MemorySource source("'it''s' x\r\n");
  EXPECT_EQ(textio::read_free_items(std::vector<InItem>{textio::TextField{field, 6}}, source),
            textio::kOk);
  EXPECT_EQ(std::string(field, 6), "it's  ");
}

}  // namespace
