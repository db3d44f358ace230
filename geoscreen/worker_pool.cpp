/*
 * Hands out task numbers from one shared counter to the caller and its helper threads, and keeps
 * one exception to rethrow once they have joined.
 */
#include "geoscreen/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace geoscreen {

unsigned usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  // hardware_concurrency() may return 0 when the count is unknown.
  return std::max(1u, std::thread::hardware_concurrency());
}

void run_tasks(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex failure_lock;
  std::exception_ptr failure;
  std::size_t failed_task = count;
  const auto work = [&] {
    // A number once drawn is always run, so when task 5 throws, tasks 0 to 4 have already been
    // drawn and can still replace its exception.
    for (std::size_t i; !stop.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < count;) {
      try {
        task(i);
      } catch (...) {
        const std::lock_guard hold(failure_lock);
        if (i < failed_task) {
          failed_task = i;
          failure = std::current_exception();
        }
        stop = true;
      }
    }
  };
  const std::size_t workers = std::min<std::size_t>(std::max(1u, threads), count);
  {
    // The jthreads join as this block ends, so failure is read below without the lock.
    std::vector<std::jthread> pool;
    for (std::size_t w = 1; w < workers; ++w) pool.emplace_back(work);
    work();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace geoscreen
