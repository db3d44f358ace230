// Real and integer output fields: hand-worked tables for F, E, G, the
// free-format real and I, then a comparison of the renderers with an
// independent exact-decimal rendering over many single-precision values.
#include "textio/render.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Renders into a buffer with a guard byte on each side, so that a renderer
// writing outside its w characters shows up as a changed guard.
std::string rendered(const std::function<void(char*)>& render, int w) {
  std::string buffer(static_cast<std::size_t>(w) + 2, '#');
  render(buffer.data() + 1);
  EXPECT_EQ(buffer.front(), '#') << "wrote before the field";
  EXPECT_EQ(buffer.back(), '#') << "wrote after the field";
  return buffer.substr(1, static_cast<std::size_t>(w));
}

std::string fixed(float x, int w, int d) {
  return rendered([&](char* out) { textio::render_fixed(x, w, d, out); }, w);
}
std::string exponent(float x, int w, int d) {
  return rendered([&](char* out) { textio::render_exponent(x, w, d, out); }, w);
}
std::string general(float x, int w, int d) {
  return rendered([&](char* out) { textio::render_general(x, w, d, out); }, w);
}
std::string free_real(float x) {
  return rendered([&](char* out) { textio::render_free_real(x, out); }, 16);
}
std::string integer(std::int32_t v, int w) {
  return rendered([&](char* out) { textio::render_integer(v, w, out); }, w);
}

struct FieldCase {
  float x;
  int w;
  int d;
  std::string expected;
};

void expect_fields(const std::vector<FieldCase>& cases, std::string (*render)(float, int, int),
                   const char* name) {
  for (const auto& c : cases)
    EXPECT_EQ(render(c.x, c.w, c.d), c.expected) << name << c.w << '.' << c.d << " of " << c.x;
}

// ---------------------------------------------------------------- Fw.d

TEST(FixedField, PlacesIntegerDigitsPointAndDecimals) {
  expect_fields(
      {
          // x          w   d   expected
          {0.05f, 10, 5, "   0.05000"},
          {0.000009f, 10, 5, "   0.00001"},
          {0.5f, 7, 5, "0.50000"},
          {1.0f, 6, 2, "  1.00"},
          {-1.0f, 6, 2, " -1.00"},
          {12345.678f, 11, 2, "   12345.68"},
          {123.456f, 9, 3, "  123.456"},
          {16777216.0f, 12, 2, " 16777216.00"},
          {10000000.0f, 11, 2, "10000000.00"},  // exactly fills the field
      },
      fixed, "F");
}

TEST(FixedField, RoundsWithExactHalvesDropped) {
  expect_fields(
      {
          // x          w   d   expected
          {0.75f, 5, 1, "  0.7"},  // exact half
          {0.25f, 5, 1, "  0.2"},
          {2.5f, 3, 0, " 2."},
          {1.5f, 3, 0, " 1."},
          {1.25f, 4, 1, " 1.2"},
          {0.125f, 5, 2, " 0.12"},
          {0.375f, 5, 2, " 0.37"},
          {-0.125f, 6, 2, " -0.12"},
          {0.35f, 5, 1, "  0.3"},   // 0.3499999940...
          {0.45f, 5, 1, "  0.4"},   // 0.4499999880...
          {0.55f, 5, 1, "  0.6"},   // 0.5500000119...
          {0.65f, 5, 1, "  0.6"},   // 0.6499999761...
          {0.005f, 6, 2, "  0.00"},  // 0.0049999998...
          {0.96f, 3, 1, "1.0"},     // 0.9599999785...: a 5 with more behind it
      },
      fixed, "F");
}

TEST(FixedField, CarryAddsADigit) {
  expect_fields(
      {
          // x          w   d   expected
          {9.96f, 5, 1, " 10.0"},
          {9.96f, 4, 1, "10.0"},
          {9.96f, 3, 1, "***"},  // the carry's extra digit does not fit
          {99.96f, 5, 1, "100.0"},
          {99.96f, 4, 1, "****"},
          {0.096f, 4, 2, "0.10"},  // E goes from -1 to 0
          {0.006f, 6, 2, "  0.01"},  // zero digits asked for, rounds up to one
          {-0.006f, 6, 2, " -0.01"},
          {0.75f, 3, 0, " 1."},
      },
      fixed, "F");
}

