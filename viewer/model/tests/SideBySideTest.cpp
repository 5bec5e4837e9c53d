// Work side by side: every item runs once, on no more threads than the processors the process may
// run on, and a failure reaches the caller.

#include "viewer/model/SideBySide.h"

#include <sched.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The threads work ran on, each item once, in a thread held to the first `processors` processors
// it may use.
struct Outcome {
  size_t usable { 0 };
  std::vector<int> runs;
  std::set<std::thread::id> threads;
};

Outcome RunHeldTo(int processors, size_t items) {
  Outcome outcome;
  std::thread held([&] {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < processors; ++cpu)
      if (CPU_ISSET(cpu, &set)) CPU_SET(cpu, &chosen), ++taken;
    ASSERT_EQ(sched_setaffinity(0, sizeof chosen, &chosen), 0);
    outcome.usable = UsableProcessorCount();
    outcome.runs.assign(items, 0);
    std::mutex lock;
    RunSideBySide(items, [&](size_t i) {
      const std::lock_guard<std::mutex> guard(lock);
      ++outcome.runs[i];
      outcome.threads.insert(std::this_thread::get_id());
      // Long enough that a second thread, were there one, would take items too.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
  });
  held.join();
  return outcome;
}

}  // namespace

TEST(SideBySide, RunsEachItemOnceOnNoMoreThreadsThanTheProcessorsItMayUse) {
  const size_t available = UsableProcessorCount();
  ASSERT_GE(available, 1u);
  for (const int processors : {1, 2}) {
    if (static_cast<size_t>(processors) > available) continue;
    SCOPED_TRACE(processors);
    const Outcome outcome = RunHeldTo(processors, 64);
    EXPECT_EQ(outcome.usable, static_cast<size_t>(processors));
    EXPECT_EQ(outcome.runs, std::vector<int>(64, 1));
    EXPECT_LE(outcome.threads.size(), static_cast<size_t>(processors));
  }
}

TEST(SideBySide, TheFirstFailureReachesTheCallerAfterEveryItemRan) {
  std::atomic<int> ran { 0 };
  EXPECT_THROW(RunSideBySide(32,
                             [&](size_t i) {
                               ++ran;
                               if (i % 8 == 3) throw std::runtime_error("item failed");
                             }),
               std::runtime_error);
  EXPECT_EQ(ran.load(), 32);
}
