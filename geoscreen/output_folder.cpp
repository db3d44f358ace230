#include "geoscreen/output_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "geoscreen/interruption.h"
#include "geoscreen/worker_pool.h"

namespace geoscreen {

namespace fs = std::filesystem;

namespace {

std::string reason(int error) { return std::strerror(error); }

// A file descriptor, closed when it goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&& other) noexcept {
    reset();
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// The hidden names beside the target start with this: ".NAME.geoscreen",
// NAME cut so that every one of them fits in a file name. Two targets whose
// names share the cut start share one lock, which only makes them wait.
std::string hidden_prefix(const std::string& name) { return "." + name.substr(0, 200) + ".geoscreen"; }
std::string lock_name(const std::string& prefix) { return prefix + ".lock"; }
// A staging folder, or an old folder on its way out: the prefix, '-' and
// the six characters mkdtemp chooses.
constexpr std::string_view staging_suffix = "-XXXXXX";
bool is_hidden_folder_name(std::string_view entry, const std::string& prefix) {
  return entry.size() == prefix.size() + staging_suffix.size() && entry.starts_with(prefix) &&
         entry[prefix.size()] == '-';
}

// Whether `inner` is `folder` or lies inside it (both absolute, links resolved).
bool holds(const fs::path& folder, const fs::path& inner) {
  auto f = folder.begin();
  auto i = inner.begin();
  for (; f != folder.end(); ++f, ++i) {
    if (f->empty()) continue;  // a trailing separator
    if (i == inner.end() || *f != *i) return false;
  }
  return true;
}

// A test hook: the run is killed at the start of step `step` of the commit
// when GEOSCREEN_TEST_KILL_AT_STEP says so, as a power cut or the OOM killer
// would; GEOSCREEN_TEST_NO_EXCHANGE takes the way of a file system that
// cannot exchange two names.
void commit_step(int step) {
  static const int kill_at = [] {
    const char* value = std::getenv("GEOSCREEN_TEST_KILL_AT_STEP");
    return value == nullptr ? 0 : std::atoi(value);
  }();
  if (step == kill_at) raise(SIGKILL);
}
bool exchange_wanted() { return std::getenv("GEOSCREEN_TEST_NO_EXCHANGE") == nullptr; }

bool exchange_unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// The entries of a folder, given by a descriptor of it ("." and ".." left out).
std::vector<std::string> entries(int folder, int& error) {
  std::vector<std::string> names;
  error = 0;
  const int copy = dup(folder);
  DIR* listing = copy < 0 ? nullptr : fdopendir(copy);
  if (listing == nullptr) {
    error = errno;
    if (copy >= 0) close(copy);
    return names;
  }
  rewinddir(listing);
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(listing);
  return names;
}

bool is_regular(int folder, const char* name) {
  struct stat status {};
  return fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

struct OutputFolder::State {
  fs::path parent;           // the target's folder, as a path
  Descriptor parent_fd;      // and open, so that every name below is taken in it
  std::string name;          // the target's name in its folder
  std::string prefix;        // of the hidden names beside it
  Descriptor lock;
  std::string staging_name;
  Descriptor staging;
  mode_t folder_mode = 0755;
  std::optional<RemovedOnInterrupt> removal;
  bool committed = false;

  [[noreturn]] void refuse(const fs::path& target, const std::string& why) const {
    throw OutputError(target.string() + ": " + why);
  }
  void take_lock(const fs::path& target, double wait_seconds);
  void check_target(const fs::path& target, bool force) const;
  void remove_leftovers() const;
  std::string make_hidden_folder(const fs::path& target) const;
  void sync_files(const fs::path& target) const;
};

void OutputFolder::State::take_lock(const fs::path& target, double wait_seconds) {
  const std::string file = lock_name(prefix);
  // Not followed if a link, not waited on if a FIFO.
  lock = Descriptor(openat(parent_fd.get(), file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!lock) refuse(target, "cannot make the lock file " + file + " beside it: " + reason(errno));
  struct stat status {};
  if (fstat(lock.get(), &status) != 0 || !S_ISREG(status.st_mode))
    refuse(target, "the lock file " + file + " beside it is not a plain file");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait_seconds);
  while (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) refuse(target, "cannot lock " + file + ": " + reason(errno));
    if (std::chrono::steady_clock::now() >= deadline) {
      char text[32] = {};
      const ssize_t got = pread(lock.get(), text, sizeof text - 1, 0);
      const long other = got > 0 ? std::strtol(text, nullptr, 10) : 0;
      const std::string who = other > 0 ? "another geoscreen run (process " + std::to_string(other) + ")"
                                        : "another geoscreen run";
      char waited[64];
      std::snprintf(waited, sizeof waited, "; waited %g s", wait_seconds);
      refuse(target, who + " is writing it" + (wait_seconds > 0 ? waited : "; --wait SECONDS waits for it"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The lock's holder is named in the file, for the run that waits.
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(lock.get(), 0) != 0 || pwrite(lock.get(), pid.data(), pid.size(), 0) < 0) {
    // Only the message of a waiting run lacks the number.
  }
}

// A target that is there must be a real folder, and one geoscreen made or
// an empty one unless forced.
void OutputFolder::State::check_target(const fs::path& target, bool force) const {
  struct stat status {};
  if (fstatat(parent_fd.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return;
    refuse(target, "cannot read: " + reason(errno));
  }
  if (S_ISLNK(status.st_mode)) refuse(target, "the output folder is a symbolic link; name the folder itself");
  if (!S_ISDIR(status.st_mode)) refuse(target, "cannot make the output folder: a file of that name is in the way");
  if (force) return;
  const Descriptor folder(openat(parent_fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) refuse(target, "cannot read: " + reason(errno));
  if (is_regular(folder.get(), std::string(marker_name).c_str()) ||
      is_regular(folder.get(), std::string(old_marker_name).c_str()))
    return;
  int error = 0;
  const bool empty = entries(folder.get(), error).empty();
  if (error != 0) refuse(target, "cannot read: " + reason(error));
  if (!empty)
    refuse(target, "not a folder geoscreen made (it holds no " + std::string(marker_name) +
                       " file) and not empty, so it is left as it is; --force replaces it and everything in it");
}

// The staging folders of runs that were killed, and old folders on their
// way out: only a run holding the lock makes them, so under the lock any
// that is there is left over.
void OutputFolder::State::remove_leftovers() const {
  int error = 0;
  for (const std::string& entry : entries(parent_fd.get(), error)) {
    if (!is_hidden_folder_name(entry, prefix)) continue;
    struct stat status {};
    if (fstatat(parent_fd.get(), entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode))
      continue;
    std::error_code ignored;
    fs::remove_all(parent / entry, ignored);
  }
}

// A new hidden folder beside the target, under a name nobody can guess or
// take first; returns its name.
std::string OutputFolder::State::make_hidden_folder(const fs::path& target) const {
  std::string path = (parent / (prefix + std::string(staging_suffix))).string();
  if (mkdtemp(path.data()) == nullptr) refuse(target, "cannot make a folder beside it: " + reason(errno));
  return fs::path(path).filename().string();
}

// Every file's bytes on the disk, then the folder's list of them. The
// files are synced on a few threads at once: a folder of many small files
// waits on the disk once or twice, not once a file.
void OutputFolder::State::sync_files(const fs::path& target) const {
  int error = 0;
  const std::vector<std::string> names = entries(staging.get(), error);
  std::vector<int> failed(names.size(), 0);
  constexpr unsigned syncing_threads = 16;
  run_tasks(names.size(), syncing_threads, [&](std::size_t i) {
    const Descriptor file(openat(staging.get(), names[i].c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file || fsync(file.get()) != 0) failed[i] = errno != 0 ? errno : EIO;
  });
  for (std::size_t i = 0; i < names.size(); ++i)
    if (failed[i] != 0) refuse(target / names[i], "cannot write: " + reason(failed[i]));
  if (error != 0 || fsync(staging.get()) != 0) refuse(target, "cannot write: " + reason(error != 0 ? error : errno));
}

OutputFolder::OutputFolder(fs::path target, const FolderRules& rules)
    : target_(std::move(target)), state_(std::make_unique<State>()) {
  State& s = *state_;
  if (target_.empty()) throw OutputError("the output folder's name is empty");
  std::error_code error;
  // Step 1: where the target is, every link resolved but its own name
  // (which, a link, is refused below).
  fs::path place = fs::absolute(target_, error).lexically_normal();
  if (!place.has_filename() && place != place.root_path()) place = place.parent_path();
  if (!place.has_filename()) s.refuse(target_, "cannot be the output folder: it holds the current folder");
  const fs::path real = fs::weakly_canonical(place.parent_path(), error) / place.filename();

  // Step 2: never the current folder or one holding it, nor a folder holding
  // an input (the table, as named and as its links resolve).
  const fs::path current = fs::canonical(fs::current_path(error), error);
  if (holds(real, current))
    s.refuse(target_, real == current ? "cannot be the output folder: it is the current folder"
                                      : "cannot be the output folder: it holds the current folder");
  for (const fs::path& input : rules.inputs) {
    std::error_code ignored;
    const fs::path as_named = fs::weakly_canonical(fs::absolute(input, ignored).parent_path(), ignored) /
                              fs::absolute(input, ignored).filename();
    const fs::path resolved = fs::canonical(input, ignored);
    if (holds(real, as_named) || (!ignored && holds(real, resolved)))
      s.refuse(target_, "cannot be the output folder: it holds the table " + input.string());
  }

  // Step 3: its folder, made when missing, and held open.
  s.parent = place.parent_path();
  s.name = place.filename().string();
  s.prefix = hidden_prefix(s.name);
  fs::create_directories(s.parent, error);
  if (error) s.refuse(target_, "cannot make the output folder: " + error.message());
  s.parent_fd = Descriptor(open(s.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!s.parent_fd) s.refuse(target_, "cannot make the output folder: " + reason(errno));

  // Step 4: one run at a time; the rest is decided under the lock.
  s.take_lock(target_, rules.wait_seconds);
  s.check_target(target_, rules.force);
  s.remove_leftovers();

  // Step 5: the staging folder, marked first.
  const mode_t mask = umask(0);
  umask(mask);
  s.folder_mode = 0777 & ~mask;
  s.staging_name = s.make_hidden_folder(target_);
  staging_ = s.parent / s.staging_name;
  try {
    s.removal.emplace(staging_);
    s.staging = Descriptor(open(staging_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!s.staging) s.refuse(target_, "cannot make a folder beside it: " + reason(errno));
    write(marker_name, [&rules](const Sink& sink) { sink(rules.marker_text); });
  } catch (...) {
    // No destructor runs for an object not made.
    std::error_code ignored;
    fs::remove_all(staging_, ignored);
    throw;
  }
}

OutputFolder::~OutputFolder() {
  State& s = *state_;
  if (s.committed || staging_.empty()) return;
  s.staging.reset();
  std::error_code ignored;
  fs::remove_all(staging_, ignored);
}

void OutputFolder::write(std::string_view name, const std::function<void(const Sink&)>& produce) const {
  const fs::path shown = target_ / std::string(name);
  const int fd =
      openat(state_->staging.get(), std::string(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) throw OutputError(shown.string() + ": cannot create: " + reason(errno));
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    throw OutputError(shown.string() + ": cannot create: " + reason(error));
  }
  int error = 0;
  try {
    produce([&](std::string_view bytes) {
      if (error == 0 && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) error = errno;
    });
  } catch (...) {
    std::fclose(file);
    throw;
  }
  if (std::fclose(file) != 0 && error == 0) error = errno;
  if (error != 0) throw OutputError(shown.string() + ": cannot write: " + reason(error));
}

void OutputFolder::commit() {
  State& s = *state_;
  const int parent = s.parent_fd.get();
  const char* name = s.name.c_str();
  commit_step(1);
  s.sync_files(target_);
  if (fchmod(s.staging.get(), s.folder_mode) != 0) s.refuse(target_, "cannot write: " + reason(errno));
  s.staging.reset();

  // The staging folder takes the target's place. Where it can, in one
  // exchange of names; else the old folder is renamed aside first, which
  // leaves a moment with no target but never one with a mix.
  commit_step(2);
  std::string old_name;
  {
    const auto held = s.removal->hold();
    struct stat status {};
    const bool there = fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (!there) {
      if (renameat(parent, s.staging_name.c_str(), parent, name) != 0)
        s.refuse(target_, "cannot make the output folder: " + reason(errno));
    } else if (exchange_wanted() &&
               renameat2(parent, s.staging_name.c_str(), parent, name, RENAME_EXCHANGE) == 0) {
      old_name = s.staging_name;
      commit_step(3);
    } else {
      if (exchange_wanted() && !exchange_unsupported(errno)) s.refuse(target_, "cannot replace: " + reason(errno));
      old_name = s.make_hidden_folder(target_);
      // Onto the empty folder just made, which a rename may replace.
      if (renameat(parent, name, parent, old_name.c_str()) != 0) {
        const int error = errno;
        unlinkat(parent, old_name.c_str(), AT_REMOVEDIR);
        s.refuse(target_, "cannot replace: " + reason(error));
      }
      commit_step(3);
      if (renameat(parent, s.staging_name.c_str(), parent, name) != 0) {
        const int error = errno;
        renameat(parent, old_name.c_str(), parent, name);  // the old folder back in its place
        s.refuse(target_, "cannot replace: " + reason(error));
      }
    }
    s.committed = true;
    if (old_name.empty())
      s.removal.reset();
    else
      s.removal->move_to(s.parent / old_name);
  }

  // The new name on the disk too, then the old folder gone.
  commit_step(4);
  if (fsync(parent) != 0) s.refuse(target_, "cannot write: " + reason(errno));
  commit_step(5);
  if (!old_name.empty()) {
    std::error_code ignored;
    fs::remove_all(s.parent / old_name, ignored);
  }
  s.removal.reset();
  commit_step(6);
}

}  // namespace geoscreen
