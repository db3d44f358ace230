// The bytes of a table as UTF-8 text: UTF-8 as it is (a byte-order mark
// skipped), UTF-16 with its byte-order mark decoded, and any other bytes
// read as Windows-1252, the code page spreadsheets on Windows save "CSV"
// in (Latin-1 is the same for every letter it has).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace geoscreen {

enum class TextEncoding { utf8, utf8_with_mark, utf16_le, utf16_be, windows_1252 };

struct DecodedText {
  TextEncoding encoding = TextEncoding::utf8;
  std::optional<std::string> converted;  // the UTF-8 text when the bytes were not already
  std::size_t mark_bytes = 0;            // a UTF-8 byte-order mark to skip when not converted
  std::string_view text(std::string_view bytes) const {
    return converted ? std::string_view(*converted) : bytes.substr(mark_bytes);
  }
};

DecodedText decode_table_bytes(std::string_view bytes);

// "UTF-8", "UTF-16 LE", ... as a note names it.
std::string_view encoding_name(TextEncoding encoding);

// Whether the bytes are UTF-8 throughout (no overlong forms, no surrogates).
bool is_utf8(std::string_view bytes);

}  // namespace geoscreen
