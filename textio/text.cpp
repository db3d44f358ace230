#include "textio/text.h"

#include <cstring>

namespace textio {
namespace {
constexpr char blank = ' ';
}  // namespace

void packl(char* text, std::int16_t length, std::int16_t& count) {
  std::int16_t kept = 0;
  for (std::int16_t read = 0; read < length; ++read) {
    if (text[read] != blank) text[kept++] = text[read];
  }
  // An all-blank field is already blank, and a field without blanks has not
  // moved: only a partly closed-up field has a stale tail to clear.
  if (kept > 0 && kept < length) std::memset(text + kept, blank, length - kept);
  count = kept;
}

void upcase(char* text, std::int16_t length) {
  for (std::int16_t i = 0; i < length; ++i) {
    // A plain range test on the byte: accented letters (codes 128-255) of
    // the console's character set stay as typed.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 'a' && c <= 'z') text[i] = static_cast<char>(c - ('a' - 'A'));
  }
}

void justl(char* text, std::int16_t length, std::int16_t& count) {
  std::int16_t first = 0;
  while (first < length && text[first] == blank) ++first;
  if (first == length) {
    count = 0;
    return;
  }
  if (first > 0) {
    std::memmove(text, text + first, length - first);
    std::memset(text + (length - first), blank, first);
  }
  std::int16_t last = length;
  while (text[last - 1] == blank) --last;
  count = last;
}

}  // namespace textio
