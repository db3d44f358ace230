// Real and integer fields: the exact characters of one output field.
// Every function writes exactly w characters (16 for the free-format real)
// to out, right-justified, and nothing else.
//
// Digits come from the value's exact decimal expansion rounded to 18
// significant digits; only the first 10 are kept, with a sticky mark for the
// rest. Rounding to n digits drops exact halves (ties go towards zero).
#pragma once

#include <cstdint>

namespace textio {

// Fw.d: fixed point with d decimals; w asterisks when it does not fit.
void render_fixed(float x, int w, int d, char* out);

// Ew.d: 0.ddddE+ee form with d digits.
void render_exponent(float x, int w, int d, char* out);

// Gw.d: F(w-4).(d-E) plus four blanks when 0.1 <= |x| < 10^d, else Ew.d.
void render_general(float x, int w, int d, char* out);

// The 16-character free-format real field: F16.8 from 0.1 up to 1,000,000,
// otherwise d.dddddddd E+ee scaled form (zero included).
void render_free_real(float x, char* out);

// Iw: right-justified decimal, minus sign for negatives, w asterisks when it
// does not fit.
void render_integer(std::int32_t v, int w, char* out);

}  // namespace textio
