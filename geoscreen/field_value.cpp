#include "geoscreen/field_value.h"

#include <array>
#include <initializer_list>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

namespace geoscreen {

namespace {

// The classic fast path: a float holds 10^0 to 10^10 exactly (5^10 <
// 2^24) and every integer below 2^24, a double 10^0 to 10^22 and every
// integer below 2^53. A quotient or product of two such values is rounded
// once, so it is the nearest value of the type to the decimal number.
template <class Real>
struct Exact;
template <>
struct Exact<float> {
  static constexpr int max_power = 10;
  static constexpr std::uint64_t integer_limit = std::uint64_t{1} << 24;
};
template <>
struct Exact<double> {
  static constexpr int max_power = 22;
  static constexpr std::uint64_t integer_limit = std::uint64_t{1} << 53;
};
template <class Real>
constexpr std::array<Real, 23> powers_of_ten = [] {
  std::array<Real, 23> powers{};
  Real power = 1;
  for (int k = 0; k <= Exact<Real>::max_power; ++k, power *= 10) powers[std::size_t(k)] = power;
  return powers;
}();
static_assert(FLT_EVAL_METHOD == 0, "float operations must round to their own precision");

// Exponents beyond this are far past any double; holding them there keeps
// the arithmetic on them from overflowing.
constexpr long exponent_cap = 100000;

bool is_digit(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c) - '0') < 10u; }

// The parts of a decimal number as scanned.
struct DecimalText {
  bool negative = false;
  const char* mantissa_begin = nullptr;  // after the sign
  const char* mantissa_end = nullptr;    // before the exponent letter
  const char* exponent_digits = nullptr; // after the letter: sign and digits; null without exponent
  std::uint64_t significand = 0;         // the digits, while at most 18 of them count
  int significant_digits = 0;            // digits from the first non-zero one on
  int fraction_digits = 0;               // digits after the mark
  long magnitude = 0;                    // power of ten of the first non-zero digit
  long exponent = 0;                     // as written, held within exponent_cap
  bool comma_mark = false;
};

// Step 1: the form. Returns false when the text is not a number at all.
bool scan_decimal(std::string_view text, bool decimal_comma, DecimalText& number) {
  const char* p = text.data();
  const char* end = p + text.size();
  if (p < end && (*p == '+' || *p == '-')) number.negative = *p++ == '-';
  number.mantissa_begin = p;
  int digits = 0;
  int integer_significant = 0;
  int leading_fraction_zeros = 0;
  auto take = [&](char c) {
    ++digits;
    if (number.significant_digits == 0 && c == '0') return false;
    if (++number.significant_digits <= 18) number.significand = number.significand * 10 + unsigned(c - '0');
    return true;
  };
  for (; p < end && is_digit(*p); ++p)
    if (take(*p)) ++integer_significant;
  if (p < end && *p == (decimal_comma ? ',' : '.')) {
    number.comma_mark = decimal_comma;
    for (++p; p < end && is_digit(*p); ++p) {
      ++number.fraction_digits;
      if (!take(*p) && integer_significant == 0) ++leading_fraction_zeros;
    }
  }
  if (digits == 0) return false;
  number.mantissa_end = p;
  number.magnitude = integer_significant > 0 ? integer_significant - 1 : -(leading_fraction_zeros + 1);
  if (p < end && ((*p | 0x20) == 'e' || (*p | 0x20) == 'd')) {
    number.exponent_digits = ++p;
    bool negative_exponent = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (p == end) return false;
    for (; p < end && is_digit(*p); ++p)
      if (number.exponent < exponent_cap) number.exponent = number.exponent * 10 + (*p - '0');
    if (negative_exponent) number.exponent = -number.exponent;
  }
  return p == end;
}

// Step 2: the exact path, when the digits and the power of ten are both
// held exactly.
template <class Real>
bool exact_value(const DecimalText& number, Real& value) {
  if (number.significant_digits > 18 || number.significand >= Exact<Real>::integer_limit) return false;
  long scale = number.exponent - number.fraction_digits;
  if (scale < -Exact<Real>::max_power || scale > Exact<Real>::max_power) return false;
  Real digits = static_cast<Real>(number.significand);
  Real magnitude = scale < 0 ? digits / powers_of_ten<Real>[std::size_t(-scale)]
                             : digits * powers_of_ten<Real>[std::size_t(scale)];
  value = number.negative ? -magnitude : magnitude;
  return true;
}

