#include "geoscreen/value_sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <utility>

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

struct Keyed {
  std::uint64_t key;
  std::int32_t row;
  double value;
};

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
  // keep the rows' order. A pass whose digit is the same for every value
  // (the top digits of values of one sign and similar size) is skipped.
  std::vector<Keyed> from(n), to(n);
  for (std::size_t i = 0; i < n; ++i) from[i] = {ordered_bits(values[i]), rows[i], values[i]};
  std::vector<std::size_t> count(digits);
  for (int shift = 0; shift < 64; shift += digit_bits) {
    std::fill(count.begin(), count.end(), 0);
    for (const Keyed& k : from) ++count[(k.key >> shift) & (digits - 1)];
    if (std::find(count.begin(), count.end(), n) != count.end()) continue;
    std::size_t start = 0;
    for (std::size_t& c : count) start += std::exchange(c, start);
    for (const Keyed& k : from) to[count[(k.key >> shift) & (digits - 1)]++] = k;
    from.swap(to);
  }
  for (std::size_t i = 0; i < n; ++i) values[i] = from[i].value, rows[i] = from[i].row;
}

}  // namespace geoscreen
