#include "geoscreen/terminal_text.h"

#include <fmt/format.h>

namespace geoscreen {

namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence of a code point from U+00A0 up at
// text[at], or 0 (an invalid, overlong or surrogate sequence, a C1 control).
std::size_t printable_sequence(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead == 0xC2) {
    length = 2, low = 0xA0;  // U+0080 to U+009F are the C1 controls
  } else if (lead >= 0xC3 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  if (length == 0 || at + length > text.size() || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (!continuation(byte(k))) return 0;
  return length;
}

}  // namespace

std::string terminal_text(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == 0x1B) {
      shown += "\\x1b";
    } else if (c < 0x20) {
      shown += '^';
      shown += static_cast<char>(c + 0x40);
    } else if (c == 0x7F) {
      shown += "^?";
    } else if (c >= 0x80) {
      const std::size_t length = printable_sequence(text, at);
      if (length > 0) {
        shown.append(text.substr(at, length));
        at += length;
        continue;
      }
      shown += fmt::format("\\x{:02x}", c);
    } else {
      shown += static_cast<char>(c);
    }
    ++at;
  }
  return shown;
}

}  // namespace geoscreen