TEST(FixedField, TinyValuesShowAsUnsignedZero) {
  expect_fields(
      {
          // x          w   d   expected
          {-0.000001f, 10, 5, "   0.00000"},
          {0.004f, 6, 2, "  0.00"},
          {-0.004f, 6, 2, "  0.00"},
          {0.0004f, 6, 2, "  0.00"},  // fewer than zero digits: no rounding at all
          {1e-30f, 6, 2, "  0.00"},
          {0.5f, 3, 0, " 0."},    // exact half of the unit dropped
          {-0.5f, 3, 0, " 0."},
          {0.0f, 5, 2, " 0.00"},
          {-0.0f, 4, 2, "0.00"},  // zero is never negative, so its 0 fits
      },
      fixed, "F");
}

TEST(FixedField, LeadingZeroNeedsAFreePositionAndOneMoreForASign) {
  expect_fields(
      {
          // x          w   d   expected
          {-0.000001f, 7, 5, " .00000"},  // the sign's place stays reserved
          {0.000001f, 7, 5, "0.00000"},
          {-0.5f, 7, 5, "-.50000"},
          {-0.5f, 4, 2, "-.50"},
          {-0.5f, 5, 2, "-0.50"},
          {0.5f, 3, 2, ".50"},
          {0.5f, 2, 0, "0."},
          {-0.5f, 2, 0, " ."},
          {0.3f, 1, 0, "."},
      },
      fixed, "F");
}

TEST(FixedField, AsterisksWhenTheValueDoesNotFit) {
  expect_fields(
      {
          // x          w   d   expected
          {12345.678f, 10, 5, "**********"},  // E + d reaches w
          {10000000.0f, 10, 2, "**********"},
          {0.5f, 2, 2, "**"},
          {7.0f, 1, 0, "*"},
          {-0.5f, 3, 2, "***"},  // digits fit, the sign does not
          {-5.0f, 2, 0, "**"},
      },
      fixed, "F");
}

TEST(FixedField, NeverShowsMoreThanNineSignificantDigits) {
  expect_fields(
      {
          // x             w   d   expected
          {123456789.0f, 12, 0, "  123456792."},   // the value is 123456792
          {1234567890.0f, 12, 0, " 1234567940."},  // 1234567936 to nine digits
          {123456.7f, 16, 8, " 123456.70300000"},
          {16777217.0f, 14, 4, " 16777216.0000"},  // 2^24 + 1 is not a float
      },
      fixed, "F");
}

// ---------------------------------------------------------------- Gw.d, Ew.d

TEST(GeneralField, FixedFormEndsWithFourBlanks) {
  expect_fields(
      {
          // x          w   d   expected
          {1.0f, 12, 4, "   1.000    "},
          {-1.0f, 12, 4, "  -1.000    "},
          {0.5f, 12, 4, "  0.5000    "},
          {0.1f, 12, 4, "  0.1000    "},
          {123.456f, 12, 4, "   123.5    "},
          {9999.0f, 12, 4, "   9999.    "},
          {9999.5f, 12, 4, "   9999.    "},  // exact half dropped
          {0.125f, 12, 2, "    0.12    "},
          {-0.30103f, 15, 5, "   -0.30103    "},
          {0.30103f, 15, 5, "    0.30103    "},
          {12345.678f, 15, 5, "     12346.    "},
          {0.5f, 11, 4, " 0.5000    "},
          {1.0f, 7, 4, "***    "},  // F3.3 cannot hold it; the four blanks stay
          {0.1f, 20, 12, "  0.100000001000    "},  // nine digits, then zeros
      },
      general, "G");
}

