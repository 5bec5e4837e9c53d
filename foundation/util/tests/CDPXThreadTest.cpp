/*
 * Tests CDPXThread, a base class whose derived classes run in order the steps OnInitialize,
 * OnProcess, OnAbort after a stop request, and OnExit, with OnStepFailed called when a step
 * throws. Each worker writes its steps into a Log that outlives it, while the test drives Start,
 * RequestStop, WaitForExit, Terminate and Close and checks the order of steps, how long a stop
 * waits, when the object may start again, the priority the thread gets, and what becomes of
 * exceptions thrown in steps. The atomic flags of Log let the test wait until a worker is inside
 * OnProcess and let go workers that ignore the stop request.
 */
#include "foundation/util/CDPXThread.h"

#include "platform/core/CException.h"
#include "platform/core/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;
// The highest nice value a thread can have.
constexpr int kNicest = 19;

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// What a worker did, kept outside the worker object so that it can be read after its end.
struct Log {
  void Add(const char* step) {
    std::lock_guard guard(lock);
    steps += step;
    steps += ' ';
  }
  std::string Steps() {
    std::lock_guard guard(lock);
    return steps;
  }

  std::mutex lock;
  std::string steps;
  // True while OnProcess runs.
  std::atomic<bool> inProcess { false };
  // Lets IgnoreStop workers and BareWorker leave OnProcess.
  std::atomic<bool> release { false };
  // 999 lies outside the nice range, so it shows that OnInitialize never ran.
  std::atomic<int> nice { 999 };
};

// Finish returns from OnProcess at once, UntilStopped polls IsStopRequested, IgnoreStop waits only
// for release.
enum class Work { Finish, UntilStopped, IgnoreStop };

class Worker : public CDPXThread {
public:
  // A stop wait of -1 waits without end; both values go into base members and are used by Start
  // and RequestStop.
  Worker(Log& log, Work work, int stopWait = 30000, int priority = 0) : m_log(log), m_work(work) {
    m_nStopWait = stopWait;
    m_nPriority = priority;
  }
  // As every derived class whose steps use its own members does.
  ~Worker() override { RequestStop(TRUE); }

protected:
  void OnInitialize() override {
    // On Linux this reads the nice value of the calling thread, the worker here.
    m_log.nice = getpriority(PRIO_PROCESS, 0);
    m_log.Add("init");
  }
  void OnProcess() override {
    Log& log = m_log;
    log.Add("process");
    log.inProcess = true;
    if (m_work == Work::UntilStopped) {
      while (!IsStopRequested()) Sleep(5);
    } else if (m_work == Work::IgnoreStop) {
      while (!log.release) Sleep(5);
    }
    log.inProcess = false;
  }
  void OnAbort() override { m_log.Add("abort"); }
  void OnExit() override { m_log.Add("exit"); }

private:
  Log& m_log;
  Work m_work;
};

// Like Worker, but its own destructor does not stop it: the base has to cope.
class BareWorker : public CDPXThread {
public:
  // No destructor of its own, so its log is reached through a pointer and only the base stops it.
  BareWorker(Log& log, int stopWait) : m_log(&log) { m_nStopWait = stopWait; }

protected:
  void OnProcess() override {
    Log* log = m_log;
    log->Add("process");
    log->inProcess = true;
    while (!log->release) Sleep(5);
    log->inProcess = false;
  }
  void OnAbort() override { m_log->Add("abort"); }
  void OnExit() override { m_log->Add("exit"); }

private:
  Log* m_log;
};

// Polls for up to 5000 ms, then fails.
void WaitUntil(const std::atomic<bool>& flag) {
  const auto start = Clock::now();
  while (!flag && MillisecondsSince(start) < 5000) Sleep(1);
  ASSERT_TRUE(flag) << "the worker did not get there";
}

}  // namespace

