// The two questions the analysis stages ask again and again on the console
// (unit 5): a yes/no question and a file-name question.
#pragma once

#include <string_view>

#include "textio/records.h"

namespace textio {

// Writes the prompt (a one-literal layout), reads one line with "(A1)" into
// answer and upper-cases it. Yes only when the line's first character is y
// or Y; a blank-led line, an empty line or any other letter is no.
bool ask_yes_no(std::string_view prompt_layout, char& answer);

// Writes the prompt and a 13-dash guide, reads the first 14 characters of
// one line into file_name (blank-padded), removes every blank and
// upper-cases what is left.
void ask_file_name(std::string_view prompt_layout, TextField file_name);

}  // namespace textio