TEST(GeneralField, ChoosesTheFormBeforeRounding) {
  expect_fields(
      {
          // x          w   d   expected
          {9.99996f, 12, 4, "  10.000    "},  // five digits shown
          {9999.6f, 12, 4, "  10000.    "},  // 9999.599609375
          {99999.99f, 15, 5, "    100000.    "},
          {0.099996f, 12, 4, "  0.1000E+00"},  // below 0.1: exponent form
          {0.099999994f, 12, 4, "  0.1000E+00"},  // the float just below 0.1
          {0.099996f, 15, 5, "    0.99996E-01"},
          {10000.0f, 12, 4, "  0.1000E+05"},  // 10^d itself is out of range
          {100000.0f, 15, 5, "    0.10000E+06"},
      },
      general, "G");
}

TEST(GeneralField, ExponentForm) {
  expect_fields(
      {
          // x          w   d   expected
          {0.0f, 12, 4, "  0.0000E+00"},
          {-0.0f, 12, 4, "  0.0000E+00"},
          {123456.7f, 12, 4, "  0.1235E+06"},
          {-123456.7f, 12, 4, " -0.1235E+06"},
          {123456.7f, 10, 4, "0.1235E+06"},
          {-123456.7f, 10, 4, "-.1235E+06"},  // no room for the 0 and the sign
          {123456.7f, 9, 4, ".1235E+06"},
          {-123456.7f, 9, 4, "*********"},
          {123456.7f, 8, 4, "********"},
          {0.05f, 12, 4, "  0.5000E-01"},
          {1250000.0f, 12, 2, "    0.12E+07"},  // exact half dropped
          {1e-10f, 12, 4, "  0.1000E-09"},
          {1e-20f, 12, 4, "  0.1000E-19"},  // 0.9999999683E-20 carries
          {3e38f, 12, 4, "  0.3000E+39"},
          {std::numeric_limits<float>::max(), 15, 5, "    0.34028E+39"},
          {std::numeric_limits<float>::denorm_min(), 12, 4, "  0.1401E-44"},
      },
      general, "G");
}

TEST(ExponentField, SignAndLeadingZero) {
  expect_fields(
      {
          // x          w   d   expected
          {123456.7f, 12, 4, "  0.1235E+06"},
          {-0.0f, 10, 3, " 0.000E+00"},
          {-1.0f, 9, 2, "-0.10E+01"},
          {-1.0f, 8, 2, "-.10E+01"},
          {-1.0f, 7, 2, "*******"},
          {0.000123456f, 11, 3, "  0.123E-03"},
      },
      exponent, "E");
}

// ---------------------------------------------------------------- free format

TEST(FreeRealField, FixedPointFromATenthUpToAMillion) {
  const struct {
    float x;
    std::string expected;
  } cases[] = {
      // x                    expected
      {1.0f, "      1.00000000"},
      {-0.30103f, "     -0.30103001"},
      {123.456f, "    123.45600100"},
      {123456.7f, " 123456.70300000"},
      {-2.5f, "     -2.50000000"},
      {0.1f, "      0.10000000"},
      {0.35f, "      0.34999999"},
      {999999.9375f, " 999999.93700000"},  // the last float below a million; a tie
      {-999999.9375f, "-999999.93700000"},
  };
  for (const auto& c : cases) EXPECT_EQ(free_real(c.x), c.expected) << c.x;
}

TEST(FreeRealField, ScaledExponentFormOutsideThatRange) {
  const struct {
    float x;
    std::string expected;
  } cases[] = {
      // x                    expected
      {0.05f, "  5.00000007E-02"},
      {1000000.0f, "  1.00000000E+06"},
      {0.0f, "  0.00000000E-01"},
      {-0.0f, "  0.00000000E-01"},
      {0.099999994f, "  9.99999940E-02"},
      {0.001f, "  1.00000005E-03"},
      {-0.001f, " -1.00000005E-03"},
      {16777216.0f, "  1.67772160E+07"},
      {3e38f, "  3.00000001E+38"},
      {std::numeric_limits<float>::max(), "  3.40282347E+38"},
      {std::numeric_limits<float>::denorm_min(), "  1.40129846E-45"},
  };
  for (const auto& c : cases) EXPECT_EQ(free_real(c.x), c.expected) << c.x;
}

