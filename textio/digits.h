// The decimal digits of a single-precision value, from which every real field
// is built (internal to the text layer).
#pragma once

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
Expansion expansion(float x);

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

}  // namespace textio
