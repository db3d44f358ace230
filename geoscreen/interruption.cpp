#include "geoscreen/interruption.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

namespace geoscreen {

namespace fs = std::filesystem;

namespace {

// The folder a signal removes; empty when none. One run makes one folder
// at a time.
struct Removal {
  std::recursive_mutex mutex;
  fs::path folder;
};

Removal& removal() {
  static Removal* const shared = new Removal;  // never destroyed: the waiting thread outlives main
  return *shared;
}

sigset_t interruptions() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
  return set;
}

// A writer may still add a file while the folder goes, so it is removed
// until it is gone (a few rounds at most).
void remove_whole(const fs::path& folder) {
  for (int round = 0; round < 100; ++round) {
    std::error_code error;
    fs::remove_all(folder, error);
    if (!fs::exists(fs::symlink_status(folder, error))) return;
  }
}

[[noreturn]] void wait_for_interruption() {
  const sigset_t set = interruptions();
  int signal = 0;
  while (sigwait(&set, &signal) != 0) {
  }
  // The lock is never given back: the process ends with it held.
  removal().mutex.lock();
  if (!removal().folder.empty()) remove_whole(removal().folder);
  // Ended by the signal itself, so the parent sees how the run ended.
  struct sigaction usual {};
  usual.sa_handler = SIG_DFL;
  sigaction(signal, &usual, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace

void handle_interruptions() {
  const sigset_t set = interruptions();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  try {
    std::thread(wait_for_interruption).detach();
  } catch (const std::exception&) {
    // No thread to be had (no memory left): the signals act as usual.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  }
}

RemovedOnInterrupt::RemovedOnInterrupt(const fs::path& folder) { move_to(folder); }

RemovedOnInterrupt::~RemovedOnInterrupt() {
  const std::lock_guard<std::recursive_mutex> lock(removal().mutex);
  removal().folder.clear();
}

void RemovedOnInterrupt::move_to(const fs::path& folder) {
  const std::lock_guard<std::recursive_mutex> lock(removal().mutex);
  removal().folder = folder;
}

std::unique_lock<std::recursive_mutex> RemovedOnInterrupt::hold() const { return std::unique_lock<std::recursive_mutex>(removal().mutex); }

}  // namespace geoscreen