// ---------------------------------------------------------------- not finite

TEST(NonFiniteValues, FillTheWholeField) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(fixed(nan, 6, 2), "??????");
  EXPECT_EQ(fixed(-inf, 6, 2), "------");
  EXPECT_EQ(general(inf, 12, 4), "++++++++++++");
  EXPECT_EQ(general(-inf, 12, 4), "------------");
  EXPECT_EQ(general(nan, 12, 4), "????????????");
  EXPECT_EQ(exponent(inf, 10, 3), "++++++++++");
  EXPECT_EQ(free_real(nan), "????????????????");
  EXPECT_EQ(free_real(inf), "++++++++++++++++");
  EXPECT_EQ(free_real(-inf), "----------------");
}

// ---------------------------------------------------------------- Iw

TEST(IntegerField, RightJustifiedOrAsterisks) {
  const struct {
    std::int32_t v;
    int w;
    std::string expected;
  } cases[] = {
      // v       w   expected
      {1000, 3, "***"},
      {10, 1, "*"},
      {-5, 2, "-5"},
      {0, 3, "  0"},
      {5, 11, "          5"},
      {0, 1, "0"},
      {-1, 1, "*"},  // the sign counts
      {-99, 3, "-99"},
      {-100, 3, "***"},
      {32767, 5, "32767"},
      {-32768, 6, "-32768"},
      {-32768, 5, "*****"},
      {12, 5, "   12"},
  };
  for (const auto& c : cases) EXPECT_EQ(integer(c.v, c.w), c.expected) << "I" << c.w << " of " << c.v;
}

// ---------------------------------------------------------------- reference
//
// A second rendering built only from the rules, on decimal strings: the
// exact decimal expansion of the float (a big integer, m × 5^k or m × 2^e),
// rounded to 18 significant digits, cut to ten digits and a sticky mark,
// then rounded to n digits with exact halves dropped and laid out.

namespace reference {

// Non-negative big integer in base 10^9, least significant limb first.
class BigNumber {
 public:
  explicit BigNumber(std::uint32_t v) : limbs_{v % base, v / base} { trim(); }
  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs_) {
      std::uint64_t product = limb * std::uint64_t{factor} + carry;
      limb = product % base;
      carry = product / base;
    }
    while (carry > 0) {
      limbs_.push_back(carry % base);
      carry /= base;
    }
  }
  std::string decimal() const {
    std::string text = std::to_string(limbs_.back());
    for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
      std::string part = std::to_string(limbs_[i]);
      text += std::string(9 - part.size(), '0') + part;
    }
    return text;
  }

 private:
  static constexpr std::uint64_t base = 1000000000;
  void trim() {
    while (limbs_.size() > 1 && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint64_t> limbs_;
};

// |x| = 0.digits × 10^exponent; zero when digits is empty.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

Decimal exact(float x) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(x) & 0x7FFFFFFFu;
  int biased = static_cast<int>(bits >> 23);
  std::uint32_t m = bits & 0x7FFFFFu;
  int e = biased == 0 ? -149 : biased - 150;
  if (biased != 0) m |= 0x800000u;
  if (m == 0) return {};
  BigNumber n(m);
  int k = e < 0 ? -e : 0;  // |x| = n × 10^-k once n holds m × 5^k or m × 2^e
  for (int i = 0; i < (e < 0 ? -e : e); ++i) n.multiply(e < 0 ? 5 : 2);
  Decimal d{n.decimal(), 0};
  d.exponent = static_cast<int>(d.digits.size()) - k;
  return d;
}

