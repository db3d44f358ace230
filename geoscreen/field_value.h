// One field of a survey table, judged on its own: a number, a missing-value
// code, a detection-limit value ("<x", ">x") or text.
#pragma once

#include <cstdint>
#include <string_view>

#include "geoscreen/table.h"

namespace geoscreen {

enum class FieldClass : std::uint8_t { number, missing, below_detection, above_limit, text };

struct FieldValue {
  FieldClass kind = FieldClass::text;
  double value = 0;  // the number, or the x of "<x" and ">x"; 0 for missing and text
};

// A decimal number: optional sign, digits with an optional decimal mark,
// an optional exponent (E, e, D or d, optional sign, digits). The mark is
// '.', or also ',' when decimal_comma. Read to the nearest value of the
// type (correctly rounded, once); a value too large for it is not a
// number, one too small becomes zero.
bool parse_number(std::string_view text, bool decimal_comma, float& value);
bool parse_number(std::string_view text, bool decimal_comma, double& value);

// Whether a field that is not a number has a number's form all the same,
// too large for the precision (with "<" or ">" before it, or without).
bool beyond_range(std::string_view text, bool decimal_comma, Precision precision);

// An empty field or one of the codes NA, N/A, NaN, n.a., nd, n.d., -, --, ?
// in any letter case. The text is already trimmed.
bool is_missing_code(std::string_view text);

// What a field says, blanks around it ignored, its number read to the
// nearest value of the precision. Under NegativeRule::detection_limit a
// negative number -x is read as "<x".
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
