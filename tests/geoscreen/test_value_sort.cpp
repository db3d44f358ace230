// Sorting a column's values with their rows: ascending, equal values (and
// +0 with -0) in their rows' order, on both sides of the length where the
// radix sort takes over; the reference is the standard library's stable
// sort of the same pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "geoscreen/value_sort.h"

namespace {

void expect_stable_ascending(std::vector<double> values) {
  std::vector<std::int32_t> rows(values.size());
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::int32_t>(i);
  std::vector<std::pair<double, std::int32_t>> expected;
  for (std::size_t i = 0; i < values.size(); ++i) expected.emplace_back(values[i], rows[i]);
  std::stable_sort(expected.begin(), expected.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  geoscreen::sort_with_rows(values, rows);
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

}  // namespace