// Adds one unit in the last place of digits; true when it carried out.
bool increment(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

struct TenDigits {
  std::string digits;  // ten digits; empty for zero
  bool sticky = false;
  int exponent = 0;
  bool negative = false;
};

TenDigits ten_digits(float x) {
  Decimal d = exact(x);
  TenDigits t;
  t.negative = std::signbit(x) && !d.digits.empty();
  if (d.digits.empty()) return t;
  std::string s = d.digits;
  int exponent = d.exponent;
  if (s.size() > 18) {
    // Nearest; a tie goes to even (which way a tie goes cannot change a
    // field: the digits it touches never decide one).
    char next = s[18];
    bool beyond = s.find_first_not_of('0', 19) != std::string::npos;
    bool up = next > '5' || (next == '5' && (beyond || (s[17] - '0') % 2 == 1));
    s.resize(18);
    if (up && increment(s)) {
      s = "1" + std::string(17, '0');
      ++exponent;
    }
  }
  s.resize(18, '0');
  t.digits = s.substr(0, 10);
  t.sticky = s.find_first_not_of('0', 10) != std::string::npos;
  t.exponent = exponent;
  return t;
}

struct Rounded {
  std::string digits;  // empty for zero
  int exponent = 0;
  char at(int i) const { return i < static_cast<int>(digits.size()) ? digits[i] : '0'; }
};

Rounded round_to(const TenDigits& t, int n) {
  if (t.digits.empty() || n < 0) return {};
  int k = n > 9 ? 9 : n;
  std::string head = t.digits.substr(0, k);
  char next = t.digits[k];
  bool later = t.sticky || t.digits.find_first_not_of('0', k + 1) != std::string::npos;
  bool up = next > '5' || (next == '5' && later);
  if (!up) return head.empty() ? Rounded{} : Rounded{head, t.exponent};
  if (increment(head) || head.empty()) return {"1", t.exponent + 1};
  return {head, t.exponent};
}

std::string fit(const std::string& body, int w) {
  if (static_cast<int>(body.size()) > w) return std::string(w, '*');
  return std::string(w - body.size(), ' ') + body;
}

std::string exponent_part(int e) {
  char text[16];
  std::snprintf(text, sizeof text, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
  return text;
}

bool has_nonzero_digit(const std::string& s) { return s.find_first_of("123456789") != std::string::npos; }

std::string fixed(const TenDigits& t, int w, int d) {
  int shown = t.exponent + d;
  if (shown >= w) return std::string(w, '*');
  Rounded r = round_to(t, shown);
  std::string body;
  if (r.exponent >= 1) {
    for (int i = 0; i < r.exponent; ++i) body += r.at(i);
    body += '.';
    for (int i = r.exponent; i < r.exponent + d; ++i) body += r.at(i);
  } else {
    body = "." + std::string(-r.exponent, '0');
    for (int i = 0; i < d + r.exponent; ++i) body += r.at(i);
  }
  bool shows_nonzero = has_nonzero_digit(body);
  if (r.exponent < 1 && w - static_cast<int>(body.size()) >= (t.negative ? 2 : 1)) body = "0" + body;
  if (t.negative && shows_nonzero) body = "-" + body;
  return fit(body, w);
}

std::string exponent_form(const TenDigits& t, int w, int d) {
  Rounded r = round_to(t, d);
  std::string body = ".";
  for (int i = 0; i < d; ++i) body += r.at(i);
  body += exponent_part(r.exponent);
  if (static_cast<int>(body.size()) > w) return std::string(w, '*');
  if (w - static_cast<int>(body.size()) >= (t.negative ? 2 : 1)) body = "0" + body;
  if (t.negative) body = "-" + body;
  return fit(body, w);
}

std::string general(const TenDigits& t, int w, int d) {
  if (t.digits.empty() || t.exponent < 0 || t.exponent > d) return exponent_form(t, w, d);
  return fixed(t, w - 4, d - t.exponent) + "    ";
}

std::string free_real(const TenDigits& t, float x) {
  if (std::fabs(x) >= 0.1f && std::fabs(x) < 1000000.0f) return fixed(t, 16, 8);
  Rounded r = round_to(t, 9);
  std::string body(1, r.at(0));
  body += '.';
  for (int i = 1; i < 9; ++i) body += r.at(i);
  body += exponent_part(r.exponent - 1);
  if (t.negative) body = "-" + body;
  return fit(body, 16);
}

// Not-a-number and the infinities fill the field with one mark.
bool non_finite(float x, int w, std::string& field) {
  if (std::isfinite(x)) return false;
  field = std::string(w, std::isnan(x) ? '?' : (x > 0 ? '+' : '-'));
  return true;
}

}  // namespace reference

// The field shapes the comparison goes through: those of the programs'
// layouts and a few more that reach the nine-digit limit and narrow fields.
struct Shape {
  char kind;  // F, G or E
  int w;
  int d;
};
constexpr Shape shapes[] = {
    {'F', 10, 5}, {'F', 7, 5}, {'F', 5, 1}, {'F', 3, 0}, {'F', 12, 2}, {'F', 16, 8}, {'F', 24, 12},
    {'G', 12, 4}, {'G', 15, 5}, {'G', 11, 4}, {'G', 14, 5}, {'G', 10, 1}, {'G', 8, 4}, {'G', 22, 12},
    {'E', 12, 4}, {'E', 16, 9},
};

// Compares every shape and the free-format field for each value; reports
// the first few disagreements in full.
class AgainstReference {
 public:
  void check(float x) {
    reference::TenDigits t = reference::ten_digits(x);
    for (const Shape& s : shapes) {
      std::string want;
      if (!reference::non_finite(x, s.w, want))
        want = s.kind == 'F'   ? reference::fixed(t, s.w, s.d)
               : s.kind == 'G' ? reference::general(t, s.w, s.d)
                               : reference::exponent_form(t, s.w, s.d);
      std::string got = s.kind == 'F'   ? fixed(x, s.w, s.d)
                        : s.kind == 'G' ? general(x, s.w, s.d)
                                        : exponent(x, s.w, s.d);
      compare(x, std::string(1, s.kind) + std::to_string(s.w) + "." + std::to_string(s.d), got, want);
    }
    std::string want;
    if (!reference::non_finite(x, 16, want)) want = reference::free_real(t, x);
    compare(x, "free", free_real(x), want);
  }
  int disagreements() const { return disagreements_; }

 private:
  void compare(float x, const std::string& shape, const std::string& got, const std::string& want) {
    if (got == want) return;
    if (++disagreements_ <= 10)
      ADD_FAILURE() << shape << " of bits 0x" << std::hex << std::bit_cast<std::uint32_t>(x) << std::dec
                    << " (" << x << "): got <" << got << "> want <" << want << ">";
  }
  int disagreements_ = 0;
};

TEST(RenderAgainstReference, RandomBitPatterns) {
  std::mt19937 random(20261222);
  AgainstReference check;
  for (int i = 0; i < 100000; ++i) check.check(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
  EXPECT_EQ(check.disagreements(), 0);
}

// Where the programs' data lie: magnitudes from 2^-30 to 2^40, either sign.
TEST(RenderAgainstReference, RandomValuesOfEverydayMagnitude) {
  std::mt19937 random(7);
  AgainstReference check;
  for (int i = 0; i < 100000; ++i) {
    std::uint32_t bits = static_cast<std::uint32_t>(random());
    std::uint32_t biased = 97 + (bits >> 8) % 71;
    check.check(std::bit_cast<float>((bits & 0x807FFFFFu) | (biased << 23)));
  }
  EXPECT_EQ(check.disagreements(), 0);
}

// Halfway points of n-digit decimals and the floats on either side: where
// ties and the sticky mark decide.
TEST(RenderAgainstReference, NearDecimalHalfwayPoints) {
  std::mt19937 random(11);
  AgainstReference check;
  for (int i = 0; i < 20000; ++i) {
    int digits = 1 + static_cast<int>(random() % 9);
    std::uint32_t head = static_cast<std::uint32_t>(random() % 1000000000u);
    std::string text = std::to_string(head).substr(0, static_cast<std::size_t>(digits)) + "5e" +
                       std::to_string(static_cast<int>(random() % 60) - 40);
    float x = std::strtof(text.c_str(), nullptr);
    for (float y : {x, std::nextafter(x, 0.0f), std::nextafter(x, 2 * x), -x}) check.check(y);
  }
  EXPECT_EQ(check.disagreements(), 0);
}

}  // namespace
