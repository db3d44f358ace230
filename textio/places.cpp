/*
 * Builds the phrases that tell a user where a statement failed: at a record, at the end of input,
 * or in a system call. Each function depends only on its arguments, and bad_record_place relies on
 * quote_record to make the record printable.
 */
#include "textio/places.h"

#include <cstring>

namespace textio {

std::string quote_record(std::string_view record) {
  std::string quoted = "\"";
  std::size_t shown = 0;
  for (char c : record) {
    // Tested before adding, so a record of exactly 60 characters gets no dots. A control character
    // counts once though it prints as two.
    if (shown == kShownRecord) {
      quoted += "...";
      break;
    }
    // Where char is signed, bytes from 0x80 up would otherwise be negative and pass for control
    // characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      quoted += '^';
      quoted += byte == 0x7f ? '?' : static_cast<char>(byte + '@');
    } else {
      quoted += c;
    }
    ++shown;
  }
  return quoted + "\"";
}

std::string bad_record_place(const InputPlace& place) {
  if (place.name.empty()) return "in the console answer " + quote_record(place.record);
  return "in " + std::string(place.name) + ", line " + std::to_string(place.line) + ": " +
         quote_record(place.record);
}

std::string end_of_input_place(std::string_view name, std::uint64_t lines_read) {
  std::string what = name.empty() ? "the console input" : std::string(name);
  if (lines_read == 0) return what + " ended before its first line";
  return what + " ended after line " + std::to_string(lines_read);
}

std::string system_failure_place(std::string_view action, std::string_view name, int error) {
  return std::string(action) + " " + std::string(name) + ": " + std::strerror(error);
}

}  // namespace textio
