// Text from a table shown on a terminal: control characters escaped, the
// rest (printable ASCII, valid UTF-8) kept byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "geoscreen/terminal_text.h"

namespace {

using geoscreen::terminal_text;

TEST(TerminalText, ControlCharactersAreShownEscapedAndTheRestKept) {
  struct Case { std::string text, shown; };
  for (const Case& c : {Case{"Cu ppm", "Cu ppm"},
                        {"", ""},
                        {"a\tb", "a^Ib"},
                        {"line\nfeed\r", "line^Jfeed^M"},
                        {std::string("nul\0x", 5), "nul^@x"},
                        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
                        {"del\x7f", "del^?"},
                        {"\x1f", "^_"},
                        // Valid UTF-8 stays: micro sign, O with stroke, a CJK sign, an emoji.
                        {"\xc2\xb5g \xc3\x98 \xe6\x97\xa5 \xf0\x9f\x98\x80", "\xc2\xb5g \xc3\x98 \xe6\x97\xa5 \xf0\x9f\x98\x80"},
                        // C1 controls in UTF-8 (U+009B, the one-byte CSI) and alone.
                        {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},
                        {"\x9b" "2J", "\\x9b2J"},
                        // Not UTF-8: a lone lead byte, a cut sequence, an overlong
                        // slash, a surrogate, past U+10FFFF.
                        {"\xc3", "\\xc3"},
                        {"\xe6\x97", "\\xe6\\x97"},
                        {"\xc0\xaf", "\\xc0\\xaf"},
                        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
                        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
                        {"\xff\xfe", "\\xff\\xfe"}}) {
    EXPECT_EQ(terminal_text(c.text), c.shown) << c.shown;
  }
}

}  // namespace
