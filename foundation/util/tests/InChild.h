#pragma once
// Runs a piece of a test in a child process, so that a call that would wait for ever fails its
// test instead of stopping the run, and so that the memory the call took can be measured alone.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <functional>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct ChildOutcome {
  bool finished { false };  // false: still running at the deadline, and killed
  bool result { false };    // what the work answered
  long grownKilobytes { 0 }; // how far the child's resident size grew beyond what it had at its start
};

// The resident size of this process: what a child starts with, since it shares every page mapped.
inline long ResidentKilobytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

inline ChildOutcome RunInChild(const std::function<bool()>& work, std::chrono::milliseconds deadline) {
  ChildOutcome outcome;
  // A long test run grows the parent (the address sanitizer keeps what is freed for a while), and
  // the child inherits all of it: only its growth is the work's.
  const long start = ResidentKilobytes();
  const pid_t child = ::fork();
  if (child < 0) return outcome;
  if (child == 0) {
    // An exception (a failed allocation, say) must not take the child back into the test run.
    bool result = false;
    try {
      result = work();
    } catch (...) {
    }
    ::_exit(result ? 0 : 1);
  }
  int status = 0;
  struct rusage usage {};
  const auto end = std::chrono::steady_clock::now() + deadline;
  pid_t done = 0;
  while ((done = ::wait4(child, &status, WNOHANG, &usage)) == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (done == 0) {
    ::kill(child, SIGKILL);
    ::wait4(child, &status, 0, &usage);
    return outcome;
  }
  outcome.finished = done == child && WIFEXITED(status);
  outcome.result = outcome.finished && WEXITSTATUS(status) == 0;
  outcome.grownKilobytes = std::max(0L, usage.ru_maxrss - start);
  return outcome;
}
