/*
 * Runs one worker thread through fixed steps, while the owner polls and steers it through state
 * shared under m_lock. Start creates the thread suspended and stores the handle, id and state
 * before it runs. ThreadProc calls EnterState before each step, which refuses once Terminate has
 * marked the object terminated or the id no longer matches. WaitForExit, Close and the destructor
 * read that state. A terminated worker still inside a step is kept in m_hAbandoned until it ends,
 * and both the next Start and the destructor depend on its end.
 */
#include "foundation/util/CDPXThread.h"

#include "platform/core/CException.h"
#include "platform/core/thread.h"

IMPLEMENT_DYNAMIC(CDPXThread, CObject)

namespace {
// Exit codes: 1 when every step succeeded, 2 when one threw, 100 when the object gave up on the
// worker, and 0 for a null parameter or a thread ended before it ran.
constexpr DWORD exitCompleted = 1;
constexpr DWORD exitBadParameter = 0;
constexpr DWORD exitTerminated = 100;
constexpr DWORD exitFailed = 2;
constexpr DWORD pollInterval = 100;
}  // namespace

// Asks for a stop, waits up to the stop wait, then gives up on the worker. Close joins it or parks
// it, and the last wait keeps the memory alive until a parked worker has left its step.
CDPXThread::~CDPXThread() {
  RequestStop(FALSE);
  if (!WaitForExit()) Terminate();
  Close();
  if (m_hAbandoned) {
    WaitForSingleObject(m_hAbandoned, INFINITE);
    CloseHandle(m_hAbandoned);
  }
}

BOOL CDPXThread::Start() {
  CSingleLock guard(&m_lock);
  if (!guard.Lock() || m_nState != stateIdle) return FALSE;
  // An earlier worker that was given up on must have ended before another may run on this object;
  // the zero timeout makes Start fail instead of blocking.
  if (m_hAbandoned) {
    if (WaitForSingleObject(m_hAbandoned, 0) != WAIT_OBJECT_0) return FALSE;
    CloseHandle(m_hAbandoned);
    m_hAbandoned = nullptr;
  }
  DWORD id = 0;
  // Created suspended so that the state, handle and id are stored before ThreadProc runs;
  // EnterState compares the id, so a worker that ran first would see 0 and stop.
  HANDLE thread = CreateThread(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, &id);
  if (!thread) return FALSE;
  if (!SetThreadPriority(thread, m_nPriority)) {
    // The thread has not run yet, so it can still be ended without running a step.
    TerminateThread(thread, exitBadParameter);
    CloseHandle(thread);
    return FALSE;
  }
  m_nState = stateStarted;
  m_hThread = thread;
  m_dwThreadId = id;
  m_bStop = FALSE;
  m_bFailed = FALSE;
  ResumeThread(thread);
  return TRUE;
}

BOOL CDPXThread::RequestStop(BOOL wait) {
  {
    CSingleLock guard(&m_lock);
    if (!guard.Lock()) return FALSE;
    m_bStop = TRUE;
  }
  return wait ? WaitForExit() : TRUE;
}

BOOL CDPXThread::IsStopRequested() {
  CSingleLock guard(&m_lock);
  return guard.Lock() ? m_bStop : FALSE;
}

BOOL CDPXThread::WaitForExit() {
  // Example: the default 30000 ms gives 300 rounds, about 301 sleeps of 100 ms before FALSE. With
  // -1, rounds is never counted down.
  int rounds = m_nStopWait / static_cast<int>(pollInterval);
  for (;;) {
    {
      CSingleLock guard(&m_lock);
      if (!guard.Lock()) return FALSE;
      if (m_nState == stateIdle || m_nState == stateFinished || m_nState == stateTerminated) return TRUE;
    }
    Sleep(pollInterval);
    if (m_nStopWait != -1) {
      if (rounds <= 0) return FALSE;
      --rounds;
    }
  }
}

BOOL CDPXThread::IsFinished() {
  CSingleLock guard(&m_lock);
  if (!guard.Lock()) return FALSE;
  // A terminated object is not finished: its worker may still be inside a step.
  return m_nState == stateIdle || m_nState == stateFinished;
}

