// Free-format real values: the text of one value to its correctly rounded
// single-precision value, whichever way the conversion takes.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <string>

#include "textio/free_format.h"

namespace {

using textio::kOk;
using textio::parse_real_value;

float parsed(const std::string& text) {
  float value = -12345.0f;
  EXPECT_EQ(parse_real_value(text, value), kOk) << text;
  return value;
}

// The nearest float by the standard library, the same rule stated once
// more: ties to even, never through a double.
float nearest_float(const std::string& text) {
  float value = 0.0f;
  std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  return value;
}

TEST(RealValues, HandWorkedValues) {
  struct Case {
    const char* text;
    float expected;
  };
  // 2^24 = 16777216 is the last integer before floats skip odd numbers;
  // 16777217 lies halfway between 16777216 and 16777218 and goes to the
  // even significand. 10^10 is the largest exact power of ten.
  const Case cases[] = {
      {"1", 1.0f},
      {"100", 100.0f},
      {"0.5", 0.5f},
      {"+2.5", 2.5f},
      {".25", 0.25f},
      {"7.", 7.0f},
      {"16777216", 16777216.0f},
      {"16777217", 16777216.0f},
      {"16777219", 16777220.0f},
      {"1e10", 1e10f},
      {"1E-10", 1e-10f},
      {"1e11", 1e11f},
      {"2.5D-1", 0.25f},
      {"1.5+3", 1500.0f},
      {"1.5-3", 0.0015f},
      {"0.000000000001", 1e-12f},
      {"00012.500", 12.5f},
      {"0e99999999", 0.0f},
      {"3.4028235e38", 3.4028235e38f},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.expected) << c.text;
}

TEST(RealValues, SignOfZeroIsKept) {
  for (const char* text : {"-0", "-0.0", "-0e5", "-.000"}) {
    const float value = parsed(text);
    EXPECT_EQ(value, 0.0f) << text;
    EXPECT_TRUE(std::signbit(value)) << text;
  }
  EXPECT_FALSE(std::signbit(parsed("0.000")));
}

// Values such as a survey table holds: up to nine significant digits,
// placed anywhere from 10^-14 to 10^14, so that both the short path and
// the general one are crossed many times at their borders.
class RandomDecimals {
 public:
  explicit RandomDecimals(std::uint32_t seed) : generator_(seed) {}
  std::string next() {
    std::string digits;
    const int n = digit_count_(generator_);
    for (int i = 0; i < n; ++i) digits += static_cast<char>('0' + digit_(generator_));
    // Put the point somewhere in, before or after the digits.
    const int shift = point_shift_(generator_);
    std::string text;
    if (shift <= 0) {
      text = "0." + std::string(static_cast<std::size_t>(-shift), '0') + digits;
    } else if (shift < n) {
      text = digits.substr(0, static_cast<std::size_t>(shift)) + "." + digits.substr(static_cast<std::size_t>(shift));
    } else {
      text = digits + std::string(static_cast<std::size_t>(shift - n), '0') + ".";
    }
    if (coin_(generator_)) text += "E" + std::to_string(exponent_(generator_));
    if (coin_(generator_)) text = "-" + text;
    return text;
  }

 private:
  std::mt19937 generator_;
  std::uniform_int_distribution<int> digit_count_{1, 9};
  std::uniform_int_distribution<int> digit_{0, 9};
  std::uniform_int_distribution<int> point_shift_{-14, 14};
  std::uniform_int_distribution<int> exponent_{-4, 4};
  std::bernoulli_distribution coin_{0.5};
};

TEST(RealValues, AgreesWithTheNearestFloatOverRandomDecimals) {
  RandomDecimals decimals(20240611u);
  for (int trial = 0; trial < 200000; ++trial) {
    const std::string text = decimals.next();
    const float want = nearest_float(text);
    float got = 0.0f;
    ASSERT_EQ(parse_real_value(text, got), kOk) << text;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want)) << text;
  }
}

// The same values read from a table's records, where most are taken in one
// pass straight from the record: alone in a record shorter or longer than
// eight bytes, first or last among others, and after a tab. The value read
// is the second place of the list when it follows another value.
TEST(RealValues, RecordsReadTheNearestFloat) {
  struct Placing {
    const char* before;
    const char* after;
  };
  const Placing placings[] = {{"", ""},     {"  ", ""},       {"", " 7"},
                              {"1 ", ""},   {"123456789 ", ""}, {"\t", "\t2.5"},
                              {"", ",3"},   {"4.25e1 ", " /"}};
  RandomDecimals decimals(19870402u);
  for (int trial = 0; trial < 40000; ++trial) {
    const std::string text = decimals.next();
    const float want = nearest_float(text);
    for (const Placing& placing : placings) {
      const std::string record = placing.before + text + placing.after + "\r\n";
      const bool second = std::string(placing.before).find_first_not_of(" \t") != std::string::npos;
      float values[2] = {-1.0f, -1.0f};
      textio::MemorySource source(record);
      ASSERT_EQ(textio::read_free_items({{textio::InItem(std::span<float>(values, second ? 2 : 1))}},
                                        source),
                kOk)
          << record;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(values[second ? 1 : 0]), std::bit_cast<std::uint32_t>(want))
          << record;
    }
  }
}

}  // namespace
