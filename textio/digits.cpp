#include "textio/digits.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace textio {
namespace {

constexpr int kept_digits = 10;

constexpr std::uint64_t pow10(int i) { return powers_of_ten[i]; }

}  // namespace

namespace detail {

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

}  // namespace detail

namespace {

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

// The first ten digits, and a sticky mark for the other eight.
DigitString digit_string(float x) {
  Expansion e = expansion(x);
  constexpr std::uint64_t tail = pow10(detail::string_digits - kept_digits);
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
