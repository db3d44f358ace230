// The output folder of a run. Every file is first written under a hidden
// temporary name in the folder; commit() renames them all to their names
// at the end, so a run that fails leaves no half-written file and, until
// its very last step, no changed one. Files not committed are removed.
// The folder keeps a list of the files its last run made (manifest_name):
// a later run removes those of them it does not make again, so the folder
// never mixes the files of two runs, and no file it did not make is touched.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace geoscreen {

// A file of the folder that could not be made; what() says which and why.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OutputFolder {
 public:
  // Makes the folder (and its parents) when missing; throws OutputError.
  explicit OutputFolder(std::filesystem::path folder);
  ~OutputFolder();  // removes the staged files not committed
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // The hidden file that lists the last run's files, one name a line.
  static constexpr std::string_view manifest_name = ".geoscreen-files";

  const std::filesystem::path& path() const { return folder_; }

  // A temporary path in the folder for the file called name, for writers
  // that open files themselves (a PDF or SVG surface); commit() renames it.
  std::filesystem::path stage(std::string_view name);

  // A hidden folder inside the folder, made on first use, for writers that
  // name their files themselves (a device writing NAME-1.png, NAME-2.png
  // ...): at the commit every file in it moves to the folder under its
  // name; uncommitted, it goes with everything in it.
  const std::filesystem::path& scratch();

  // Stages name and writes it: produce gets a sink for the file's bytes.
  // Throws OutputError when the bytes cannot all be written.
  using Sink = std::function<void(std::string_view)>;
  void write(std::string_view name, const std::function<void(const Sink&)>& produce);

  // Renames every staged file, and every file of the scratch folder, to its
  // name, then removes the files of the last run that this one did not
  // make; throws OutputError.
  void commit();

 private:
  struct Staged {
    std::filesystem::path temporary, final;
  };
  std::vector<std::filesystem::path> scratch_files() const;

  std::filesystem::path folder_;
  std::vector<Staged> staged_;
  std::vector<std::string> names_;  // as staged, for the manifest
  std::filesystem::path scratch_;  // empty until used
};

}  // namespace geoscreen
