// Sorting a column's values with their rows: ascending, equal values (and
// +0 with -0) in their rows' order, on both sides of the length where the
// radix sort takes over, and for values whose front is sorted already;
// the reference is the standard library's stable sort of the same pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "geoscreen/value_sort.h"

namespace {

// front: the values before it are in order already (SIZE_MAX: none said).
void expect_stable_ascending(std::vector<double> values, std::size_t front = SIZE_MAX) {
  std::vector<std::int32_t> rows(values.size());
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::int32_t>(i);
  std::vector<std::pair<double, std::int32_t>> expected;
  for (std::size_t i = 0; i < values.size(); ++i) expected.emplace_back(values[i], rows[i]);
  std::stable_sort(expected.begin(), expected.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  if (front == SIZE_MAX) {
    geoscreen::sort_with_rows(values, rows);
  } else {
    geoscreen::sort_with_rows(values, rows, front);
  }
  ASSERT_EQ(values.size(), expected.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    ASSERT_EQ(rows[i], expected[i].second) << i;
    ASSERT_EQ(std::signbit(values[i]), std::signbit(expected[i].first)) << i;  // the value itself moved
    ASSERT_EQ(values[i], expected[i].first) << i;
  }
}

TEST(ValueSort, AscendingWithEqualValuesInRowOrder) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double huge = std::numeric_limits<double>::max();
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{20000}, std::size_t{200000}}) {
    SCOPED_TRACE(n);
    std::mt19937_64 random(n);
    std::vector<double> mixed(n);
    const double specials[] = {0.0, -0.0, tiny, -tiny, huge, -huge, 1.0, -1.0, 1e-300, 6212000.5};
    std::uniform_int_distribution<int> pick(0, 19);
    std::lognormal_distribution<double> lognormal(0, 3);
    for (double& v : mixed) {
      const int k = pick(random);
      v = k < 10 ? specials[k] : (k % 2 ? -1 : 1) * std::round(lognormal(random) * 100) / 100;
    }
    expect_stable_ascending(mixed);
    // One sign and one size: the top digits are the same for every value.
    std::vector<double> narrow(n);
    for (std::size_t i = 0; i < n; ++i) narrow[i] = 431000 + static_cast<double>((i * 7919) % 1000) / 8;
    expect_stable_ascending(narrow);
  }
}

// A sorted front and a sorted rest, with values equal across the two
// (and +0 in one, -0 in the other): merged, the front's first. A front or
// a rest out of order is sorted whole.
TEST(ValueSort, ASortedFrontAndASortedRestMergeAsTheSortWould) {
  struct Case {
    const char* name;
    std::vector<double> values;
    std::size_t front;
  };
  std::vector<double> long_halves;
  for (int i = 0; i < 30000; ++i) long_halves.push_back(i / 3 * 0.5);
  for (int i = 0; i < 20000; ++i) long_halves.push_back(i / 2 * 0.75);
  const Case cases[] = {
      {"ties across the halves", {1, 2, 2, 5, 9, 0, 2, 5, 5, 10}, 5},
      {"zeros of both signs", {-1, 0.0, 0.0, 3, -0.0, -0.0, 3}, 4},
      {"an empty rest", {1, 2, 3}, 3},
      {"an empty front", {3, 1, 2}, 0},
      {"a front out of order", {2, 1, 3, 0, 4}, 3},
      {"a rest out of order", {1, 2, 5, 4, 3}, 2},
      {"long halves", long_halves, 30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_stable_ascending(c.values, c.front);
  }
}

}  // namespace
