#include "geoscreen/value_sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>
#include <utility>

#include "geoscreen/table.h"
#include "stats/large_vector.h"

namespace geoscreen {

namespace {

// Below this a comparison sort is as quick as the passes' tables.
constexpr std::size_t radix_from = 1 << 14;
constexpr int digit_bits = 16;
constexpr std::size_t digits = std::size_t{1} << digit_bits;

// The bits of a double as an unsigned number of the same order: negative
// values have every bit flipped, positive ones the sign bit set; -0 is
// taken as +0 first, so the two stay equal.
std::uint64_t ordered_bits(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value == 0 ? 0.0 : value);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// The double a key stands for (+0 for a zero).
double value_of(std::uint64_t key) {
  const std::uint64_t bits = (key >> 63) != 0 ? key & ~(std::uint64_t{1} << 63) : ~key;
  return std::bit_cast<double>(bits);
}

}  // namespace

void sort_with_rows(std::vector<double>& values, std::vector<std::int32_t>& rows) {
  const std::size_t n = values.size();
  if (n < radix_from) {
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return values[x] < values[y]; });
    std::vector<double> sorted(n);
    std::vector<std::int32_t> sorted_rows(n);
    for (std::size_t i = 0; i < n; ++i) sorted[i] = values[order[i]], sorted_rows[i] = rows[order[i]];
    values.swap(sorted);
    rows.swap(sorted_rows);
    return;
  }
  // Least significant digit first; each pass is stable, so equal values
  // keep the rows' order. The keys and the rows move in arrays of their
  // own (the values come back from the keys), and every digit's counts
  // are taken in one pass; a pass whose digit is the same for every value
  // (the top digits of values of one sign and similar size) is skipped.
  constexpr int passes = 64 / digit_bits;
  std::vector<std::int32_t> negative_zeros;  // rows of -0, which a key cannot tell from +0
  // The keys are written whole before they are read: no clearing first.
  ColumnVector<std::uint64_t> keys;
  stats::resize_large(keys, n);
  std::vector<std::array<std::size_t, digits>> count(passes);
  for (auto& c : count) c.fill(0);
  for (std::size_t i = 0; i < n; ++i) {
    if (values[i] == 0 && std::signbit(values[i])) negative_zeros.push_back(rows[i]);
    const std::uint64_t key = ordered_bits(values[i]);
    keys[i] = key;
    for (int p = 0; p < passes; ++p) ++count[p][(key >> (p * digit_bits)) & (digits - 1)];
  }
  std::vector<double>().swap(values);
  ColumnVector<std::uint64_t> keys_to;
  std::vector<std::int32_t> rows_to;
  stats::resize_large(keys_to, n);
  stats::resize_large(rows_to, n);
  for (int p = 0; p < passes; ++p) {
    auto& c = count[p];
    if (std::find(c.begin(), c.end(), n) != c.end()) continue;
    std::size_t start = 0;
    for (std::size_t& d : c) start += std::exchange(d, start);
    const int shift = p * digit_bits;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t to = c[(keys[i] >> shift) & (digits - 1)]++;
      keys_to[to] = keys[i];
      rows_to[to] = rows[i];
    }
    keys.swap(keys_to);
    rows.swap(rows_to);
  }
  ColumnVector<std::uint64_t>().swap(keys_to);
  std::vector<std::int32_t>().swap(rows_to);
  stats::reserve_large(values, n);
  for (std::size_t i = 0; i < n; ++i) values.push_back(value_of(keys[i]));
  if (negative_zeros.empty()) return;
  std::sort(negative_zeros.begin(), negative_zeros.end());
  for (std::size_t i = 0; i < n; ++i)
    if (values[i] == 0 && std::binary_search(negative_zeros.begin(), negative_zeros.end(), rows[i])) values[i] = -0.0;
}

void sort_with_rows(std::vector<double>& values, std::vector<std::int32_t>& rows, std::size_t front) {
  const auto ascending = [&](std::size_t from, std::size_t to) {
    return std::is_sorted(values.begin() + std::ptrdiff_t(from), values.begin() + std::ptrdiff_t(to));
  };
  const std::size_t n = values.size();
  if (front == 0 || front > n || !ascending(0, front) || !ascending(front, n)) {
    sort_with_rows(values, rows);
    return;
  }
  std::vector<double> merged;
  std::vector<std::int32_t> merged_rows;
  stats::reserve_large(merged, n);
  stats::reserve_large(merged_rows, n);
  std::size_t i = 0, j = front;
  while (i < front && j < n) {
    const std::size_t from = values[j] < values[i] ? j++ : i++;
    merged.push_back(values[from]);
    merged_rows.push_back(rows[from]);
  }
  for (; i < front; ++i) merged.push_back(values[i]), merged_rows.push_back(rows[i]);
  for (; j < n; ++j) merged.push_back(values[j]), merged_rows.push_back(rows[j]);
  values.swap(merged);
  rows.swap(merged_rows);
}

}  // namespace geoscreen
