#pragma once
// Runs a piece of a test in a child process, so that a call that would wait for ever fails its
// test instead of stopping the run, and so that the memory the call took can be measured alone.

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct ChildOutcome {
  bool finished { false };  // false: still running at the deadline, and killed
  bool result { false };    // what the work answered
  long peakKilobytes { 0 }; // the child's largest resident size
};

inline ChildOutcome RunInChild(const std::function<bool()>& work, std::chrono::milliseconds deadline) {
  ChildOutcome outcome;
  const pid_t child = ::fork();
  if (child < 0) return outcome;
  if (child == 0) ::_exit(work() ? 0 : 1);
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
  outcome.peakKilobytes = usage.ru_maxrss;
  return outcome;
}