// Step 3: every other number goes through from_chars, which rounds
// correctly; it takes no '+', no ',' mark and no 'D' exponent, so those
// forms are rewritten first.
template <class Real>
bool rounded_value(std::string_view text, const DecimalText& number, Real& value) {
  const char* begin = number.mantissa_begin;
  const char* end = text.data() + text.size();
  std::string rewritten;
  bool standard_letter = number.exponent_digits == nullptr || (number.exponent_digits[-1] | 0x20) == 'e';
  if (number.comma_mark || !standard_letter) {
    rewritten.assign(number.mantissa_begin, number.mantissa_end);
    if (number.comma_mark) rewritten[rewritten.find(',')] = '.';
    if (number.exponent_digits != nullptr) {
      rewritten += 'e';
      rewritten.append(number.exponent_digits, end);
    }
    begin = rewritten.data();
    end = begin + rewritten.size();
  }
  Real magnitude = 0;
  auto [last, error] = std::from_chars(begin, end, magnitude, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // Too large is not a number of the type; too small is zero.
    if (number.magnitude + number.exponent >= 0) return false;
    magnitude = 0;
  } else if (error != std::errc() || last != end) {
    return false;
  }
  value = number.negative ? -magnitude : magnitude;
  return true;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The common field first: at most 18 digits with an optional mark and no
// exponent, whose digits and power of ten are held exactly. Any other
// number, and any text, goes the long way.
template <class Real>
[[gnu::always_inline]] inline bool short_decimal(std::string_view text, bool decimal_comma, Real& value) {
  const char* p = text.data();
  const char* end = p + text.size();
  bool negative = p < end && *p == '-';
  if (p < end && (*p == '+' || *p == '-')) ++p;
  std::uint64_t digits = 0;  // wraps past 19 digits, which the count below refuses
  const char* first = p;
  for (; p < end && is_digit(*p); ++p) digits = digits * 10 + unsigned(*p - '0');
  std::ptrdiff_t count = p - first, fraction = 0;
  if (p < end && *p == (decimal_comma ? ',' : '.')) {
    const char* mark = ++p;
    for (; p < end && is_digit(*p); ++p) digits = digits * 10 + unsigned(*p - '0');
    fraction = p - mark;
    count += fraction;
  }
  if (p != end || count == 0 || count > 18 || digits >= Exact<Real>::integer_limit ||
      fraction > Exact<Real>::max_power)
    return false;
  Real magnitude = static_cast<Real>(digits) / powers_of_ten<Real>[std::size_t(fraction)];
  value = negative ? -magnitude : magnitude;
  return true;
}

template <class Real>
bool parse_decimal(std::string_view text, bool decimal_comma, Real& value) {
  if (short_decimal(text, decimal_comma, value)) return true;
  DecimalText number;
  if (!scan_decimal(text, decimal_comma, number)) return false;
  if (number.significant_digits == 0) {
    value = number.negative ? -Real{0} : Real{0};
    return true;
  }
  return exact_value(number, value) || rounded_value(text, number, value);
}

// A number read in the precision, held as a double (a float widens exactly).
bool parse_in(std::string_view text, bool decimal_comma, Precision precision, double& value) {
  if (precision == Precision::double_precision) return parse_decimal(text, decimal_comma, value);
  float single = 0;
  if (!parse_decimal(text, decimal_comma, single)) return false;
  value = single;
  return true;
}

}  // namespace

bool parse_number(std::string_view text, bool decimal_comma, float& value) {
  return parse_decimal(text, decimal_comma, value);
}

bool parse_number(std::string_view text, bool decimal_comma, double& value) {
  return parse_decimal(text, decimal_comma, value);
}

bool beyond_range(std::string_view text, bool decimal_comma, Precision precision) {
  text = trim_blanks(text);
  if (!text.empty() && (text.front() == '<' || text.front() == '>')) text = trim_blanks(text.substr(1));
  DecimalText number;
  double value = 0;
  return scan_decimal(text, decimal_comma, number) && !parse_in(text, decimal_comma, precision, value);
}

