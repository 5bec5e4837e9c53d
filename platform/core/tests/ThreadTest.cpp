/*
 * Tests for the thread layer, in which each test starts a thread on Record with a Probe it shares,
 * then checks through the handle calls what the routine did and did not do. Record notes that it
 * ran and which identifier it saw, then spins on the probe's release flag, so a test decides when
 * the routine returns and can observe the thread while it is still active. Each test that lets the
 * routine start sets release before its final wait, or the routine would never return.
 */
#include "platform/core/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include <sys/resource.h>

namespace {

// Shared by a test and Record; the fields are atomics because the test reads what the routine
// writes with no lock between them.
struct Probe {
  std::atomic<int> runs { 0 };
  // The identifier the routine read on its own thread, compared with the one CreateThread
  // reported.
  std::atomic<DWORD> seenId { 0 };
  // Keeps Record in its loop until the test sets it.
  std::atomic<bool> release { false };
};

// Returns 42 once released, a fixed exit code the tests expect from GetExitCodeThread.
DWORD Record(LPVOID parameter) {
  auto* probe = static_cast<Probe*>(parameter);
  probe->seenId = GetCurrentThreadId();
  // Counted after seenId is stored, and both are sequentially consistent atomics, so once a test
  // sees runs at 1, seenId already holds the identifier.
  ++probe->runs;
  while (!probe->release) Sleep(1);
  return 42;
}

using Clock = std::chrono::steady_clock;
// The highest nice value a thread can have.
constexpr int kNicest = 19;

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

// Created suspended, the suspend count is 1: after 30 ms the routine has not run, the exit code is
// STILL_ACTIVE and a zero-timeout wait times out.
TEST(Thread, SuspendedThreadRunsOnlyAfterResume) {
  Probe probe;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, Record, &probe, CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  Sleep(30);
  EXPECT_EQ(probe.runs, 0) << "the routine ran behind a closed start gate";
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);

  // ResumeThread answers the count before the call: 1 here opens the gate, and the second call
  // answers 0 because the count stays at 0.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(ResumeThread(thread), 0u) << "a running thread has suspend count 0";
  probe.release = true;
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(probe.runs, 1);
  EXPECT_EQ(probe.seenId, id) << "the routine sees the identifier CreateThread reported";
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(CloseHandle(thread));
}

TEST(Thread, WaitTimesOutWhileTheRoutineRuns) {
  Probe probe;
  HANDLE thread = CreateThread(nullptr, 0, Record, &probe, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  const auto start = Clock::now();
  EXPECT_EQ(WaitForSingleObject(thread, 80), WAIT_TIMEOUT);
  // The timed-out wait must really have lasted, allowing 5 ms less than the 80 ms asked for.
  EXPECT_GE(MillisecondsSince(start), 75);
  probe.release = true;
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(thread));
}

// The first thread never passes its gate, so TerminateThread sets exit code 7 and runs stays 0;
// the same probe then serves the running thread.
TEST(Thread, OnlyANeverResumedThreadCanBeTerminated) {
  Probe probe;
  HANDLE suspended = CreateThread(nullptr, 0, Record, &probe, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(suspended, nullptr);
  EXPECT_TRUE(TerminateThread(suspended, 7));
  EXPECT_EQ(WaitForSingleObject(suspended, 5000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(suspended, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(probe.runs, 0) << "a cancelled thread must not run its routine";
  EXPECT_TRUE(CloseHandle(suspended));

  // The test waits below until runs is nonzero, so the thread is past its gate before
  // TerminateThread is tried and must be refused.
  HANDLE running = CreateThread(nullptr, 0, Record, &probe, 0, nullptr);
  ASSERT_NE(running, nullptr);
  while (probe.runs == 0) Sleep(1);
  EXPECT_FALSE(TerminateThread(running, 7)) << "a running thread is never killed";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  probe.release = true;
  EXPECT_EQ(WaitForSingleObject(running, 5000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeThread(running, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(CloseHandle(running));
}

// After CloseHandle the handle is gone, so every later call on it fails, while the thread itself
// goes on.
TEST(Thread, ClosingTheHandleLeavesTheThreadRunning) {
  static Probe probe;  // outlives the test: nothing waits for the thread
  HANDLE thread = CreateThread(nullptr, 0, Record, &probe, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_FALSE(CloseHandle(thread)) << "a handle is closed once";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // A closed handle is no longer a kernel object, so the wait fails rather than timing out.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED);
  DWORD code = 0;
  EXPECT_FALSE(GetExitCodeThread(thread, &code));
  // The loop is bounded at 5000 ms so a thread that never starts fails the check instead of
  // hanging the test.
  const auto start = Clock::now();
  while (probe.runs == 0 && MillisecondsSince(start) < 5000) Sleep(1);
  EXPECT_EQ(probe.runs, 1);
  probe.release = true;
}

TEST(Thread, PriorityIsCheckedAndLoweringMakesTheThreadNicer) {
  Probe probe;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, Record, &probe, CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);
  // Cleared first because getpriority can return -1 as a valid nice value; only errno tells a
  // failure apart.
  errno = 0;
  const int before = getpriority(PRIO_PROCESS, id);
  ASSERT_EQ(errno, 0);
  // 5 is not one of the THREAD_PRIORITY_ constants, so the call is refused.
  EXPECT_FALSE(SetThreadPriority(thread, 5));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // NORMAL maps to the nice value the thread started with, so the reading stays as it was.
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_NORMAL));
  EXPECT_EQ(getpriority(PRIO_PROCESS, id), before);
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_LOWEST));
  // Nicer than before, or the nicest there is for a thread that started there (a run under nice 19).
  const int lowered = getpriority(PRIO_PROCESS, id);
  // LOWEST maps to the starting nice plus 4, clamped at 19: a start at 0 gives 4, a start at 19
  // stays at 19.
  if (before < kNicest) EXPECT_GT(lowered, before);
  else EXPECT_EQ(lowered, kNicest);
  // HIGHEST maps to the starting nice minus 4; without the privilege to raise it, setpriority
  // fails and the call still answers TRUE.
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST)) << "raising is best effort";
  // Opens the gate so the routine can run, see release and end.
  ResumeThread(thread);
  probe.release = true;
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(thread));
}
