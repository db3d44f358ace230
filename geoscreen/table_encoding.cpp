/*
 * Turns a table's raw bytes into UTF-8 text. A UTF-16 byte-order mark decides first; other bytes
 * are checked as UTF-8, and those that fail are decoded as Windows-1252, which accepts any byte.
 * Both converters write through one encoder of single code points, while bytes already in UTF-8
 * are not copied and the result only says how many mark bytes to skip. Malformed input is not
 * reported as an error: a broken UTF-16 unit becomes U+FFFD.
 */
#include "geoscreen/table_encoding.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace geoscreen {

namespace {

// Expects a code up to 0x10FFFF that is no surrogate, as nothing is checked here; 0x20AC comes out
// as E2 82 AC.
void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

constexpr std::uint32_t replacement = 0xFFFD;

// Windows-1252's 0x80 to 0x9F; the five bytes it leaves undefined keep
// Latin-1's control codes. Every other byte is its Latin-1 character.
constexpr std::array<std::uint16_t, 32> windows_1252_high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string from_windows_1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char c : bytes) {
    // Where char is signed, a byte from 0x80 up would be negative and miss the range test and the
    // table index.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte < 0xA0)
      append_utf8(out, windows_1252_high[byte - 0x80]);
    else
      append_utf8(out, byte);
  }
  return out;
}

std::string from_utf16(std::string_view bytes, bool little_endian) {
  std::string out;
  out.reserve(bytes.size() / 2 + 16);
  const auto unit = [&](std::size_t at) -> std::uint32_t {
    const auto a = static_cast<unsigned char>(bytes[at]), b = static_cast<unsigned char>(bytes[at + 1]);
    return little_endian ? (std::uint32_t(b) << 8 | a) : (std::uint32_t(a) << 8 | b);
  };
  std::size_t at = 0;
  for (; at + 1 < bytes.size(); at += 2) {
    std::uint32_t code = unit(at);
    // The second bound keeps the read of the low unit inside the bytes.
    if (code >= 0xD800 && code < 0xDC00 && at + 3 < bytes.size()) {
      const std::uint32_t low = unit(at + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        append_utf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
        // With the loop's own step this passes all four bytes of the pair.
        at += 2;
        continue;
      }
    }
    if (code >= 0xD800 && code < 0xE000) code = replacement;  // a lone surrogate
    append_utf8(out, code);
  }
  if (at < bytes.size()) append_utf8(out, replacement);  // an odd last byte
  return out;
}

}  // namespace

bool is_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    // Thirty-two ASCII bytes at a time: the usual table is nothing else.
    if (end - p >= 32) {
      std::uint64_t words[4];
      std::memcpy(words, p, 32);
      // One set top bit sends the block to the bytewise path, which tries a block again after each
      // character.
      if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL) == 0) {
        p += 32;
        continue;
      }
    }
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    std::size_t length;
    // The smallest code that needs this length; a smaller one is an overlong form.
    std::uint32_t least;
    if (lead >= 0xC2 && lead < 0xE0) {
      length = 2, least = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      length = 3, least = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      length = 4, least = 0x10000;
    } else {
      return false;
    }
    if (std::size_t(end - p) < length) return false;
    // Keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      code = code << 6 | (p[k] & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return false;
    p += length;
  }
  return true;
}

DecodedText decode_table_bytes(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return {TextEncoding::utf16_le, from_utf16(bytes.substr(2), true), 0};
  if (bytes.starts_with("\xFE\xFF")) return {TextEncoding::utf16_be, from_utf16(bytes.substr(2), false), 0};
  const bool mark = bytes.starts_with("\xEF\xBB\xBF");
  const std::string_view body = bytes.substr(mark ? 3 : 0);
  // An empty input ends here as plain UTF-8. The skip counts from the start of the original bytes,
  // so DecodedText::text must be given those, mark included.
  if (is_utf8(body)) return {mark ? TextEncoding::utf8_with_mark : TextEncoding::utf8, std::nullopt, mark ? 3u : 0u};
  // A UTF-8 mark before an invalid body is dropped, not decoded as three letters.
  return {TextEncoding::windows_1252, from_windows_1252(body), 0};
}

std::string_view encoding_name(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::utf8: return "UTF-8";
    case TextEncoding::utf8_with_mark: return "UTF-8 with a byte-order mark";
    case TextEncoding::utf16_le: return "UTF-16 LE";
    case TextEncoding::utf16_be: return "UTF-16 BE";
    case TextEncoding::windows_1252: return "Windows-1252";
  }
  return "";
}

}  // namespace geoscreen
