// The error-message file: one "NUMBER<tab>text" line per error number of
// the fatal report. Lines that do not start with a number (comments, blank
// lines) are passed over.
#pragma once

#include <string>
#include <string_view>

namespace textio {

// The text for number in the message file's contents; "" when it has none.
std::string find_message(std::string_view contents, int number);

// The text for number from the first message file that exists, looked for
// in this order: $GEOSCREEN_MESSAGES (when set, the only place looked at),
// messages.txt beside the program, ../share/geoscreen/messages.txt beside
// the program's folder, the installed share/geoscreen/messages.txt. ""
// when there is no file or no text.
std::string message_text(int number);

}  // namespace textio
