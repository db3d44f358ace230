/*
 * Finds the explanation for an error number in the first message file that can be read.
 * look_up_message walks the candidate paths from message_places, read_message_file loads one whole
 * under a size limit, and find_message scans the loaded bytes line by line. No state is kept
 * between calls, so each lookup reads the environment and the file again.
 */
#include "textio/messages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#ifndef GEO_INSTALLED_MESSAGES
#define GEO_INSTALLED_MESSAGES "/usr/local/share/geoscreen/messages.txt"
#endif

namespace textio {
namespace {

// The folder of the running program, with its final '/'; "" when unknown.
std::string program_folder() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  // readlink adds no terminating zero, so the length comes from n alone.
  std::string_view folder(path, static_cast<std::size_t>(n));
  std::size_t slash = folder.rfind('/');
  return slash == std::string_view::npos ? "" : std::string(folder.substr(0, slash + 1));
}

std::vector<std::string> message_places() {
  if (const char* chosen = std::getenv("GEOSCREEN_MESSAGES")) return {chosen};
  std::vector<std::string> places;
  std::string folder = program_folder();
  if (!folder.empty()) {
    places.push_back(folder + "messages.txt");
    places.push_back(
        std::filesystem::path(folder + "../share/geoscreen/messages.txt").lexically_normal());
  }
  places.push_back(GEO_INSTALLED_MESSAGES);
  return places;
}

}  // namespace

std::string find_message(std::string_view contents, int number) {
  while (!contents.empty()) {
    std::size_t end = contents.find('\n');
    std::string_view line = contents.substr(0, end);
    contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
    int value = 0;
    auto [after, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    // The whole number must match: looking for 30, the line "3023" parses as 3023 and is passed
    // over. from_chars skips no leading blanks, so an indented number does not count.
    if (error != std::errc() || value != number) continue;
    line.remove_prefix(static_cast<std::size_t>(after - line.data()));
    // A number running straight into other text, such as "12abc", is no entry. The first line that
    // passes ends the search, even when its text turns out empty.
    if (line.empty() || (line.front() != '\t' && line.front() != ' ')) continue;
    while (!line.empty() && (line.front() == '\t' || line.front() == ' ')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    return std::string(line);
  }
  return "";
}

std::optional<std::string> read_message_file(const std::string& path) {
  // Non-blocking, so that opening a FIFO with no writer returns at once.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> contents;
  struct stat info;
  // The type is checked on the open descriptor, not the path, so the file tested is the file read.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uintmax_t>(info.st_size) <= kMaxMessageFile) {
    // One byte more than the limit is asked for: a file that grew past it
    // since fstat is refused too.
    std::string bytes(kMaxMessageFile + 1, '\0');
    std::size_t size = 0;
    bool failed = false;
    // A read may return fewer bytes than asked, so the loop goes on until end of file, an error or
    // a full buffer; a full buffer means the limit was passed.
    while (size < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + size, bytes.size() - size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed = n < 0;
        break;
      }
      size += static_cast<std::size_t>(n);
    }
    if (!failed && size <= kMaxMessageFile) {
      bytes.resize(size);
      contents = std::move(bytes);
    }
  }
  ::close(fd);
  return contents;
}

MessageLookup look_up_message(int number) {
  MessageLookup lookup;
  for (const std::string& path : message_places()) {
    // The first readable file settles the lookup: if it lacks the number, text stays empty and
    // later places are not tried.
    if (std::optional<std::string> contents = read_message_file(path)) {
      lookup.file_found = true;
      lookup.text = find_message(*contents, number);
      return lookup;
    }
    if (!lookup.places_searched.empty()) lookup.places_searched += ", ";
    lookup.places_searched += path;
  }
  return lookup;
}

}  // namespace textio
