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

// Hidden, and unique to this process, so two runs into one folder never
// write the same temporary file.
std::string hidden_name(std::string_view name) {
  return "." + std::string(name) + ".partial-" + std::to_string(getpid());
}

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
  if (folder_.empty()) throw OutputError("the output folder's name is empty");
  // A file in the way is said so; making folders over it would say only
  // "Not a directory".
  std::error_code error;
  const bool in_the_way = fs::exists(fs::symlink_status(folder_, error)) && !fs::is_directory(folder_, error);
  if (!in_the_way) fs::create_directories(folder_, error);
  if (in_the_way || error || !fs::is_directory(folder_))
    throw OutputError(folder_.string() + ": cannot make the output folder" +
                      (error && !in_the_way ? ": " + error.message() : ": a file of that name is in the way"));
}

OutputFolder::~OutputFolder() {
  std::error_code ignored;
  for (const auto& file : staged_) fs::remove(file.temporary, ignored);
  if (!scratch_.empty()) fs::remove_all(scratch_, ignored);
}

fs::path OutputFolder::stage(std::string_view name) {
  staged_.push_back({folder_ / hidden_name(name), folder_ / std::string(name)});
  names_.emplace_back(name);
  return staged_.back().temporary;
}

const fs::path& OutputFolder::scratch() {
  if (scratch_.empty()) {
    const fs::path folder = folder_ / hidden_name("scratch");
    std::error_code error;
    fs::create_directory(folder, error);
    if (error) throw OutputError(failure(folder, "cannot make a temporary folder", error.value()));
    scratch_ = folder;
  }
  return scratch_;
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

// The scratch folder's files, in name order, so a failure part way always
// leaves the same files.
std::vector<fs::path> OutputFolder::scratch_files() const {
  std::vector<fs::path> files;
  if (scratch_.empty()) return files;
  std::error_code listing;
  for (fs::directory_iterator it(scratch_, listing), end; !listing && it != end; it.increment(listing))
    files.push_back(it->path());
  if (listing) throw OutputError(failure(scratch_, "cannot read", listing.value()));
  std::sort(files.begin(), files.end());
  return files;
}

void OutputFolder::commit() {
  const std::vector<fs::path> earlier = listed_files(folder_);
  const std::vector<fs::path> drawn = scratch_files();
  std::vector<std::string> made = names_;
  for (const auto& file : drawn) made.push_back(file.filename().string());
  write(manifest_name, [&made](const Sink& sink) {
    sink("# The files geoscreen made here last; the next run into this folder removes those it does not make.\n");
    for (const auto& name : made)
      if (name.find('\n') == std::string::npos) sink(name + "\n");
  });
  // The scratch folder's files first and the list last, so a failure part
  // way leaves the staged files unchanged and the last run's list in place.
  for (const auto& file : drawn) {
    std::error_code error;
    fs::rename(file, folder_ / file.filename(), error);
    if (error) throw OutputError((folder_ / file.filename()).string() + ": cannot write: " + error.message());
  }
  if (!scratch_.empty()) {
    std::error_code ignored;
    fs::remove(scratch_, ignored);
    scratch_.clear();
  }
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
