// The output folder of a run, which geoscreen owns whole. The run's files
// are made in a new hidden staging folder beside the target; commit() puts
// it in the target's place in one step, so a reader of the target sees the
// last run whole or this run whole, never a mix, and a run that dies at any
// point leaves the target as it was (plus at most one hidden folder, which
// the next run into the target removes). Nothing is ever deleted by name:
// the old folder goes whole, once it is out of the target's place.
//
// The target must be a folder geoscreen made (it holds the marker file),
// an empty folder, or missing; one run at a time writes it (a lock file
// beside it); a folder that holds the current folder or an input can never
// be the target.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace geoscreen {

// A folder or file that could not be made or used; what() says which and why.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FolderRules {
  std::string marker_text;                     // what the marker file holds
  std::vector<std::filesystem::path> inputs;   // no target may hold one of them
  bool force = false;                          // replace a folder without the marker too
  double wait_seconds = 0;                     // for the lock another run holds
};

class OutputFolder {
 public:
  // The file that says geoscreen made the folder.
  static constexpr std::string_view marker_name = ".geoscreen";
  // The list of files version 1.0 kept; a folder holding it counts as marked.
  static constexpr std::string_view old_marker_name = ".geoscreen-files";

  // Checks the target against the rules, takes the lock (waiting up to
  // rules.wait_seconds), removes what killed runs left beside the target and
  // makes the staging folder with the marker in it; throws OutputError.
  OutputFolder(std::filesystem::path target, const FolderRules& rules);
  ~OutputFolder();  // uncommitted: the staging folder goes, the target stays as it was
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  const std::filesystem::path& target() const { return target_; }

  // Where the files are made, for writers that name their files themselves
  // (a device writing NAME-1.png ...); they must create them new
  // (O_CREAT | O_EXCL | O_NOFOLLOW).
  const std::filesystem::path& staging() const { return staging_; }

  // Makes the file `name` in the staging folder and writes it: produce gets
  // a sink for its bytes. Safe to call from several threads for different
  // names. Throws OutputError naming the file by its place in the target.
  using Sink = std::function<void(std::string_view)>;
  void write(std::string_view name, const std::function<void(const Sink&)>& produce) const;

  // Flushes every file to disk, puts the staging folder in the target's
  // place, flushes the parent folder and removes the old folder; throws
  // OutputError (the target then is as it was).
  void commit();

 private:
  struct State;
  std::filesystem::path target_;
  std::filesystem::path staging_;
  std::unique_ptr<State> state_;
};

}  // namespace geoscreen
