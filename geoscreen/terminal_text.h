// Text from a table (names, ids, fields) made safe to show on a terminal
// and in a message: no byte of it can move the cursor, change colours or
// end a line.
#pragma once

#include <string>
#include <string_view>

namespace geoscreen {

// `text` with each control character shown escaped: a C0 control in caret
// notation (a tab "^I", a line feed "^J", NUL "^@"), DEL as "^?", and the
// escape character, a C1 control (U+0080 to U+009F) and every byte that is
// not part of valid UTF-8 as "\xNN" (ESC is "\x1b"). Everything else,
// printable ASCII and valid UTF-8, is kept as it is.
std::string terminal_text(std::string_view text);

}  // namespace geoscreen
