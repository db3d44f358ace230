// Work spread over threads: the tasks of a run are numbered, and each
// worker takes the next number until none is left, so the results' places
// (and so the files' bytes) never depend on which worker ran what.
#pragma once

#include <cstddef>
#include <functional>

namespace geoscreen {

// The cores this process may run on (its CPU affinity, which a container
// or `taskset` narrows), at least 1.
unsigned usable_cores();

// Runs task(0) ... task(count - 1) on min(threads, count) threads (on the
// caller's own when that is 1) and returns when all have ended. A task that
// throws stops the others from starting new tasks; the exception of the
// lowest-numbered task that threw is rethrown, so a run that fails says the
// same thing whatever the threads.
void run_tasks(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task);

}  // namespace geoscreen
