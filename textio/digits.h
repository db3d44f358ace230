// The decimal digits of a single-precision value, from which every real field
// is built (internal to the text layer).
#pragma once

#include <bit>
#include <cstdint>

namespace textio {

// "00" to "99": two digits of a field in one copy.
inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// 10^0 to 10^19.
inline constexpr std::uint64_t powers_of_ten[] = {
    1ull,
    10ull,
    100ull,
    1000ull,
    10000ull,
    100000ull,
    1000000ull,
    10000000ull,
    100000000ull,
    1000000000ull,
    10000000000ull,
    100000000000ull,
    1000000000000ull,
    10000000000000ull,
    100000000000000ull,
    1000000000000000ull,
    10000000000000000ull,
    100000000000000000ull,
    1000000000000000000ull,
    10000000000000000000ull};

// x = ±digits × 10^(exponent − 18) with 10^17 <= digits < 10^18: the exact
// value of finite x rounded to 18 significant digits (ties to even), so
// that 10^(exponent−1) <= |x| < 10^exponent. Zero has digits 0, exponent 0
// and no sign.
struct Expansion {
  std::uint64_t digits;
  int exponent;
  bool negative;
};
inline Expansion expansion(float x);

// x = ±0.d1 d2 d3 ... × 10^exponent with d1 ≠ 0; zero has no digits,
// exponent 0 and no sign.
struct DigitString {
  std::uint64_t leading;  // d1..d10 as one integer in [10^9, 10^10); 0 for zero
  int exponent;
  bool sticky;    // some digit from the 11th to the 18th is non-zero
  bool negative;  // never set for zero
};

// The exact value of finite x rounded to 18 significant digits (ties to even),
// cut to its first ten digits and a sticky mark.
DigitString digit_string(float x);

// A digit string rounded to a number of significant digits.
struct RoundedDigits {
  char digits[9];  // ASCII; every position from count on reads as '0'
  int count;       // 0 when the rounded value is zero
  int exponent;    // 0 when the rounded value is zero
};

// Rounds s to n significant digits with exact halves dropped; n > 9 keeps 9
// (later digits read as zeros), n < 0 gives zero.
RoundedDigits round_digits(const DigitString& s, int n);

// Digit at 1-based position i of r ('0' past the kept digits).
inline char digit_at(const RoundedDigits& r, int i) { return i <= r.count ? r.digits[i - 1] : '0'; }

// The expansion is computed inline: every real field starts with it, and
// the call and its result in memory would cost as much as the work itself.
namespace detail {

using u128 = unsigned __int128;

constexpr int string_digits = 18;

struct WidePowersOfTen {
  u128 value[32];
  constexpr WidePowersOfTen() : value() {
    value[0] = 1;
    for (int i = 1; i < 32; ++i) value[i] = value[i - 1] * 10;
  }
};
inline constexpr WidePowersOfTen wide_powers;

// floor(m × 2^e2 × 10^q), and whether the discarded fraction calls for
// rounding up to the nearest integer (ties to even).
struct Scaled {
  std::uint64_t floor;
  bool round_up;
};

// Exact for 0 <= q <= 31, -63 <= e2 and a result below 2^64: m × 10^q then
// fits in 128 bits, and the fraction is the low -e2 bits. Most values need
// a power below 2^64, and one 64-bit multiplication.
inline Scaled scale(std::uint64_t m, int e2, int q) {
  u128 product = q < 20 ? static_cast<u128>(m) * powers_of_ten[q] : m * wide_powers.value[q];
  if (e2 >= 0) return {static_cast<std::uint64_t>(product << e2), false};
  int k = -e2;
  std::uint64_t floor = static_cast<std::uint64_t>(product >> k);
  std::uint64_t fraction = static_cast<std::uint64_t>(product) & ((std::uint64_t{1} << k) - 1);
  std::uint64_t half = std::uint64_t{1} << (k - 1);
  return {floor, fraction > half || (fraction == half && (floor & 1) != 0)};
}

// Outside the range of the integer path.
Expansion expansion_by_library(float x, bool negative);

}  // namespace detail

inline Expansion expansion(float x) {
  using detail::string_digits;
  std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  bool negative = (bits >> 31) != 0;
  int biased = static_cast<int>((bits >> 23) & 0xFF);
  std::uint32_t fraction = bits & 0x7FFFFF;
  if (biased == 0 && fraction == 0) return {0, 0, false};

  // Step 1: x = m × 2^e2 with 2^binary <= |x| < 2^(binary+1). The integer
  // path covers 2^-40 <= |x| < 2^59 (about 1e-12 to 5e17), where every
  // datum of the programs lies; subnormals and the extremes go to the library.
  int binary = biased - 127;
  if (biased == 0 || binary < -40 || binary > 58) return detail::expansion_by_library(x, negative);
  std::uint64_t m = fraction | 0x800000u;
  int e2 = biased - 150;

  // Step 2: the decimal exponent E (10^(E-1) <= |x| < 10^E) is one of two
  // neighbours; floor(i × log10 2) = (i × 78913) >> 18 holds for |i| < 1650.
  int exponent = (((binary + 1) * 78913) >> 18) + 1;
  detail::Scaled scaled = detail::scale(m, e2, string_digits - exponent);
  if (scaled.floor < powers_of_ten[string_digits - 1]) {
    --exponent;
    scaled = detail::scale(m, e2, string_digits - exponent);
  }

  // Step 3: round to 18 digits; a carry through all nines moves E.
  std::uint64_t digits18 = scaled.floor + (scaled.round_up ? 1 : 0);
  if (digits18 == powers_of_ten[string_digits]) {
    digits18 = powers_of_ten[string_digits - 1];
    ++exponent;
  }
  return {digits18, exponent, negative};
}

}  // namespace textio
