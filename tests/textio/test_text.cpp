// In-place tidying of typed text fields: packl, upcase, justl.
#include "textio/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A field is held in a std::string of its declared length; the routine sees
// only the first `length` characters of it.
struct CountCase {
  std::string field;
  std::int16_t length;
  std::string expected;
  std::int16_t expected_count;
};

TEST(Packl, RemovesBlanksAndCountsTheRest) {
  const CountCase cases[] = {
      // field           length  expected         count
      {"A B  C", 6, "ABC   ", 3},
      {"      ", 6, "      ", 0},
      {"ABCDEF", 6, "ABCDEF", 6},
      {"  ab.dat      ", 14, "ab.dat        ", 6},
      {"A\tB", 3, "A\tB", 3},      // a tab is an ordinary character
      {"x y", 0, "x y", 0},        // length 0 leaves the field alone
      {"A B C D", 3, "AB  C D", 2},  // nothing beyond length is touched
      {" \x82 \xe9", 4, "\x82\xe9  ", 2},
  };
  for (const auto& c : cases) {
    std::string field = c.field;
    std::int16_t count = -1;
    textio::packl(field.data(), c.length, count);
    EXPECT_EQ(field, c.expected) << "field <" << c.field << "> length " << c.length;
    EXPECT_EQ(count, c.expected_count) << "field <" << c.field << "> length " << c.length;
  }
}

TEST(Justl, RemovesLeadingBlanksAndCountsToTheLastNonBlank) {
  const CountCase cases[] = {
      // field           length  expected         count
      {"  AB C  ", 8, "AB C    ", 4},
      {"AB  ", 4, "AB  ", 2},
      {"    ", 4, "    ", 0},
      {"", 0, "", 0},
      {"   x", 4, "x   ", 1},
      {"\tA ", 3, "\tA ", 2},     // a leading tab is not a blank
      {" A  B", 3, "A   B", 1},   // the fifth character lies outside length
      {"  x", 0, "  x", 0},       // length 0 leaves the field alone
      {"   X", 3, "   X", 0},     // blank within length: untouched, whatever follows
      {"  Copper (ppm)                   ", 33, "Copper (ppm)                     ", 12},
  };
  for (const auto& c : cases) {
    std::string field = c.field;
    std::int16_t count = -1;
    textio::justl(field.data(), c.length, count);
    EXPECT_EQ(field, c.expected) << "field <" << c.field << "> length " << c.length;
    EXPECT_EQ(count, c.expected_count) << "field <" << c.field << "> length " << c.length;
  }
}

TEST(Upcase, ChangesOnlyAToZWithinLength) {
  const struct {
    std::string field;
    std::int16_t length;
    std::string expected;
  } cases[] = {
      // field     length  expected
      {"abc1z{", 6, "ABC1Z{"},
      {"`az@", 4, "`AZ@"},      // the neighbours of a and z stay
      {"\x82\xe1x", 3, "\x82\xe1X"},  // bytes 128-255 stay
      {"yes", 1, "Yes"},
      {"no", 0, "no"},
  };
  for (const auto& c : cases) {
    std::string field = c.field;
    textio::upcase(field.data(), c.length);
    EXPECT_EQ(field, c.expected) << "field <" << c.field << "> length " << c.length;
  }
}

}  // namespace