namespace {

// The text in ASCII lower case, when it is short enough to be a code.
bool folded_equals_one_of(std::string_view text, std::initializer_list<std::string_view> codes) {
  constexpr std::size_t longest = 20;
  if (text.size() > longest) return false;
  char folded[longest];
  for (std::size_t i = 0; i < text.size(); ++i) folded[i] = lower(text[i]);
  const std::string_view word(folded, text.size());
  for (std::string_view code : codes)
    if (word == code) return true;
  return false;
}

// A separator between groups of three digits, and its length in bytes.
std::size_t group_separator(std::string_view text, bool decimal_comma) {
  if (text.empty()) return 0;
  if (text[0] == (decimal_comma ? '.' : ',') || text[0] == ' ') return 1;
  if (text.starts_with("\xC2\xA0")) return 2;       // no-break space
  if (text.starts_with("\xE2\x80\xAF")) return 3;   // narrow no-break space
  return 0;
}

constexpr std::string_view minus_sign = "\xE2\x88\x92";  // U+2212

}  // namespace

bool parse_grouped(std::string_view text, bool decimal_comma, Precision precision, double& value) {
  std::string plain;
  std::size_t p = 0;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) plain += text[p++];
  std::size_t first = p;
  while (p < text.size() && is_digit(text[p]) && p - first < 4) plain += text[p++];
  if (p == first || p - first > 3) return false;
  std::string_view separator;
  int groups = 0;
  for (;;) {
    const std::size_t length = group_separator(text.substr(p), decimal_comma);
    if (length == 0) break;
    const std::string_view here = text.substr(p, length);
    if (!separator.empty() && here != separator) return false;
    separator = here;
    p += length;
    for (int k = 0; k < 3; ++k, ++p) {
      if (p >= text.size() || !is_digit(text[p])) return false;
      plain += text[p];
    }
    ++groups;
  }
  if (groups == 0) return false;
  if (p < text.size() && text[p] == (decimal_comma ? ',' : '.')) {
    plain += '.';
    for (++p; p < text.size() && is_digit(text[p]); ++p) plain += text[p];
  }
  return p == text.size() && parse_in(plain, false, precision, value);
}

bool is_missing_code(std::string_view text) {
  if (text.empty()) return true;
  return folded_equals_one_of(text, {"na", "n/a", "nan", "n.a.", "-", "--", "?", "is", "ns", "lnr", "n.s.",
                                     "insufficient sample", "not received"});
}

bool is_below_unknown_code(std::string_view text) {
  if (text.starts_with('<')) {
    text = trim_blanks(text.substr(1));
    return folded_equals_one_of(text, {"lod", "dl", "lor"});
  }
  return folded_equals_one_of(text, {"bdl", "nd", "n.d.", "not detected"});
}

FieldValue classify_field(std::string_view text, bool decimal_comma, NegativeRule negatives, Precision precision) {
  text = trim_blanks(text);
  double x = 0;
  const auto number = [negatives](double value, bool grouped) -> FieldValue {
    if (negatives == NegativeRule::detection_limit && value < 0) return {-value, FieldClass::below_detection, grouped};
    return {value, FieldClass::number, grouped};
  };
  if (parse_in(text, decimal_comma, precision, x)) [[likely]] return number(x, false);
  if (text.empty()) return {0, FieldClass::missing};
  // "<x" and ">x" are common in a laboratory's columns: before the codes.
  if (text.front() == '<' || text.front() == '>') {
    const std::string_view limit = trim_blanks(text.substr(1));
    bool grouped = false;
    if (parse_in(limit, decimal_comma, precision, x) ||
        (grouped = parse_grouped(limit, decimal_comma, precision, x)))
      return {x, text.front() == '<' ? FieldClass::below_detection : FieldClass::above_limit, grouped};
  }
  if (text.starts_with(minus_sign))
    return classify_field("-" + std::string(text.substr(minus_sign.size())), decimal_comma, negatives, precision);
  if (parse_grouped(text, decimal_comma, precision, x)) return number(x, true);
  if (is_missing_code(text)) return {0, FieldClass::missing};
  if (is_below_unknown_code(text)) return {0, FieldClass::below_unknown};
  return {0, FieldClass::text};
}

}  // namespace geoscreen
