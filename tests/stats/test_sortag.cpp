/*
 * Sorts float values together with a parallel tag array through stats::SORTAG and then uses the
 * tags to trace every value back to its place in the input. The SortagOrder tests pin down the
 * exact permutation, including where equal values land, while the SortagResult tests accept any
 * order of equal values as long as the output ascends and no tag repeats. Two helpers feed them:
 * sort_tagged numbers its float tags from 1 and passes a 16-bit count, and sort_with_row_tags
 * numbers its integer tags from 0 and passes a 32-bit count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "stats/stats.h"

namespace {

// Parallel arrays: tags[p] is the tag that ended up beside values[p].
struct Sorted {
  std::vector<float> values;
  std::vector<float> tags;
};

// Tags 1, 2, ... in input order, so the output tags name where each value came from.
Sorted sort_tagged(std::vector<float> values) {
  std::vector<float> tags(values.size());
  std::iota(tags.begin(), tags.end(), 1.0f);
  // The cast limits this helper to 32767 values; larger inputs go through sort_with_row_tags.
  // Float tags stay distinct at these sizes, since floats hold every integer up to 2^24 exactly.
  stats::SORTAG(values.data(), tags.data(), static_cast<std::int16_t>(values.size()));
  return {values, tags};
}

// Ascending, and every value still carries the tag it came in with.
void expect_sorted_with_own_tags(const std::vector<float>& input, const Sorted& out) {
  ASSERT_EQ(out.values.size(), input.size());
  EXPECT_TRUE(std::is_sorted(out.values.begin(), out.values.end()));
  std::vector<bool> seen(input.size(), false);
  for (std::size_t p = 0; p < input.size(); ++p) {
    // Tags start at 1, so tag 3 means input[2]. A tag of 0 wraps round to the largest size_t and
    // fails the range check below.
    const auto origin = static_cast<std::size_t>(out.tags[p]) - 1;
    ASSERT_LT(origin, input.size());
    // With every origin in range and none repeated, the output uses each input position exactly
    // once.
    EXPECT_FALSE(seen[origin]) << "tag " << origin + 1 << " appears twice";
    seen[origin] = true;
    EXPECT_EQ(out.values[p], input[origin]) << "position " << p;
  }
}

TEST(SortagOrder, EqualAndSmallInputsLeaveInTheRoutinesOwnOrder) {
  struct Case {
    std::vector<float> values;
    std::vector<float> sorted;
    std::vector<float> tags;
  };
  // Equal values show that the order is not stable: a stable sort would return tags 1 to 5 for the
  // five sevens, not 1, 4, 3, 2, 5. Twelve and thirteen lie on either side of the insertion
  // threshold.
  const std::vector<float> five(5, 7.0f), twelve(12, 7.0f), thirteen(13, 7.0f);
  const Case cases[] = {
      {{3, 1, 2}, {1, 2, 3}, {2, 3, 1}},
      {{2, 1}, {1, 2}, {2, 1}},
      {five, five, {1, 4, 3, 2, 5}},
      {twelve, twelve, {1, 8, 9, 10, 11, 7, 6, 5, 4, 3, 2, 12}},
      {thirteen, thirteen, {1, 9, 10, 11, 12, 8, 7, 6, 5, 4, 3, 2, 13}},
  };
  for (const auto& c : cases) {
    const Sorted out = sort_tagged(c.values);
    EXPECT_EQ(out.values, c.sorted) << "n = " << c.values.size();
    EXPECT_EQ(out.tags, c.tags) << "n = " << c.values.size();
  }
}

TEST(SortagOrder, NoneOrOneElementIsLeftAlone) {
  float value = 4.0f, tag = 9.0f;
  stats::SORTAG(&value, &tag, 0);
  EXPECT_EQ(value, 4.0f);
  EXPECT_EQ(tag, 9.0f);
  stats::SORTAG(&value, &tag, 1);
  EXPECT_EQ(value, 4.0f);
  EXPECT_EQ(tag, 9.0f);
}

TEST(SortagOrder, TagsMoveBitForBit) {
  // Tags are carried, never interpreted: even a NaN pattern comes through intact.
  std::vector<float> values = {5, 3, 4, 1, 2};
  const std::uint32_t patterns[] = {0x7FC00001u, 0xFFFFFFFFu, 0x00000001u, 0x80000000u, 0x3F800000u};
  std::vector<float> tags(5);
  for (int i = 0; i < 5; ++i) tags[i] = std::bit_cast<float>(patterns[i]);
  stats::SORTAG(values.data(), tags.data(), 5);
  const int origin_of_sorted[] = {3, 4, 1, 2, 0};  // positions of 1, 2, 3, 4, 5 in the input
  // Compared as bits, because a NaN never equals itself as a float and -0.0 equals 0.0.
  for (int p = 0; p < 5; ++p)
    EXPECT_EQ(std::bit_cast<std::uint32_t>(tags[p]), patterns[origin_of_sorted[p]]) << p;
}

std::vector<float> ascending(int n) {
  std::vector<float> v(n);
  std::iota(v.begin(), v.end(), 0.0f);
  return v;
}

std::vector<float> descending(int n) {
  auto v = ascending(n);
  std::reverse(v.begin(), v.end());
  return v;
}

std::vector<float> random_with_repeats(int n, unsigned seed) {
  std::mt19937 generator(seed);
  // Gives n / 4 + 2 possible values, 27 of them for n = 100, so repeats are certain from n = 3 on.
  // Multiples of 0.25 are exact in a float.
  std::uniform_int_distribution<int> pick(0, n / 4 + 1);
  std::vector<float> v(n);
  for (auto& x : v) x = static_cast<float>(pick(generator)) * 0.25f;
  return v;
}

std::vector<float> organ_pipe(int n) {
  std::vector<float> v(n);
  // Rises to the middle and falls again: n = 5 gives 0 1 2 1 0, so values come in equal pairs from
  // opposite ends.
  for (int i = 0; i < n; ++i) v[i] = static_cast<float>(std::min(i, n - 1 - i));
  return v;
}

TEST(SortagResult, AscendingWithOwnTagsOnAwkwardInputs) {
  // Sizes around the insertion threshold of 12 and up to what the analysis holds.
  for (int n : {2, 3, 11, 12, 13, 24, 100, 500}) {
    const std::vector<float> inputs[] = {ascending(n), descending(n), random_with_repeats(n, 7u * n),
                                         organ_pipe(n), std::vector<float>(n, 1.0f)};
    for (const auto& input : inputs) {
      SCOPED_TRACE(n);
      expect_sorted_with_own_tags(input, sort_tagged(input));
    }
  }
}

TEST(SortagResult, LargestCountFitsThePendingSegmentStack) {
  // Far beyond the analysis's 500 values; run under AddressSanitizer this
  // shows the stack of pending segments never overruns.
  constexpr int n = 32767;
  // 32767 is the largest count that the 16-bit cast in sort_tagged can carry.
  const std::vector<float> inputs[] = {ascending(n), descending(n), organ_pipe(n),
                                       random_with_repeats(n, 11u), std::vector<float>(n, 0.0f)};
  for (const auto& input : inputs) expect_sorted_with_own_tags(input, sort_tagged(input));
}

// Integer tags (row numbers beyond 2^24 have no exact float) follow the
// very same permutation as float tags.
std::vector<std::int32_t> sort_with_row_tags(std::vector<float>& values) {
  std::vector<std::int32_t> rows(values.size());
  std::iota(rows.begin(), rows.end(), 0);
  // Sorts the caller's vector in place; callers that still need the input order pass a copy.
  stats::SORTAG(values.data(), rows.data(), static_cast<std::int32_t>(values.size()));
  return rows;
}

TEST(SortagOrder, IntegerTagsFollowTheSamePermutation) {
  for (int n : {5, 12, 13, 100, 500}) {
    const std::vector<float> inputs[] = {std::vector<float>(n, 7.0f), random_with_repeats(n, 3u * n), organ_pipe(n)};
    for (const auto& input : inputs) {
      const Sorted with_float_tags = sort_tagged(input);
      std::vector<float> values = input;
      const auto rows = sort_with_row_tags(values);
      EXPECT_EQ(values, with_float_tags.values) << n;
      // Rows count from 0 and float tags from 1, hence the + 1.
      for (int p = 0; p < n; ++p) ASSERT_EQ(rows[p] + 1, with_float_tags.tags[p]) << "n " << n << ", position " << p;
    }
  }
}

TEST(SortagResult, CountsBeyondSixteenBits) {
  constexpr int n = 300000;
  const std::vector<float> inputs[] = {descending(n), organ_pipe(n), random_with_repeats(n, 5u),
                                       std::vector<float>(n, 2.0f)};
  for (const auto& input : inputs) {
    std::vector<float> values = input;
    const auto rows = sort_with_row_tags(values);
    ASSERT_TRUE(std::is_sorted(values.begin(), values.end()));
    std::vector<bool> seen(n, false);
    for (int p = 0; p < n; ++p) {
      ASSERT_FALSE(seen[rows[p]]) << "row " << rows[p] << " appears twice";
      seen[rows[p]] = true;
      ASSERT_EQ(values[p], input[rows[p]]) << "position " << p;
    }
  }
}

}  // namespace