TEST(WorkerThread, StepsRunInOrderAndTheObjectRestartsAfterClose) {
  Log log;
  // An unlimited stop wait, so the destructor's stop waits for the thread to end.
  Worker worker(log, Work::Finish, -1);
  ASSERT_TRUE(worker.Start());
  ASSERT_TRUE(worker.WaitForExit());
  EXPECT_EQ(log.Steps(), "init process exit ") << "no stop request: no OnAbort";
  // A finished object must be closed before it starts again; Terminate and a second Close change
  // nothing.
  EXPECT_FALSE(worker.Start()) << "a finished object starts again only after Close";
  EXPECT_TRUE(worker.Terminate()) << "terminating a finished thread does nothing";
  EXPECT_FALSE(worker.Start()) << "and leaves it finished";
  EXPECT_TRUE(worker.Close());
  EXPECT_TRUE(worker.Close()) << "closing an idle object is fine";
  ASSERT_TRUE(worker.Start());
  ASSERT_TRUE(worker.WaitForExit());
  EXPECT_EQ(log.Steps(), "init process exit init process exit ");
}

TEST(WorkerThread, StopRequestRunsOnAbortBeforeOnExit) {
  Log log;
  Worker worker(log, Work::UntilStopped);
  EXPECT_FALSE(worker.IsStopRequested());
  ASSERT_TRUE(worker.Start());
  WaitUntil(log.inProcess);
  // Close is refused while the thread runs.
  EXPECT_FALSE(worker.Close()) << "a running thread cannot be closed";
  // With TRUE the call waits, so by its return OnAbort and OnExit have both run.
  EXPECT_TRUE(worker.RequestStop(TRUE));
  EXPECT_TRUE(worker.IsStopRequested());
  EXPECT_EQ(log.Steps(), "init process abort exit ");
  EXPECT_TRUE(worker.Close());
  ASSERT_TRUE(worker.Start());
  EXPECT_FALSE(worker.IsStopRequested()) << "Start clears the stop flag";
  EXPECT_TRUE(worker.RequestStop(TRUE));
}

TEST(WorkerThread, WaitForExitIsBoundedByTheStopWait) {
  struct Case {
    int stopWait;
    long long atLeast;  // 100 ms per state check after the first
    long long below;    // one more check would have been made by then; a loaded machine may be late
  };
  // Traced: a stop wait of 50 or 0 returns after 100 to 200 ms, one of 250 after 300 to 400 ms.
  const Case cases[] = {{50, 100, 200}, {0, 100, 200}, {250, 300, 400}};
  for (const Case& c : cases) {
    Log log;
    Worker worker(log, Work::IgnoreStop, c.stopWait);
    ASSERT_TRUE(worker.Start());
    WaitUntil(log.inProcess);
    const auto start = Clock::now();
    // The worker ignores the stop, so the wait runs out and the call returns FALSE.
    EXPECT_FALSE(worker.RequestStop(TRUE)) << "stop wait " << c.stopWait;
    const long long waited = MillisecondsSince(start);
    EXPECT_GE(waited, c.atLeast) << "stop wait " << c.stopWait;
    EXPECT_LT(waited, c.below) << "stop wait " << c.stopWait;
    log.release = true;
    // The worker's steps use the test's log: let it end before the object goes.
    for (int i = 0; i < 50 && !worker.WaitForExit(); ++i) {
    }
  }
}

TEST(WorkerThread, UnlimitedStopWaitWaitsForTheEnd) {
  Log log;
  Worker worker(log, Work::IgnoreStop, -1);
  ASSERT_TRUE(worker.Start());
  WaitUntil(log.inProcess);
  std::thread releaser([&] {
    Sleep(400);
    log.release = true;
  });
  const auto start = Clock::now();
  // With no limit the stop returns TRUE only after the releaser lets the step end at about 400 ms.
  EXPECT_TRUE(worker.RequestStop(TRUE));
  EXPECT_GE(MillisecondsSince(start), 400);
  releaser.join();
  EXPECT_EQ(log.Steps(), "init process abort exit ");
}

