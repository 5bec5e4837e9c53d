/*
 * Runs independent work items on threads sized by the process's processor affinity. The caller and
 * up to threads-1 extra threads each take the next index from one shared atomic counter until
 * count is reached, then all are joined.
 */
#include "viewer/model/SideBySide.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

size_t UsableProcessorCount() {
  // The set is asked for at the size the system takes, beyond the fixed 1,024 processors when it
  // has more.
  for (int processors = CPU_SETSIZE; processors <= (1 << 16); processors *= 2) {
    cpu_set_t* set = CPU_ALLOC(processors);
    if (!set) break;
    const size_t size = CPU_ALLOC_SIZE(processors);
    CPU_ZERO_S(size, set);
    const bool read = sched_getaffinity(0, size, set) == 0;
    const int count = read ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (read) return count > 0 ? static_cast<size_t>(count) : 1;
    // EINVAL means the set was smaller than the kernel's, so the loop doubles it; any other error
    // falls back to hardware_concurrency.
    if (errno != EINVAL) break;
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

void RunSideBySide(size_t count, const std::function<void(size_t)>& work) {
  const size_t threads = std::min(count, UsableProcessorCount());
  if (threads <= 1) {
    for (size_t i = 0; i < count; ++i) work(i);
    return;
  }
  std::atomic<size_t> next { 0 };
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto run = [&] {
    for (size_t i; (i = next++) < count;) {
      try {
        work(i);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failureLock);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(run);
  run();
  for (std::thread& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
}
