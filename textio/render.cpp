#include "textio/render.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "textio/digits.h"

namespace textio {
namespace {

constexpr int free_real_width = 16;
constexpr int general_tail = 4;  // Gw.d in fixed form ends with four blanks

// Builds one field from the right: the number's characters are put last one
// first, then the rest is blank-filled, or the whole field becomes asterisks
// when anything failed to fit.
class Field {
 public:
  Field(char* out, int width) : out_(out), width_(width), free_(width > 0 ? width : 0) {}

  void put(char c) {
    if (free_ > 0)
      out_[--free_] = c;
    else
      overflow_ = true;
  }
  // Digits first..last of r, the last one first. A run that does not fit
  // spoils the field whatever part of it was placed, so it is checked once.
  // The position is counted in a local: stores through out_ could alias
  // free_, which would otherwise be reloaded for every character.
  void put_digits(const RoundedDigits& r, int first, int last) {
    if (!room_for(last - first + 1)) return;
    int at = free_;
    for (int i = last; i >= first; --i) out_[--at] = digit_at(r, i);
    free_ = at;
  }
  void put_zeros(int n) {
    if (n <= 0 || !room_for(n)) return;
    free_ -= n;
    std::memset(out_ + free_, '0', static_cast<std::size_t>(n));
  }
  void overflow() { overflow_ = true; }
  int free() const { return free_; }
  int width() const { return width_; }

  void finish() {
    if (width_ <= 0) return;
    if (overflow_)
      std::memset(out_, '*', width_);
    else
      std::memset(out_, ' ', free_);
  }

