#include "textio/dialogue.h"

#include <cstdint>

#include "textio/text.h"

namespace textio {
namespace {
constexpr int console = 5;
}

// A failing statement is reported as ASKYN 10 (the prompt) or 20 (the
// answer), and ASKNAME 10 (the prompt), 20 (the guide) or 30 (the name).
bool ask_yes_no(std::string_view prompt_layout, char& answer) {
  write_layout(console, prompt_layout, {}, {"ASKYN", 10});
  read_layout(console, "(A1)", {TextField{&answer, 1}}, {"ASKYN", 20});
  upcase(&answer, 1);
  return answer == 'Y';
}

void ask_file_name(std::string_view prompt_layout, TextField file_name) {
  write_layout(console, prompt_layout, {}, {"ASKNAME", 10});
  write_free(console, {"-------------"}, {"ASKNAME", 20});
  read_layout(console, "(A14)", {file_name}, {"ASKNAME", 30});
  std::int16_t count = 0;
  packl(file_name.data, static_cast<std::int16_t>(file_name.length), count);
  upcase(file_name.data, count);
}

}  // namespace textio
