#pragma once
// Work split into independent items, run on up to as many threads as the processors this process
// may run on (its affinity: taskset, a container's processor set), not as many as the machine has.

#include <cstddef>
#include <functional>

// The processors the calling thread may run on; at least 1.
size_t UsableProcessorCount();

// Runs work(0) ... work(count - 1), each once, in no set order; returns when all have ended. The
// first exception thrown is thrown again then.
void RunSideBySide(size_t count, const std::function<void(size_t)>& work);