BOOL CDPXThread::HasFailed() {
  CSingleLock guard(&m_lock);
  return guard.Lock() ? m_bFailed : FALSE;
}

BOOL CDPXThread::Terminate() {
  CSingleLock guard(&m_lock);
  if (!guard.Lock()) return FALSE;
  if (m_nState == stateIdle || m_nState == stateFinished || m_nState == stateTerminated) return TRUE;
  // The worker cannot be stopped from outside: it is told to stop and runs no step after its
  // current one (see EnterState).
  m_nState = stateTerminated;
  m_bStop = TRUE;
  return TRUE;
}

BOOL CDPXThread::Close() {
  HANDLE thread = nullptr;
  BOOL finished = FALSE;
  {
    CSingleLock guard(&m_lock);
    if (!guard.Lock()) return FALSE;
    // Idle has nothing to release; a worker in any other state than finished or terminated is not
    // released.
    if (m_nState == stateIdle) return TRUE;
    if (m_nState != stateFinished && m_nState != stateTerminated) return FALSE;
    finished = m_nState == stateFinished;
    thread = m_hThread;
    m_hThread = nullptr;
    m_dwThreadId = 0;
    m_nState = stateIdle;
  }
  // A finished worker only has to return from its routine; after that it no longer touches the
  // object, whose lock may then go. A terminated one may still be inside a step.
  if (finished || WaitForSingleObject(thread, 0) == WAIT_OBJECT_0) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  } else {
    m_hAbandoned = thread;
  }
  return TRUE;
}

BOOL CDPXThread::EnterState(int state, BOOL* stopRequested) {
  CSingleLock guard(&m_lock);
  if (!guard.Lock()) return FALSE;
  // After Close the id is 0, so an abandoned worker fails here even though the state is no longer
  // terminated.
  if (m_nState == stateTerminated || m_dwThreadId != GetCurrentThreadId()) return FALSE;
  m_nState = state;
  if (stopRequested) *stopRequested = m_bStop;
  return TRUE;
}

namespace {

// Ends whatever a step threw; FALSE when it threw.
template <typename Step>
BOOL Guarded(Step&& step) {
  try {
    step();
    return TRUE;
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  return FALSE;
}

}  // namespace

BOOL CDPXThread::RunStep(void (CDPXThread::*step)()) {
  // A failed step sets m_bFailed before OnStepFailed runs, so the handler already sees HasFailed
  // as TRUE.
  if (Guarded([&] { (this->*step)(); })) return TRUE;
  {
    CSingleLock guard(&m_lock);
    if (guard.Lock()) m_bFailed = TRUE;
  }
  Guarded([&] { OnStepFailed(); });
  return FALSE;
}

// Each EnterState between steps is where a terminated object stops the worker. `ok` collects every
// step's result, so one failure gives exitFailed.
DWORD CDPXThread::ThreadProc(LPVOID parameter) {
  auto* self = static_cast<CDPXThread*>(parameter);
  if (!self) return exitBadParameter;
  if (!self->EnterState(stateInitialising)) return exitTerminated;
  BOOL ok = self->RunStep(&CDPXThread::OnInitialize);
  if (!self->EnterState(stateRunning)) return exitTerminated;
  // Work whose set-up failed is not started.
  if (ok) ok = self->RunStep(&CDPXThread::OnProcess);
  BOOL stopRequested = FALSE;
  if (!self->EnterState(stateEnding, &stopRequested)) return exitTerminated;
  if (stopRequested) {
    // The call comes before `&& ok`, so OnAbort runs even after an earlier step failed; OnExit
    // does the same.
    ok = self->RunStep(&CDPXThread::OnAbort) && ok;
    // Entered again so that a Terminate during OnAbort is seen before OnExit runs.
    if (!self->EnterState(stateEnding)) return exitTerminated;
  }
  ok = self->RunStep(&CDPXThread::OnExit) && ok;
  if (!self->EnterState(stateFinished)) return exitTerminated;
  return ok ? exitCompleted : exitFailed;
}