 private:
  // False, with the field spoilt and full, when n characters do not fit.
  bool room_for(int n) {
    if (n <= free_) return true;
    free_ = 0;
    overflow_ = true;
    return false;
  }
  char* out_;
  int width_;
  int free_;
  bool overflow_ = false;
};

// NaN and infinities fill the field with one mark; true when x was one.
bool fill_non_finite(float x, int w, char* out) {
  if (std::isfinite(x)) return false;
  if (w > 0) std::memset(out, std::isnan(x) ? '?' : (x > 0 ? '+' : '-'), w);
  return true;
}

// A 0 before the point when there is room for it; a negative value keeps one
// more position free for its sign, even when the sign is not written.
void put_leading_zero(Field& f, bool negative) {
  if (f.free() >= (negative ? 2 : 1)) f.put('0');
}

// E, the sign of the exponent and two digits; a three-digit exponent drops
// the letter, a longer one does not fit.
void put_exponent(Field& f, int exponent) {
  int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude > 999) {
    f.overflow();
    return;
  }
  do {
    f.put(static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude > 0);
  if (exponent > -10 && exponent < 10) f.put('0');
  f.put(exponent < 0 ? '-' : '+');
  if (exponent > -100 && exponent < 100) f.put('E');
}

void write_fixed(Field& f, const DigitString& s, int d) {
  // Step 1: E + d digits are shown; they need w + 1 positions with the point.
  int shown = s.exponent + d;
  if (shown >= f.width()) {
    f.overflow();
    return;
  }
  // Fewer than zero digits: the value shows as zero (count 0, exponent 0).
  RoundedDigits r = round_digits(s, shown);
  // Step 2: integer digits, point, decimals; or point, zeros, digits.
  if (r.exponent >= 1) {
    f.put_digits(r, r.exponent + 1, r.exponent + d);
    f.put('.');
    f.put_digits(r, 1, r.exponent);
  } else {
    f.put_digits(r, 1, d + r.exponent);
    f.put_zeros(-r.exponent);
    f.put('.');
    put_leading_zero(f, s.negative);
  }
  // Step 3: a negative value that shows only zeros is not signed.
  if (s.negative && r.count > 0) f.put('-');
}

void write_exponent(Field& f, const DigitString& s, int d) {
  RoundedDigits r = round_digits(s, d);
  put_exponent(f, r.exponent);
  f.put_digits(r, 1, d);
  f.put('.');
  put_leading_zero(f, s.negative);
  if (s.negative) f.put('-');
}

inline void put_pair(char* out, std::uint32_t v) { std::memcpy(out, digit_pairs + 2 * v, 2); }

// The decimal digits of v (one at least) placed to end just before end,
// two at a time; returns where they begin.
char* put_decimal_before(char* end, std::uint32_t v) {
  for (; v >= 100; v /= 100) {
    end -= 2;
    put_pair(end, v % 100);
  }
  if (v >= 10) {
    end -= 2;
    put_pair(end, v);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

// Exactly eight digits of v < 10^8, leading zeros included.
inline void put_eight_digits(char* out, std::uint32_t v) {
  std::uint32_t high = v / 10000, low = v % 10000;
  put_pair(out, high / 100);
  put_pair(out + 2, high % 100);
  put_pair(out + 4, low / 100);
  put_pair(out + 6, low % 100);
}

// The 18 digits of e rounded to n (8 or 9) significant digits as one
// integer. The digits after the n-th stand for the whole rest of the
// string, so only more than half of a unit rounds up: an exact half is
// dropped. A carry through all nines gives 10^n.
template <int n>
std::uint64_t rounded_head(const Expansion& e) {
  constexpr std::uint64_t unit = powers_of_ten[18 - n];
  std::uint64_t head = e.digits / unit;
  return head + (e.digits - head * unit > unit / 2 ? 1 : 0);
}

// q = v / 10^p and the remainder, by a constant divisor for each p (a
// multiplication, where a variable divisor would be a slow division).
template <int p>
std::uint64_t divide_by_power(std::uint64_t v, std::uint64_t& remainder) {
  std::uint64_t q = v / powers_of_ten[p];
  remainder = v - q * powers_of_ten[p];
  return q;
}

std::uint64_t divide_by_power(std::uint64_t v, int p, std::uint64_t& remainder) {
  switch (p) {
    case 0: remainder = 0; return v;
    case 1: return divide_by_power<1>(v, remainder);
    case 2: return divide_by_power<2>(v, remainder);
    case 3: return divide_by_power<3>(v, remainder);
    case 4: return divide_by_power<4>(v, remainder);
    default: return divide_by_power<5>(v, remainder);
  }
}

// F16.8 of 0.1 <= |x| < 10^6 (E from 0 to 6), straight from the bits of x.
// The E + 8 digits shown are capped at nine significant ones, so the field
// is |x| in units of 10^-8 rounded to a multiple of the grain 10^(E-1)
// (1 for E = 0) and written with the point before its last eight digits.
//
// The exact value |x| × 10^8 is m × 10^8 / 2^k (below 2^51 over 2^k, with
// 4 <= k <= 27 in this range). Rounding it first to 18 significant digits
// moves it by at most 10^(E-10)/2 units, while a multiple of 2^-k units
// that is not exactly half a grain lies at least 2^-k, some 10^(E-7)
// units, away from the half: the 18-digit string shows an exact half just
// when the value is one, and is above the half just when the value is. So
// the grain is added when what is left over is more than half of it, and an
// exact half is dropped. A carry gives 10^E exactly, which still fits.
void write_free_fixed(std::uint32_t bits, float magnitude, char* out) {
  int k = 150 - static_cast<int>((bits >> 23) & 0xFF);
  std::uint64_t scaled = ((bits & 0x7FFFFF) | 0x800000) * std::uint64_t{100000000};
  std::uint64_t units = scaled >> k;
  std::uint64_t fraction = scaled & ((std::uint64_t{1} << k) - 1);
  int exponent = (magnitude >= 1.0f) + (magnitude >= 10.0f) + (magnitude >= 100.0f) +
                 (magnitude >= 1000.0f) + (magnitude >= 10000.0f) + (magnitude >= 100000.0f);
  int grain_power = exponent == 0 ? 0 : exponent - 1;
  std::uint64_t left;
  std::uint64_t grains = divide_by_power(units, grain_power, left);
  // More than half a grain: (left + fraction / 2^k) > grain / 2.
  if (((left << k) + fraction) * 2 > powers_of_ten[grain_power] << k) ++grains;
  units = grains * powers_of_ten[grain_power];

  std::uint32_t whole = static_cast<std::uint32_t>(units / 100000000);
  std::memset(out, ' ', free_real_width);
  put_eight_digits(out + 8, static_cast<std::uint32_t>(units % 100000000));
  out[7] = '.';
  // The whole part, one digit at least: 0 when it is zero, which is the
  // leading zero that always has room here.
  int at = static_cast<int>(put_decimal_before(out + 7, whole) - out);
  if ((bits >> 31) == 0) return;
  if (at == 0)  // no room left for the sign
    std::memset(out, '*', free_real_width);
  else
    out[at - 1] = '-';
}

// d.dddddddd E+ee: the digit string rounded to nine digits and the exponent
// of that form (E - 1); zero comes out as 0.00000000E-01.
void write_free_scaled(const Expansion& e, char* out) {
  std::uint64_t head = e.digits == 0 ? 0 : rounded_head<9>(e);
  int exponent = e.exponent - 1;
  if (head == powers_of_ten[9]) {  // carry through all nines: 1 and zeros
    head = powers_of_ten[8];
    ++exponent;
  }
  std::uint32_t first = static_cast<std::uint32_t>(head / 100000000);
  out[0] = ' ';
  out[1] = e.negative ? '-' : ' ';
  out[2] = static_cast<char>('0' + first);
  out[3] = '.';
  put_eight_digits(out + 4, static_cast<std::uint32_t>(head - first * std::uint64_t{100000000}));
  out[12] = 'E';
  out[13] = exponent < 0 ? '-' : '+';
  // Single-precision exponents stay within two digits (|E - 1| <= 45).
  put_pair(out + 14, static_cast<std::uint32_t>(exponent < 0 ? -exponent : exponent));
}

}  // namespace

void render_fixed(float x, int w, int d, char* out) {
  if (fill_non_finite(x, w, out)) return;
  Field f(out, w);
  write_fixed(f, digit_string(x), d);
  f.finish();
}

void render_exponent(float x, int w, int d, char* out) {
  if (fill_non_finite(x, w, out)) return;
  Field f(out, w);
  write_exponent(f, digit_string(x), d);
  f.finish();
}

void render_general(float x, int w, int d, char* out) {
  if (fill_non_finite(x, w, out)) return;
  DigitString s = digit_string(x);
  // The choice uses E before rounding, so a value just below 10^d may still
  // round up to d + 1 digits in fixed form; zero takes the exponent form.
  if (s.leading == 0 || s.exponent < 0 || s.exponent > d) {
    Field f(out, w);
    write_exponent(f, s, d);
    f.finish();
    return;
  }
  if (w < general_tail) {  // no room even for the trailing blanks
    Field f(out, w);
    f.overflow();
    f.finish();
    return;
  }
  Field f(out, w - general_tail);
  write_fixed(f, s, d - s.exponent);
  f.finish();
  std::memset(out + (w - general_tail), ' ', general_tail);
}

namespace {

// The free-format fields made last, kept by the bits of their values: a
// table's row is commonly written twice, to its file and echoed on the
// screen, and the second time its fields are copied. The slot is picked by
// a multiplicative hash of the bits; a slot holding another value is simply
// overwritten. Non-finite values are never kept, so the initial all-ones
// bits (a NaN) match nothing. A new field is made in place and copied into
// its slot afterwards, so that nothing waits for that copy.
struct KeptField {
  std::uint32_t bits = ~std::uint32_t{0};
  char text[free_real_width];
};
constexpr int kept_field_bits = 3;
KeptField kept_fields[1 << kept_field_bits];

KeptField& kept_field_for(std::uint32_t bits) {
  return kept_fields[(bits * 0x9E3779B1u) >> (32 - kept_field_bits)];
}

}  // namespace

void render_free_real(float x, char* out) {
  if (fill_non_finite(x, free_real_width, out)) return;
  std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  KeptField& kept = kept_field_for(bits);
  if (kept.bits == bits) {
    std::memcpy(out, kept.text, free_real_width);
    return;
  }
  float magnitude = std::fabs(x);
  if (magnitude >= 0.1f && magnitude < 1000000.0f)
    write_free_fixed(bits, magnitude, out);
  else
    write_free_scaled(expansion(x), out);
  kept.bits = bits;
  std::memcpy(kept.text, out, free_real_width);
}

void render_integer(std::int32_t v, int w, char* out) {
  if (w <= 0) return;
  std::uint32_t magnitude = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  char text[12];  // a sign and ten digits at most
  char* end = text + sizeof text;
  char* begin = put_decimal_before(end, magnitude);
  if (v < 0) *--begin = '-';
  int length = static_cast<int>(end - begin);
  if (length > w) {
    std::memset(out, '*', static_cast<std::size_t>(w));
    return;
  }
  std::memset(out, ' ', static_cast<std::size_t>(w - length));
  std::memcpy(out + (w - length), begin, static_cast<std::size_t>(length));
}

}  // namespace textio
