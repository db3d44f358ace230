#include "geoscreen/output_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

}  // namespace

OutputFolder::OutputFolder(fs::path folder) : folder_(std::move(folder)) {
  std::error_code error;
  fs::create_directories(folder_, error);
  if (error || !fs::is_directory(folder_))
    throw OutputError(folder_.string() + ": cannot make the output folder" +
                      (error ? ": " + error.message() : ": a file of that name is in the way"));
}

OutputFolder::~OutputFolder() {
  std::error_code ignored;
  for (const auto& file : staged_) fs::remove(file.temporary, ignored);
  if (!scratch_.empty()) fs::remove_all(scratch_, ignored);
}

fs::path OutputFolder::stage(std::string_view name) {
  staged_.push_back({folder_ / hidden_name(name), folder_ / std::string(name)});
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
  if (!file) throw OutputError(failure(temporary, "cannot create", errno));
  bool failed = false;
  produce([&](std::string_view bytes) {
    if (!failed && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) failed = true;
  });
  const int error = errno;
  if (failed || std::fclose(file.release()) != 0)
    throw OutputError(failure(folder_ / std::string(name), "cannot write", failed ? error : errno));
}

void OutputFolder::commit() {
  for (auto& file : staged_) {
    std::error_code error;
    fs::rename(file.temporary, file.final, error);
    if (error) throw OutputError(file.final.string() + ": cannot write: " + error.message());
    file.temporary.clear();
  }
  staged_.clear();
  if (scratch_.empty()) return;
  // In name order, so a failure part way always leaves the same files.
  std::vector<fs::path> made;
  std::error_code listing;
  for (fs::directory_iterator it(scratch_, listing), end; !listing && it != end; it.increment(listing))
    made.push_back(it->path());
  if (listing) throw OutputError(failure(scratch_, "cannot read", listing.value()));
  std::sort(made.begin(), made.end());
  for (const auto& file : made) {
    std::error_code error;
    fs::rename(file, folder_ / file.filename(), error);
    if (error) throw OutputError((folder_ / file.filename()).string() + ": cannot write: " + error.message());
  }
  std::error_code ignored;
  fs::remove(scratch_, ignored);
  scratch_.clear();
}

}  // namespace geoscreen
