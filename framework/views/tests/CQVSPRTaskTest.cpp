// Progress tasks: what SetProgress stores, the percentage of the three counter levels (with
// totals whose products do not fit in 32 bits), the texts of the modes, the dialog's adapters
// given something that is not a task, a task deleted while its worker still runs, and one whose
// work throws.

#include "framework/views/CQVSPRTask.h"

#include "foundation/util/CDPXVWXform.h"
#include "platform/core/CException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>

namespace {

// Exposes the protected setters of the three counter levels so that a test can load all six
// counters with one call.
class Counters : public CQVSPRTaskEx {
public:
  explicit Counters(int mode) : CQVSPRTaskEx(mode) {}
  void Set(int t1, int c1, int t2 = 1, int c2 = 0, int t3 = 1, int c3 = 0) {
    L1_SetTotal(t1, FALSE);
    L1_SetCompleted(c1, FALSE);
    L2_SetTotal(t2, FALSE);
    L2_SetCompleted(c2, FALSE);
    L3_SetTotal(t3, FALSE);
    // Only this last setter passes TRUE; the tests then read the percentage back through
    // GetProgress, which must match CalculateProgress.
    L3_SetCompleted(c3, TRUE);
  }
};

TEST(ProgressTask, StoresTheProgressClampedAndTrimmed) {
  CQVSPRTask task;
  struct Case {
    const char16_t* text;
    int percent;
    BOOL done;
    const char16_t* storedText;
    int storedPercent;
  } cases[] = {
      {u"  page 3  ", 40, FALSE, u"page 3", 40},
      {u"over", 250, FALSE, u"over", 100},
      {u"under", -1, TRUE, u"under", 0},
      {u"", INT_MIN, FALSE, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    ASSERT_TRUE(task.SetProgress(c.text, c.percent, c.done));
    CString text;
    // -5 is never a stored value, so an output that GetProgress leaves unwritten shows up as a
    // mismatch.
    int percent = -5, done = -5;
    task.GetProgress(text, percent, done);
    EXPECT_EQ(text, CString(c.storedText));
    EXPECT_EQ(percent, c.storedPercent);
    EXPECT_EQ(done, c.done);
  }
}

// The expected 74 for counts 2,1 / 3,1 / 4,2 shows that each level's share is truncated on its
// own: 50 + 16 (a third of half) + 8 (half of a third of half), not 75.
TEST(ProgressTask, ComputesThePercentageFromThreeLevels) {
  struct Case {
    const char* what;
    int t1, c1, t2, c2, t3, c3;
    int percent;
  } cases[] = {
      {"one of four steps, half of the second", 4, 1, 10, 5, 1, 0, 37},
      {"three levels", 2, 1, 3, 1, 4, 2, 74},
      {"nothing done", 4, 0, 10, 5, 1, 0, 0},
      {"no total", 0, 3, 1, 0, 1, 0, 0},
      {"more done than there is", 3, 5, 1, 0, 1, 0, 100},
      {"a lower level without total adds nothing", 4, 1, 0, 5, 4, 2, 25},
      {"a negative count adds nothing", 4, 1, 10, -5, 1, 0, 25},
      {"the sum stops at 100", 2, 2, 2, 2, 1, 0, 100},
      {"products beyond 32 bits", 100000, 50000, 100000, 99999, 100000, 99999, 50},
      {"products beyond 64 bits", INT_MAX, INT_MAX / 2, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 49},
      {"huge counts", 1, INT_MAX, 1, INT_MAX, 1, INT_MAX, 100},
  };
  // In the 64-bit case, INT_MAX/2 of INT_MAX gives 49.99…, truncated to 49. The full second level
  // is worth only 100/INT_MAX there, which also truncates to nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh task for each case, so that counters from the previous case cannot leak into the
    // sum.
    Counters task(0);
    task.Set(c.t1, c.c1, c.t2, c.c2, c.t3, c.c3);
    EXPECT_EQ(task.CalculateProgress(), c.percent);
    CString text;
    int percent = -1, done = -1;
    task.GetProgress(text, percent, done);
    EXPECT_EQ(percent, c.percent) << "reported";
  }
}

TEST(ProgressTask, WritesTheTextOfItsMode) {
  struct Case {
    const char* what;
    int mode;
    int t1, c1;
    const char16_t* text;
    int percent;
  } cases[] = {
      {"percentage", 1, 4, 1, u"25 % done", 25},
      {"x of y", 2, 3, 1, u"1 of 3", 33},
      {"x of y: no more than y", 2, 3, 5, u"3 of 3", 100},
      {"x of y without steps", 2, 0, 0, u"0 of 0", 0},
      {"x of y below zero", 2, -2, -1, u"0 of 0", 0},
      {"any other mode: no text", 7, 4, 1, u"", 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Counters task(c.mode);
    EXPECT_EQ(task.GetCurrentMode(), c.mode);
    task.Set(c.t1, c.c1);
    CString text;
    int percent = -1, done = -1;
    task.GetProgress(text, percent, done);
    EXPECT_EQ(text, CString(c.text));
    EXPECT_EQ(percent, c.percent);
    EXPECT_EQ(done, FALSE);
  }
  // Marking the task completed flips the done flag but keeps the mode's text built from the
  // counters.
  Counters task(1);
  task.Set(4, 1);
  task.SetCompleted(TRUE);
  CString text;
  int percent = -1, done = -1;
  task.GetProgress(text, percent, done);
  EXPECT_EQ(text, CString(u"25 % done")) << "completion keeps the text";
  EXPECT_EQ(done, TRUE);
}

class Answering : public CQVSPRTask {
public:
  // Each override counts its call, so the test can tell which adapters reached the task.
  BOOL GetProgressIcon(CQVBitmapHandle&, CQVBitmapHandle&) override { return ++calls, TRUE; }
  BOOL GetStopConfirmMessage(CString& text) override { return ++calls, text = u"sure?", TRUE; }
  BOOL GetCompleteMessage(CString& text) override { return ++calls, text = u"all done", TRUE; }
  void Stop() override { ++calls; }
  int calls { 0 };
};

TEST(ProgressTask, AdaptersAnswerOnlyForTasks) {
  Answering task;
  CDPXVWXform other;  // an object of another class
  CQVBitmapHandle icon, mask;
  CString text = u"untouched";
  int percent = 7, done = 7;
  // Both a null LPARAM and a pointer to an object of an unrelated class must be turned away: the
  // first three adapters answer FALSE, and the outputs stay untouched.
  for (LPARAM user : {LPARAM(0), reinterpret_cast<LPARAM>(&other)}) {
    EXPECT_FALSE(CQVSPRTask::CB_GetProgressIcon(user, icon, mask));
    EXPECT_FALSE(CQVSPRTask::CB_GetStopConfirmMessage(user, text));
    EXPECT_FALSE(CQVSPRTask::CB_GetCompleteMessage(user, text));
    CQVSPRTask::CB_GetProgress(user, text, percent, done);
    CQVSPRTask::CB_Stop(user);
  }
  EXPECT_EQ(text, CString(u"untouched"));
  EXPECT_EQ(percent, 7);
  const LPARAM user = reinterpret_cast<LPARAM>(&task);
  EXPECT_TRUE(CQVSPRTask::CB_GetCompleteMessage(user, text));
  EXPECT_EQ(text, CString(u"all done"));
  EXPECT_TRUE(CQVSPRTask::CB_GetStopConfirmMessage(user, text));
  EXPECT_TRUE(CQVSPRTask::CB_GetProgressIcon(user, icon, mask));
  CQVSPRTask::CB_Stop(user);
  // Four calls: the complete message, the stop confirmation, the icon and Stop. GetProgress is not
  // overridden, so it is not counted.
  EXPECT_EQ(task.calls, 4);
  CQVSPRTask::CB_GetProgress(user, text, percent, done);
  // Nothing ever called SetProgress on this task, so it reports 0.
  EXPECT_EQ(percent, 0);
}

// A task that heeds the stop only after a while, longer than its stop wait.
class Stubborn : public CQVSPRTask {
public:
  // A stop wait of 100 ms is well below the 400 ms the worker keeps running after the stop
  // request.
  explicit Stubborn(std::atomic<int>& state) : m_state(state) { m_nStopWait = 100; }

protected:
  void OnProcess() override {
    // Signals that the worker is inside OnProcess, so that the test deletes a task whose work is
    // really running.
    m_state = 1;
    while (!IsStopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    SetProgress(u"left", 100, TRUE);  // still reporting through the task's members
    m_state = 2;
  }

private:
  std::atomic<int>& m_state;
};

// Deleting must block until OnProcess returns. If it gave up after the 100 ms stop wait, the
// worker would still call SetProgress on a destroyed object.
TEST(ProgressTask, DeletingARunningTaskWaitsForItsWorkerBeyondTheStopWait) {
  std::atomic<int> state {0};
  auto* task = new Stubborn(state);
  ASSERT_TRUE(task->Start());
  while (state == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto start = std::chrono::steady_clock::now();
  delete task;
  EXPECT_EQ(state, 2) << "the worker had finished before the task went";
  // 350 ms rather than 400 leaves slack for timer granularity, while still lying far beyond the
  // 100 ms stop wait.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(350));
}

// A task whose work throws half-way (a write onto a full disk) still reports done, with the
// progress it had, so that its dialog ends instead of waiting for ever.
class Throwing : public CQVSPRTaskEx {
public:
  // Mode 7 writes no text, so only the percentage and the done flag are checked.
  Throwing() : CQVSPRTaskEx(7) {}

protected:
  void OnProcess() override {
    // One of four steps is reported before the throw, so the progress kept afterwards should be
    // 25.
    L1_SetTotal(4, FALSE);
    L1_SetCompleted(1, TRUE);
    AfxThrowFileException(CFileException::diskFull, ENOSPC, u"out.pdf");
  }
};

TEST(ProgressTask, WorkThatThrowsEndsAsDoneWithItsProgress) {
  Throwing task;
  ASSERT_TRUE(task.Start());
  // The throw must not escape the worker thread; the task has to end normally so that this wait
  // returns.
  ASSERT_TRUE(task.WaitForExit());
  CString text;
  int percent = -1, done = 0;
  task.GetProgress(text, percent, done);
  EXPECT_TRUE(done);
  EXPECT_EQ(percent, 25);
  EXPECT_TRUE(task.HasFailed());
}

}  // namespace
