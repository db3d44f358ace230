// One field of a survey table, judged on its own: a number, a missing-value
// code, a detection-limit value ("<x", ">x", or a code for below an unknown
// limit) or text.
#pragma once

#include <cstdint>
#include <string_view>

#include "geoscreen/table.h"

namespace geoscreen {

// below_unknown: a laboratory's code for "not detected" without its limit
// (BDL, <LOD, ND, ...): the reader takes the limit from the column.
enum class FieldClass : std::uint8_t { number, missing, below_detection, above_limit, below_unknown, text };

struct FieldValue {
  double value = 0;      // the number, or the x of "<x" and ">x"; 0 otherwise
  FieldClass kind = FieldClass::text;
  bool grouped = false;  // the number was written with thousands separators
};

// A decimal number: optional sign, digits with an optional decimal mark,
// an optional exponent (E, e, D or d, optional sign, digits). The mark is
// ',' when decimal_comma, else '.'. Read to the nearest value of the type
// (correctly rounded, once); a value too large for it is not a number, one
// too small becomes zero.
bool parse_number(std::string_view text, bool decimal_comma, float& value);
bool parse_number(std::string_view text, bool decimal_comma, double& value);

// Whether a field that is not a number has a number's form all the same,
// too large for the precision (with "<" or ">" before it, or without).
bool beyond_range(std::string_view text, bool decimal_comma, Precision precision);

// A number whose integer digits are grouped by threes: "1.022" and
// "12.345,6" with a decimal comma, "1,234.5" with a point, and with either
// mark a blank, a no-break space or a narrow no-break space between groups
// ("1 234"). One separator throughout, no exponent.
bool parse_grouped(std::string_view text, bool decimal_comma, Precision precision, double& value);

// An empty field or one of the codes NA, N/A, NaN, n.a., -, --, ?, IS, NS,
// LNR, n.s., "insufficient sample", "not received", in any letter case. The
// text is already trimmed.
bool is_missing_code(std::string_view text);

// A code for "below detection, limit not given": <LOD, <DL, <LOR, BDL, ND,
// n.d., "not detected", in any letter case. The text is already trimmed.
bool is_below_unknown_code(std::string_view text);

// What a field says, blanks around it ignored, its number read to the
// nearest value of the precision; a leading U+2212 is a minus sign. Under
// NegativeRule::detection_limit a negative number -x is read as "<x".
FieldValue classify_field(std::string_view text, bool decimal_comma, NegativeRule negatives,
                          Precision precision = Precision::double_precision);

// The text without blanks and tabs at either end.
inline std::string_view trim_blanks(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(begin, end - begin);
}

}  // namespace geoscreen
