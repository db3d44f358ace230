#include "textio/messages.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#ifndef GEO_INSTALLED_MESSAGES
#define GEO_INSTALLED_MESSAGES "/usr/local/share/geoscreen/messages.txt"
#endif

namespace textio {
namespace {

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder of the running program, with its final '/'; "" when unknown.
std::string program_folder() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string_view folder(path, static_cast<std::size_t>(n));
  std::size_t slash = folder.rfind('/');
  return slash == std::string_view::npos ? "" : std::string(folder.substr(0, slash + 1));
}

std::optional<std::string> message_file() {
  if (const char* chosen = std::getenv("GEOSCREEN_MESSAGES")) return read_file(chosen);
  std::string folder = program_folder();
  std::vector<std::string> places;
  if (!folder.empty()) {
    places.push_back(folder + "messages.txt");
    places.push_back(folder + "../share/geoscreen/messages.txt");
  }
  places.push_back(GEO_INSTALLED_MESSAGES);
  for (const std::string& path : places)
    if (auto contents = read_file(path)) return contents;
  return std::nullopt;
}

}  // namespace

std::string find_message(std::string_view contents, int number) {
  while (!contents.empty()) {
    std::size_t end = contents.find('\n');
    std::string_view line = contents.substr(0, end);
    contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
    int value = 0;
    auto [after, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (error != std::errc() || value != number) continue;
    line.remove_prefix(static_cast<std::size_t>(after - line.data()));
    if (line.empty() || (line.front() != '\t' && line.front() != ' ')) continue;
    while (!line.empty() && (line.front() == '\t' || line.front() == ' ')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    return std::string(line);
  }
  return "";
}

std::string message_text(int number) {
  std::optional<std::string> contents = message_file();
  return contents ? find_message(*contents, number) : "";
}

}  // namespace textio
