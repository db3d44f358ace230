#include "textio/digits.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace textio {
namespace {

using u128 = unsigned __int128;

constexpr int kept_digits = 10;
constexpr int string_digits = 18;

struct PowersOfTen {
  u128 value[32];
  constexpr PowersOfTen() : value() {
    value[0] = 1;
    for (int i = 1; i < 32; ++i) value[i] = value[i - 1] * 10;
  }
};
constexpr PowersOfTen powers;

constexpr std::uint64_t pow10(int i) { return powers_of_ten[i]; }

// floor(m × 2^e2 × 10^q), and whether the discarded fraction calls for
// rounding up to the nearest integer (ties to even).
struct Scaled {
  std::uint64_t floor;
  bool round_up;
};

// Exact for 0 <= q <= 31, -63 <= e2 and a result below 2^64: m × 10^q then
// fits in 128 bits, and the fraction is the low -e2 bits.
// Most values need a power below 2^64, and one 64-bit multiplication.
Scaled scale(std::uint64_t m, int e2, int q) {
  u128 product = q < 20 ? static_cast<u128>(m) * powers_of_ten[q] : m * powers.value[q];
  if (e2 >= 0) return {static_cast<std::uint64_t>(product << e2), false};
  int k = -e2;
  std::uint64_t floor = static_cast<std::uint64_t>(product >> k);
  std::uint64_t fraction = static_cast<std::uint64_t>(product) & ((std::uint64_t{1} << k) - 1);
  std::uint64_t half = std::uint64_t{1} << (k - 1);
  return {floor, fraction > half || (fraction == half && (floor & 1) != 0)};
}


// Outside the range of the integer path: the standard library's correctly
// rounded 17-decimal scientific form of the (exact) double gives the same
// 18 digits.
Expansion expansion_by_library(float x, bool negative) {
  char text[40];
  double magnitude = std::fabs(static_cast<double>(x));
  char* end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 17).ptr;
  // text = d.ddddddddddddddddde±xx
  std::uint64_t digits18 = static_cast<std::uint64_t>(text[0] - '0');
  for (int i = 2; i < string_digits + 1; ++i) digits18 = digits18 * 10 + static_cast<std::uint64_t>(text[i] - '0');
  int exponent = 0;
  for (const char* p = text + string_digits + 3; p < end; ++p) exponent = exponent * 10 + (*p - '0');
  if (text[string_digits + 2] == '-') exponent = -exponent;
  return {digits18, exponent + 1, negative};
}

// leading split into its first kept digits (head) and the digits after
// them (rest). Each count has its own constant divisor, which the compiler
// turns into a multiplication; a division by a variable costs far more.
template <std::uint64_t unit>
void split_by(std::uint64_t leading, std::uint64_t& head, std::uint64_t& rest) {
  head = leading / unit;
  rest = leading % unit;
}

void split(std::uint64_t leading, int kept, std::uint64_t& head, std::uint64_t& rest) {
  switch (kept) {
    case 9: return split_by<10>(leading, head, rest);
    case 8: return split_by<100>(leading, head, rest);
    case 7: return split_by<1000>(leading, head, rest);
    case 6: return split_by<10000>(leading, head, rest);
    case 5: return split_by<100000>(leading, head, rest);
    case 4: return split_by<1000000>(leading, head, rest);
    case 3: return split_by<10000000>(leading, head, rest);
    case 2: return split_by<100000000>(leading, head, rest);
    case 1: return split_by<1000000000>(leading, head, rest);
    default: return split_by<10000000000>(leading, head, rest);
  }
}

}  // namespace

Expansion expansion(float x) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  bool negative = (bits >> 31) != 0;
  int biased = static_cast<int>((bits >> 23) & 0xFF);
  std::uint32_t fraction = bits & 0x7FFFFF;
  if (biased == 0 && fraction == 0) return {0, 0, false};

  // Step 1: x = m × 2^e2 with 2^binary <= |x| < 2^(binary+1). The integer
  // path covers 2^-40 <= |x| < 2^59 (about 1e-12 to 5e17), where every
  // datum of the programs lies; subnormals and the extremes go to the library.
  int binary = biased - 127;
  if (biased == 0 || binary < -40 || binary > 58) return expansion_by_library(x, negative);
  std::uint64_t m = fraction | 0x800000u;
  int e2 = biased - 150;

  // Step 2: the decimal exponent E (10^(E-1) <= |x| < 10^E) is one of two
  // neighbours; floor(i × log10 2) = (i × 78913) >> 18 holds for |i| < 1650.
  int exponent = (((binary + 1) * 78913) >> 18) + 1;
  Scaled scaled = scale(m, e2, string_digits - exponent);
  if (scaled.floor < pow10(string_digits - 1)) {
    --exponent;
    scaled = scale(m, e2, string_digits - exponent);
  }

  // Step 3: round to 18 digits; a carry through all nines moves E.
  std::uint64_t digits18 = scaled.floor + (scaled.round_up ? 1 : 0);
  if (digits18 == pow10(string_digits)) {
    digits18 = pow10(string_digits - 1);
    ++exponent;
  }
  return {digits18, exponent, negative};
}

// The first ten digits, and a sticky mark for the other eight.
DigitString digit_string(float x) {
  Expansion e = expansion(x);
  constexpr std::uint64_t tail = pow10(string_digits - kept_digits);
  return {e.digits / tail, e.exponent, e.digits % tail != 0, e.negative};
}

RoundedDigits round_digits(const DigitString& s, int n) {
  RoundedDigits r{};
  if (s.leading == 0 || n < 0) return r;
  // A single-precision value never shows more than nine significant digits.
  int kept = n > 9 ? 9 : n;
  std::uint64_t unit = pow10(kept_digits - kept);
  std::uint64_t head, rest;
  split(s.leading, kept, head, rest);
  std::uint64_t half = unit / 2;
  // An exact half (5 then only zeros, sticky clear) is dropped: ties go
  // towards zero.
  if (rest > half || (rest == half && s.sticky)) ++head;
  if (head == 0) return r;
  r.exponent = s.exponent;
  if (head == pow10(kept)) {  // carry through all nines: 1 and zeros
    r.digits[0] = '1';
    r.count = 1;
    ++r.exponent;
    return r;
  }
  r.count = kept;
  // Two digits a step, in 32 bits (head < 10^9): the chain of divisions is
  // what this loop costs.
  std::uint32_t value = static_cast<std::uint32_t>(head);
  int i = kept;
  for (; i >= 2; i -= 2) {
    std::memcpy(r.digits + i - 2, digit_pairs + 2 * (value % 100), 2);
    value /= 100;
  }
  if (i == 1) r.digits[0] = static_cast<char>('0' + value);
  return r;
}

}  // namespace textio
