// SIGINT, SIGTERM and SIGHUP end a run cleanly: the folder the run is
// making is removed first, then the process ends by the same signal, so a
// shell sees the status it expects (130, 143, 129).
#pragma once

#include <filesystem>
#include <mutex>

namespace geoscreen {

// Blocks the three signals in this thread and in every thread it starts
// later, and starts the thread that waits for them. Call once, before any
// other thread starts; without it the signals act as usual.
void handle_interruptions();

// While one is alive, a signal removes `folder` with everything in it
// before the run ends.
class RemovedOnInterrupt {
 public:
  explicit RemovedOnInterrupt(const std::filesystem::path& folder);
  ~RemovedOnInterrupt();
  RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
  RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;

  // A signal now removes this folder instead.
  void move_to(const std::filesystem::path& folder);
  // Keeps a signal's clean-up waiting while held: for a step that must not
  // be cut in two (two renames that together replace the target).
  std::unique_lock<std::recursive_mutex> hold() const;
};

}  // namespace geoscreen