TEST(WorkerThread, TerminatedWorkerRunsNoFurtherStepAndBlocksARestart) {
  Log log;
  Worker worker(log, Work::IgnoreStop, 50);
  ASSERT_TRUE(worker.Start());
  WaitUntil(log.inProcess);
  EXPECT_FALSE(worker.RequestStop(TRUE));
  // Terminate after a stop that ran out; the object then counts as done and can be closed.
  EXPECT_TRUE(worker.Terminate());
  EXPECT_TRUE(worker.WaitForExit()) << "a terminated object counts as done";
  EXPECT_TRUE(worker.Close());
  // A new start waits until the old thread has left OnProcess.
  EXPECT_FALSE(worker.Start()) << "the old worker is still inside its step";
  log.release = true;
  const auto start = Clock::now();
  BOOL restarted = FALSE;
  while (!(restarted = worker.Start()) && MillisecondsSince(start) < 5000) Sleep(5);
  ASSERT_TRUE(restarted) << "the object starts again once the old worker has ended";
  for (int i = 0; i < 50 && !worker.WaitForExit(); ++i) {
  }
  // The second run ends normally because release is already set.
  EXPECT_EQ(log.Steps(), "init process init process exit ")
      << "the terminated run must not go on to OnAbort or OnExit";
}

TEST(WorkerThread, DestructorOutwaitsAWorkerThatIgnoresTheStop) {
  Log log;
  // Its stop wait is 50 ms, yet deleting it must wait for the step to end, about 300 ms.
  auto* worker = new BareWorker(log, 50);
  ASSERT_TRUE(worker->Start());
  WaitUntil(log.inProcess);
  std::thread releaser([&] {
    Sleep(300);
    log.release = true;
  });
  const auto start = Clock::now();
  delete worker;
  EXPECT_GE(MillisecondsSince(start), 300) << "the object went while its worker was inside a step";
  releaser.join();
  EXPECT_FALSE(log.inProcess);
  // After the step ends no further step runs, as the derived part of the object is already gone.
  EXPECT_EQ(log.Steps(), "process ") << "after termination no step may run";
}

TEST(WorkerThread, DestroyingAnIdleOrFinishedObjectReturnsAtOnce) {
  Log log;
  const auto start = Clock::now();
  { Worker idle(log, Work::Finish); }
  {
    // An unlimited stop wait on a finished thread must still return at once.
    Worker finished(log, Work::Finish, -1);
    ASSERT_TRUE(finished.Start());
    ASSERT_TRUE(finished.WaitForExit());
  }
  EXPECT_LT(MillisecondsSince(start), 1000);
  EXPECT_EQ(log.Steps(), "init process exit ");
}

TEST(WorkerThread, PriorityIsAppliedAndABadOneFailsTheStart) {
  Log log;
  errno = 0;
  const int own = getpriority(PRIO_PROCESS, 0);
  {
    // THREAD_PRIORITY_LOWEST must raise the worker's nice value above the process's own.
    Worker lower(log, Work::Finish, -1, THREAD_PRIORITY_LOWEST);
    ASSERT_TRUE(lower.Start());
    ASSERT_TRUE(lower.WaitForExit());
    // A worker of a process that runs at the nicest value already (under nice 19) stays there.
    if (own < kNicest) EXPECT_GT(log.nice.load(), own) << "a lower priority makes the worker nicer";
    else EXPECT_EQ(log.nice.load(), kNicest);
  }
  // 5 is refused as a priority: Start fails and no step runs.
  Worker bad(log, Work::Finish, -1, 5);
  EXPECT_FALSE(bad.Start());
  EXPECT_TRUE(bad.Close()) << "a failed start leaves the object idle";
  Sleep(50);
  EXPECT_EQ(log.Steps(), "init process exit ") << "the refused thread ran no step";
}

