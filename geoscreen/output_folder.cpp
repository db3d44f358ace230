#include "geoscreen/output_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

namespace geoscreen {

namespace fs = std::filesystem;

namespace {

std::string failure(const fs::path& file, const std::string& what, int error) {
  return file.string() + ": " + what + ": " + std::strerror(error);
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The names the folder's manifest lists. Only names of files inside the
// folder are taken, so an edited list cannot reach past it.
std::vector<fs::path> listed_files(const fs::path& folder) {
  std::vector<fs::path> files;
  std::ifstream manifest(folder / OutputFolder::manifest_name);
  for (std::string line; std::getline(manifest, line);) {
    const fs::path name(line);
    if (line.empty() || line.front() == '#' || name.is_absolute()) continue;
    const bool inside = std::none_of(name.begin(), name.end(), [](const fs::path& part) {
      return part == ".." || part == ".";
    });
    if (inside) files.push_back(name);
  }
  return files;
}

}  // namespace

OutputFolder::OutputFolder(fs::path folder) : folder_(std::move(folder)) {
  std::error_code error;
  fs::create_directories(folder_, error);
  if (error || !fs::is_directory(folder_))
    throw OutputError(folder_.string() + ": cannot make the output folder" +
                      (error ? ": " + error.message() : ": a file of that name is in the way"));
}

OutputFolder::~OutputFolder() {
  for (const auto& file : staged_) {
    std::error_code ignored;
    fs::remove(file.temporary, ignored);
  }
}

fs::path OutputFolder::stage(std::string_view name) {
  // Hidden, and unique to this process, so two runs into one folder never
  // write the same temporary file.
  const std::string hidden = "." + std::string(name) + ".partial-" + std::to_string(getpid());
  staged_.push_back({folder_ / hidden, folder_ / std::string(name)});
  names_.emplace_back(name);
  return staged_.back().temporary;
}

void OutputFolder::write(std::string_view name,
                         const std::function<void(const Sink&)>& produce) {
  const fs::path temporary = stage(name);
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(temporary.c_str(), "wb"));
  // Named by its own name: the temporary one is no name the user knows.
  if (!file) throw OutputError(failure(folder_ / std::string(name), "cannot create", errno));
  bool failed = false;
  produce([&](std::string_view bytes) {
    if (!failed && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) failed = true;
  });
  const int error = errno;
  if (failed || std::fclose(file.release()) != 0)
    throw OutputError(failure(folder_ / std::string(name), "cannot write", failed ? error : errno));
}

void OutputFolder::commit() {
  const std::vector<fs::path> earlier = listed_files(folder_);
  std::vector<std::string> made = names_;
  write(manifest_name, [&made](const Sink& sink) {
    sink("# The files geoscreen made here last; the next run into this folder removes those it does not make.\n");
    for (const auto& name : made)
      if (name.find('\n') == std::string::npos) sink(name + "\n");
  });
  for (auto& file : staged_) {
    std::error_code error;
    fs::rename(file.temporary, file.final, error);
    if (error) throw OutputError(file.final.string() + ": cannot write: " + error.message());
    file.temporary.clear();
  }
  staged_.clear();
  names_.clear();
  for (const auto& name : earlier) {
    if (std::find(made.begin(), made.end(), name.string()) != made.end()) continue;
    std::error_code ignored;
    if (!fs::is_directory(fs::symlink_status(folder_ / name, ignored))) fs::remove(folder_ / name, ignored);
  }
}

}  // namespace geoscreen
