// Three reference conversions of the benchmark's table, with none of the
// record layer's rules, timed beside dorvane and mawk:
//
//   floor  parses each line's four values with std::from_chars and takes
//          the third one's log10, exactly the work of the real program's
//          row, but every converted row then costs only a copy of a fixed
//          36-byte table record and a fixed 65-byte echo record (the lengths
//          the real records have): no number is rendered. A program that
//          parses as fast and renders its fields cannot be faster.
//   plain  the same, with the fields rendered by std::to_chars (fixed, 8
//          decimals, right-justified in 16 places; the count in 11): the
//          plain, well-written conversion with standard-library parsing and
//          formatting and large buffers.
//   fields the same, with the fields rendered by the text layer's own
//          free-format field renderers: the records dorvane writes, byte
//          for byte, at the cost of the parsing, the logarithm and the
//          rendering alone.
//
// Usage: reference_conversion floor|plain|fields TABLE NEW_TABLE
// (the echo goes to standard output)
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "textio/render.h"

namespace {

class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}
  bool put(std::string_view bytes) {
    if (used_ + bytes.size() > sizeof buffer_ && !flush()) return false;
    std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return true;
  }
  bool flush() {
    for (std::size_t done = 0; done < used_;) {
      ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    used_ = 0;
    return true;
  }

 private:
  int fd_;
  char buffer_[1 << 16];
  std::size_t used_ = 0;
};

constexpr std::string_view fixed_table_record = "  100001.00000000       1.50904012\r\n";
constexpr std::string_view fixed_echo_record =
    "           1  100001.00000000      32.29040146       1.50904012\r\n";
static_assert(fixed_table_record.size() == 36 && fixed_echo_record.size() == 65);

// A blank, then the value right-justified in width places.
template <class Format>
char* put_field(char* at, int width, Format format) {
  char text[64];
  std::size_t length = static_cast<std::size_t>(format(text, text + sizeof text) - text);
  *at++ = ' ';
  std::memset(at, ' ', static_cast<std::size_t>(width) - length);
  std::memcpy(at + width - length, text, length);
  return at + width;
}

enum class Mode { Floor, Plain, Fields };

char* put_real(char* at, float value, Mode mode) {
  if (mode == Mode::Fields) {
    *at++ = ' ';
    textio::render_free_real(value, at);
    return at + 16;
  }
  return put_field(at, 16, [value](char* first, char* last) {
    return std::to_chars(first, last, value, std::chars_format::fixed, 8).ptr;
  });
}

char* put_count(char* at, std::int32_t count, Mode mode) {
  if (mode == Mode::Fields) {
    *at++ = ' ';
    textio::render_integer(count, 11, at);
    return at + 11;
  }
  return put_field(at, 11, [count](char* first, char* last) { return std::to_chars(first, last, count).ptr; });
}

char* put_line_end(char* at) {
  *at++ = '\r';
  *at++ = '\n';
  return at;
}

volatile float kept_checksum;

bool parse_mode(std::string_view name, Mode& mode) {
  const std::pair<std::string_view, Mode> modes[] = {
      {"floor", Mode::Floor}, {"plain", Mode::Plain}, {"fields", Mode::Fields}};
  for (const auto& [text, value] : modes) {
    if (name != text) continue;
    mode = value;
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Mode mode = Mode::Floor;
  if (argc != 4 || !parse_mode(argv[1], mode)) {
    std::fprintf(stderr, "usage: reference_conversion floor|plain|fields TABLE NEW_TABLE\n");
    return 2;
  }
  int in = ::open(argv[2], O_RDONLY);
  int out = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) {
    std::perror("reference_conversion");
    return 1;
  }
  static Output table(out), echo(STDOUT_FILENO);
  static char bytes[1 << 16];
  std::size_t have = 0;
  std::int32_t count = 0;
  float checksum = 0.0f;
  for (;;) {
    ssize_t n = ::read(in, bytes + have, sizeof bytes - have);
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
    std::size_t at = 0;
    while (const char* line_feed = static_cast<const char*>(std::memchr(bytes + at, '\n', have - at))) {
      const char* p = bytes + at;
      const char* end = line_feed - 1;  // the CR
      float values[4] = {};
      for (float& value : values) {
        while (p < end && *p == ' ') ++p;
        p = std::from_chars(p, end, value).ptr;
      }
      at = static_cast<std::size_t>(line_feed - bytes) + 1;
      if (!(values[2] > 0.0f)) continue;
      ++count;
      float log_value = static_cast<float>(std::log10(static_cast<double>(values[2])));
      checksum += log_value + values[0];
      bool written = false;
      if (mode == Mode::Floor) {
        written = table.put(fixed_table_record) && echo.put(fixed_echo_record);
      } else {
        char line[128];
        char* end_of_table = put_line_end(put_real(put_real(line, values[0], mode), log_value, mode));
        written = table.put({line, static_cast<std::size_t>(end_of_table - line)});
        char* end_of_echo = put_line_end(put_real(
            put_real(put_real(put_count(line, count, mode), values[0], mode), values[2], mode), log_value, mode));
        written = written && echo.put({line, static_cast<std::size_t>(end_of_echo - line)});
      }
      if (!written) return 1;
    }
    std::memmove(bytes, bytes + at, have - at);
    have -= at;
  }
  if (!table.flush() || !echo.flush()) return 1;
  kept_checksum = checksum;  // the parsed values are used, so no parse is dropped
  return 0;
}
