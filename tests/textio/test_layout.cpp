// Layout strings: what they accept, and the records a write or read walks
// out of them. Expected records are put together by hand from the field
// rules (Iw right-justified with asterisks on overflow, Aw cut or padded,
// Gw.d of a value from 0.1 to 10^d as F(w-4).(d-E) and four blanks).
#include "textio/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/textio/collected_records.h"

namespace {

using textio::InItem;
using textio::Layout;
using textio::Outcome;
using textio::OutItem;

using Records = test_textio::CollectedRecords;

Layout parsed(std::string_view text) {
  Layout layout;
  EXPECT_EQ(textio::parse_layout(text, layout), textio::kOk) << text;
  return layout;
}

std::string blanks(std::size_t n) { return std::string(n, ' '); }

const std::string_view name33 = "Copper in stream sediments (ppm) ";  // 33 characters
const std::string_view name14 = "NEW.DAT       ";

TEST(LayoutSyntax, AcceptsTheNotationInUse) {
  const char* accepted[] = {
      "(A14)", "(a1)", "( I3 , ': ' ,3G12.4 )", "(\tI3)", "('a'/'b')", "(//)", "('x'//)",
      "(2I3)", "('it''s')", "(1X,I5,' lines written to ',A14/)", "(F10.5,E12.4,g15.5)",
      "(4X,2(2X,G14.5,2X,G14.5,4X))", "(2(3(I2)))", "(A)", "('')", "()",
  };
  for (const char* text : accepted) {
    Layout layout;
    EXPECT_EQ(textio::parse_layout(text, layout), textio::kOk) << text;
  }
}

// Groups nested depth deep around one I1.
std::string nested(int depth) {
  return "(" + [&] {
    std::string inner = "I1";
    for (int i = 0; i < depth; ++i) inner = "1(" + inner + ")";
    return inner;
  }() + ")";
}

TEST(LayoutSyntax, AcceptsGroupsSixteenDeep) {
  Layout layout;
  EXPECT_EQ(textio::parse_layout(nested(16), layout), textio::kOk);
}

TEST(LayoutSyntax, RejectsMalformedStrings) {
  const std::string rejected[] = {
      "",        "I3",      "(I3",     "(I3))",   "(,I3)",     "(I3,)",   "(I3,,I3)",
      "(Q3)",    "(F10)",   "(G12.)",  "(I)",     "(X)",       "(0X)",    "(I0)",
      "('abc)",  "(I3 I3)", "(2(I3)",  "(I3)x",   "(3)",       "(I3.2)",  "(A1.1)",
      "(2000X)", nested(17),
  };
  for (const std::string& text : rejected) {
    Layout layout;
    EXPECT_EQ(textio::parse_layout(text, layout), textio::kErrorLayoutSyntax) << text;
  }
}

struct WriteCase {
  const char* layout;
  std::vector<OutItem> items;
  std::vector<std::string> records;
};

TEST(LayoutWrite, BuildsTheRecords) {
  const std::string g1 = "    1.0000    ", g2 = "    2.0000    ", g3 = "    3.0000    ",
                    g4 = "    4.0000    ", g5 = "    5.0000    ";
  const WriteCase cases[] = {
      // Integer fields.
      {"(I3)", {std::int16_t{1000}}, {"***"}},
      {"(I1)", {std::int16_t{10}}, {"*"}},
      {"(I2)", {std::int16_t{-5}}, {"-5"}},
      {"(I2)", {std::int16_t{-10}}, {"**"}},
      {"(I3)", {std::int16_t{0}}, {"  0"}},
      {"(I11)", {std::int16_t{5}}, {blanks(10) + "5"}},
      {"(I6)", {std::int16_t{-32768}}, {"-32768"}},
      {"(I5)", {std::int32_t{100000}}, {"*****"}},
      {"(2I3)", {std::int16_t{1}, std::int16_t{22}}, {"  1 22"}},
      // Text fields.
      {"(A14)", {name33}, {std::string(name33.substr(0, 14))}},
      {"(A33)", {name14}, {blanks(19) + std::string(name14)}},
      {"(A30)", {name33}, {std::string(name33.substr(0, 30))}},
      {"(A)", {"abc"}, {"abc"}},
      {"(A1)", {""}, {" "}},
      // Literals, skips and records.
      {"('it''s',2X,'x')", {}, {"it's  x"}},
      {"(3X)", {}, {"   "}},
      {"('a'/'b')", {}, {"a", "b"}},
      {"('a'//'b')", {}, {"a", "", "b"}},
      {"('x'/)", {}, {"x", ""}},
      {"()", {}, {""}},
      {"(1X,I5,' lines written to ',A14/)",
       {std::int16_t{12}, name14},
       {" " + std::string("   12") + " lines written to " + std::string(name14), ""}},
      // The walk goes on past the last value until the next data descriptor.
      {"(4X,2(2X,G14.5,2X,G14.5,4X))",
       {1.0f, 2.0f},
       {blanks(4) + blanks(2) + g1 + blanks(2) + g2 + blanks(4) + blanks(2)}},
      // A fifth value starts a new record at the last group, with its count.
      {"(4X,2(2X,G14.5,2X,G14.5,4X))",
       {1.0f, 2.0f, 3.0f, 4.0f, 5.0f},
       {blanks(4) + blanks(2) + g1 + blanks(2) + g2 + blanks(4) + blanks(2) + g3 + blanks(2) + g4 +
            blanks(4),
        blanks(2) + g5 + blanks(2)}},
      // Without a group the walk starts again at the beginning.
      {"('<',I2,'>')",
       {std::int16_t{1}, std::int16_t{2}, std::int16_t{3}},
       {"< 1>", "< 2>", "< 3>"}},
      // Literals before the first data descriptor are written even with no items.
      {"('Which of the ',I3,' columns?')", {}, {"Which of the "}},
      {"('Too few positive values of ',A5/'Fatal Error. WQX.'/)",
       {"Cu   "},
       {"Too few positive values of Cu   ", "Fatal Error. WQX.", ""}},
  };
  for (const auto& c : cases) {
    Records out;
    EXPECT_EQ(textio::write_with_layout(parsed(c.layout), c.items, out), textio::kOk) << c.layout;
    EXPECT_EQ(out.lines, c.records) << c.layout;
  }
}

struct WriteErrorCase {
  const char* layout;
  std::vector<OutItem> items;
  Outcome error;
};

TEST(LayoutWrite, FailsWithoutWritingPastTheError) {
  const WriteErrorCase cases[] = {
      {"('no fields')", {std::int16_t{1}}, textio::kErrorLayoutNoData},
      {"(I3,2('x'))", {std::int16_t{1}, std::int16_t{2}}, textio::kErrorLayoutNoData},
      {"(I3)", {1.0f}, textio::kErrorLayoutMismatch},
      {"(G12.4)", {std::int16_t{1}}, textio::kErrorLayoutMismatch},
      {"(A3)", {std::int16_t{1}}, textio::kErrorLayoutMismatch},
      {"(1000X,30X)", {}, textio::kErrorRecordTooLong},
      {"(1020X,I5)", {std::int16_t{1}}, textio::kErrorRecordTooLong},
  };
  for (const auto& c : cases) {
    Records out;
    EXPECT_EQ(textio::write_with_layout(parsed(c.layout), c.items, out), c.error) << c.layout;
  }
}

TEST(LayoutWrite, RecordOfTheMaximumLength) {
  Records out;
  EXPECT_EQ(textio::write_with_layout(parsed("(1000X,24X)"), {}, out), textio::kOk);
  EXPECT_EQ(out.lines, std::vector<std::string>{blanks(1024)});
}

// Reads through layouts: each text field gets its characters from one
// field of the record, positions past the end reading as blanks.
struct ReadCase {
  const char* layout;
  std::string input;
  std::vector<std::size_t> field_lengths;
  std::vector<std::string> expected;
};

TEST(LayoutRead, FillsTextFields) {
  const ReadCase cases[] = {
      {"(A14)", "raw.dat\r\n", {14}, {"raw.dat       "}},
      {"(A14)", "\r\n", {14}, {blanks(14)}},
      {"(A14)", "a name longer than fourteen\r\n", {14}, {"a name longer "}},
      {"(A1)", "yes\r\n", {1}, {"y"}},
      {"(A1)", "\r\n", {1}, {" "}},
      {"(A5)", "abcdefg\r\n", {3}, {"cde"}},    // w > L: the rightmost L of the field
      {"(A3)", "abcdefg\r\n", {5}, {"abc  "}},  // w < L: the field, then blanks
      {"(A)", "abcdefg\r\n", {4}, {"abcd"}},
      {"(2X,A3)", "abcdefg\r\n", {3}, {"cde"}},
      {"(A2,A2)", "abcdefg\r\n", {2, 2}, {"ab", "cd"}},
      {"(A3/A3)", "abc\r\ndef\r\n", {3, 3}, {"abc", "def"}},
      {"(2A2)", "ab\r\n", {2, 2}, {"ab", "  "}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> fields;
    for (std::size_t n : c.field_lengths) fields.emplace_back(n, '#');
    std::vector<InItem> items;
    for (auto& f : fields) items.emplace_back(textio::TextField{f.data(), f.size()});
    textio::MemorySource source(c.input);
    EXPECT_EQ(textio::read_with_layout(parsed(c.layout), items, source), textio::kOk) << c.layout;
    EXPECT_EQ(fields, c.expected) << c.layout << " on <" << c.input << ">";
  }
}

Outcome read_one(const Layout& layout, const InItem& item, textio::RecordSource& source) {
  return textio::read_with_layout(layout, std::span(&item, 1), source);
}

TEST(LayoutRead, EveryReadStartsANewRecord) {
  char first[3], second[3];
  textio::MemorySource source("abc\r\ndef\r\n");
  const Layout layout = parsed("(A3)");
  EXPECT_EQ(read_one(layout, InItem(textio::TextField{first, 3}), source),
            textio::kOk);
  EXPECT_EQ(read_one(layout, InItem(textio::TextField{second, 3}), source),
            textio::kOk);
  EXPECT_EQ(std::string(first, 3), "abc");
  EXPECT_EQ(std::string(second, 3), "def");
}

TEST(LayoutRead, Failures) {
  char field[4] = {'#', '#', '#', '#'};
  std::int16_t integer = 0;
  struct Case {
    const char* layout;
    std::string input;
    InItem item;
    Outcome outcome;
  };
  const Case cases[] = {
      {"(A4)", "", InItem(textio::TextField{field, 4}), textio::kEnd},
      {"(A4)", "\x1a\r\n", InItem(textio::TextField{field, 4}), textio::kEnd},
      {"(A4)", "abc", InItem(textio::TextField{field, 4}), textio::kErrorNoLineEnd},
      {"(A4)", "abc\n", InItem(textio::TextField{field, 4}), textio::kErrorNoLineEnd},
      {"('x',A4)", "abc\r\n", InItem(textio::TextField{field, 4}), textio::kErrorLayoutMismatch},
      {"(I3)", "123\r\n", InItem(integer), textio::kErrorLayoutMismatch},
      // With the list done the walk still performs the '/', which meets the end.
      {"(A4/A4)", "abc\r\n", InItem(textio::TextField{field, 4}), textio::kEnd},
      {"(A4/A4)", "abc\r\ndef\r\n", InItem(textio::TextField{field, 4}), textio::kOk},
  };
  for (const auto& c : cases) {
    textio::MemorySource source(c.input);
    EXPECT_EQ(read_one(parsed(c.layout), c.item, source), c.outcome)
        << c.layout << " on <" << c.input << ">";
  }
}

}  // namespace
