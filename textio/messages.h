// The error-message file: one "NUMBER<tab>text" line per error number of
// the fatal report. Lines that do not start with a number (comments, blank
// lines) are passed over.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace textio {

// The largest message file read; anything larger is not one.
constexpr std::size_t kMaxMessageFile = 1 << 20;

// The text for number in the message file's contents; "" when it has none.
std::string find_message(std::string_view contents, int number);

// The contents of path when it is a regular file of at most
// kMaxMessageFile bytes that can be read; nothing otherwise. It never waits
// (a FIFO or a device is refused before it is read).
std::optional<std::string> read_message_file(const std::string& path);

struct MessageLookup {
  bool file_found = false;
  std::string text;             // "" when the file has no text for the number
  std::string places_searched;  // with no file: the paths tried, ", " between
};

// The text for number from the first message file that can be read, looked
// for in this order: $GEOSCREEN_MESSAGES (when set, the only place looked
// at), messages.txt beside the program, ../share/geoscreen/messages.txt
// beside the program's folder, the installed share/geoscreen/messages.txt.
MessageLookup look_up_message(int number);

}  // namespace textio