namespace {

// A worker whose step `failing` throws `what`: a file exception (as a full disk raises), a
// standard exception, or anything else.
class Throwing : public CDPXThread {
public:
  // File stands for a file exception such as a full disk raises, Standard for a std exception,
  // Other for a thrown int.
  enum class What { File, Standard, Other };
  Throwing(Log& log, std::string failing, What what) : m_failing(std::move(failing)), m_log(log), m_what(what) {}
  ~Throwing() override { RequestStop(TRUE); }

protected:
  void OnInitialize() override { Step("init"); }
  void OnProcess() override {
    // FALSE asks for a stop without waiting, so OnAbort follows OnProcess.
    if (m_stopFirst) RequestStop(FALSE);
    Step("process");
  }
  void OnAbort() override { Step("abort"); }
  void OnExit() override { Step("exit"); }
  // The exception thrown here is dropped as well, and the thread still ends.
  void OnStepFailed() override {
    m_log.Add("failed");
    throw std::runtime_error("and again");  // dropped as well
  }

public:
  bool m_stopFirst { false };
  std::string m_failing;

private:
  // Logs the step, then throws only in the step named by m_failing.
  void Step(const char* step) {
    m_log.Add(step);
    if (m_failing != step) return;
    // Each case throws, so none falls through to the next.
    switch (m_what) {
      case What::File: AfxThrowFileException(CFileException::diskFull, ENOSPC, u"out.pdf");
      case What::Standard: throw std::length_error("too long");
      case What::Other: throw 42;
    }
  }

  Log& m_log;
  What m_what;
};

}  // namespace

// No exception leaves the worker: the step that threw ends, the failure is told and the thread
// ends through its remaining steps, so whoever waits for it learns of the failure.
TEST(WorkerThread, AStepThatThrowsEndsAsAFailureAndTheThreadStillEnds) {
  // Traced: a failing init skips OnProcess and still runs OnExit; a failing abort is followed by
  // OnExit; "none" matches no step and fails nothing.
  const struct {
    const char* failing;
    Throwing::What what;
    bool stop;
    const char* steps;
  } cases[] = {
      {"process", Throwing::What::File, false, "init process failed exit "},
      {"process", Throwing::What::Standard, false, "init process failed exit "},
      {"process", Throwing::What::Other, false, "init process failed exit "},
      {"init", Throwing::What::File, false, "init failed exit "},  // no work without its set-up
      {"abort", Throwing::What::Standard, true, "init process abort failed exit "},
      {"exit", Throwing::What::Other, false, "init process exit failed "},
      {"none", Throwing::What::File, false, "init process exit "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    Log log;
    Throwing worker(log, c.failing, c.what);
    worker.m_stopFirst = c.stop;
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(worker.WaitForExit());
    EXPECT_EQ(log.Steps(), c.steps);
    // HasFailed holds exactly when a step threw.
    EXPECT_EQ(worker.HasFailed(), std::string(c.failing) != "none");
    EXPECT_TRUE(worker.IsFinished());
  }
  Log log;
  Throwing worker(log, "process", Throwing::What::File);
  ASSERT_TRUE(worker.Start());
  ASSERT_TRUE(worker.WaitForExit());
  ASSERT_TRUE(worker.HasFailed());
  ASSERT_TRUE(worker.Close());
  // Closing and starting again clears the old failure.
  worker.m_failing = "none";
  ASSERT_TRUE(worker.Start());
  ASSERT_TRUE(worker.WaitForExit());
  EXPECT_FALSE(worker.HasFailed()) << "a new run starts without the old failure";
}

// The same for any routine on a thread of the platform: the exception ends the thread, with an
// exit code of its own, and never the process.
TEST(WorkerThread, ARoutineThatThrowsEndsItsThreadOnly) {
  // Capture-free lambdas convert to the routine's function pointer; each one throws instead of
  // returning.
  const LPTHREAD_START_ROUTINE routines[] = {
      [](LPVOID) -> DWORD { AfxThrowFileException(CFileException::diskFull, ENOSPC, u"x"); },
      [](LPVOID) -> DWORD { throw std::bad_alloc(); },
  };
  for (LPTHREAD_START_ROUTINE routine : routines) {
    HANDLE thread = CreateThread(nullptr, 0, routine, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The thread must end within 10 s while the test's process goes on.
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_NE(code, STILL_ACTIVE);
    // The exit code is neither STILL_ACTIVE nor 0, so the caller can tell that the routine failed.
    EXPECT_NE(code, 0u);
    CloseHandle(thread);
  }
}
