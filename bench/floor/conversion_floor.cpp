// A lower bound for the conversion benchmark: the least a conversion of the
// benchmark's table must do on this machine, with none of the record
// layer's rules. Each line's four values are parsed with std::from_chars
// and the third one's log10 taken, exactly the work of the real program's
// row; every converted row then costs only a copy of a fixed 36-byte table
// record and a fixed 65-byte echo record, the lengths the real records
// have, into 64 KiB buffers, so no number is rendered at all. A program
// that renders its fields cannot be faster than this.
//
// Usage: conversion_floor TABLE NEW_TABLE   (the echo goes to standard output)
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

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

constexpr std::string_view table_record = "  100001.00000000       1.50904012\r\n";
constexpr std::string_view echo_record =
    "           1  100001.00000000      32.29040146       1.50904012\r\n";
static_assert(table_record.size() == 36 && echo_record.size() == 65);

volatile float kept_checksum;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: conversion_floor TABLE NEW_TABLE\n");
    return 2;
  }
  int in = ::open(argv[1], O_RDONLY);
  int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) {
    std::perror("conversion_floor");
    return 1;
  }
  static Output table(out), echo(STDOUT_FILENO);
  static char bytes[1 << 16];
  std::size_t have = 0;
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
      checksum += static_cast<float>(std::log10(static_cast<double>(values[2]))) + values[0];
      if (!table.put(table_record) || !echo.put(echo_record)) return 1;
    }
    std::memmove(bytes, bytes + at, have - at);
    have -= at;
  }
  if (!table.flush() || !echo.flush()) return 1;
  kept_checksum = checksum;  // the parsed values are used, so no parse is dropped
  return 0;
}
