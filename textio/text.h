// In-place tidying of fixed-length, blank-padded text fields typed by the
// user. A blank is the space (code 32) only; every other byte is kept as is.
// The caller keeps 0 <= length <= the field's declared length.
#pragma once

#include <cstdint>

namespace textio {

// Removes every blank from text[0..length), closing up to the left and
// blank-filling the tail; count = number of non-blank characters.
void packl(char* text, std::int16_t length, std::int16_t& count);

// Turns a..z among text[0..length) into A..Z; every other byte is untouched.
void upcase(char* text, std::int16_t length);

// Removes the leading blanks of text[0..length), blank-filling at the right;
// count = length without trailing blanks after the shift.
void justl(char* text, std::int16_t length, std::int16_t& count);

}  // namespace textio
