// The free-format real field inside its fixed-point range is the F16.8
// field of the same value: from 0.1 up to 1,000,000, either sign. The free
// field has its own rounding path there, so the two are compared over
// whole stretches of single-precision values and around the places where
// the number of digits shown changes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "textio/render.h"

namespace {

std::string free_field(float x) {
  std::string out(16, '#');
  textio::render_free_real(x, out.data());
  return out;
}

std::string fixed_16_8(float x) {
  std::string out(16, '#');
  textio::render_fixed(x, 16, 8, out.data());
  return out;
}

// Compares x and -x; false after the first difference, which is reported.
bool same_both_signs(float x) {
  for (float v : {x, -x}) {
    std::string got = free_field(v);
    std::string expected = fixed_16_8(v);
    if (got != expected) {
      ADD_FAILURE() << "x = " << v << " (bits " << std::hex << std::bit_cast<std::uint32_t>(v)
                    << "): free field [" << got << "], F16.8 [" << expected << "]";
      return false;
    }
  }
  return true;
}

// Every ninth value of a binade, for one below 1 (eight decimals) and one
// in each decade above it; the last stops at the end of the range.
TEST(FreeRealRange, EveryValueOfSomeBinades) {
  const float starts[] = {0.125f, 1.0f, 8.0f, 64.0f, 512.0f, 8192.0f, 65536.0f, 524288.0f};
  for (float start : starts) {
    std::uint32_t first = std::bit_cast<std::uint32_t>(start);
    for (std::uint32_t bits = first; bits < first + (1u << 23); bits += 9) {
      float x = std::bit_cast<float>(bits);
      if (x >= 1000000.0f) break;
      if (!same_both_signs(x)) return;
    }
  }
}

// Around each power of ten, where the count of digits shown changes, and
// at the ends of the range.
TEST(FreeRealRange, NextToPowersOfTenAndTheEnds) {
  const float marks[] = {0.1f, 1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f, 100000.0f, 1000000.0f};
  for (float mark : marks) {
    std::uint32_t at = std::bit_cast<std::uint32_t>(mark);
    for (std::uint32_t bits = at - 2000; bits < at + 2000; ++bits) {
      float x = std::bit_cast<float>(bits);
      if (x < 0.1f || x >= 1000000.0f) continue;
      if (!same_both_signs(x)) return;
    }
  }
}

// Random values over the whole range.
TEST(FreeRealRange, RandomValues) {
  std::mt19937 random(31);
  const std::uint32_t low = std::bit_cast<std::uint32_t>(0.1f);
  const std::uint32_t high = std::bit_cast<std::uint32_t>(1000000.0f);
  for (int i = 0; i < 1000000; ++i)
    if (!same_both_signs(std::bit_cast<float>(low + static_cast<std::uint32_t>(random()) % (high - low))))
      return;
}

}  // namespace
