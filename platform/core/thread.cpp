/*
 * Win32-style threads built on std::thread. CreateThread makes a CThreadObject shared by the
 * handle table and a detached std::thread running Run, and waits until the new thread has recorded
 * its tid and starting nice value. Run then holds at a start gate until suspendCount reaches 0 or
 * cancelled is set: ResumeThread lowers the count, and TerminateThread sets cancelled only while
 * the gate is closed, so a routine that has begun is never stopped. Every field is guarded by
 * lock, and each change notifies changed, which WaitSignalled, the gate and CreateThread's start
 * wait all sleep on. SetThreadPriority turns a priority into a nice value relative to baseNice and
 * applies it to the tid.
 */
#include "platform/core/thread.h"

#include "platform/core/CException.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// The state of one thread, shared by its handle and its running std::thread; it is signalled once
// finished is set.
class CThreadObject : public CKernelObject {
public:
  // INFINITE waits with no deadline; any other timeout answers TRUE only if finished became true
  // in time. The predicate makes spurious wakeups harmless.
  BOOL WaitSignalled(DWORD timeout) override {
    std::unique_lock guard(lock);
    auto done = [this] { return finished; };
    if (timeout == INFINITE) {
      changed.wait(guard, done);
      return TRUE;
    }
    return changed.wait_for(guard, std::chrono::milliseconds(timeout), done) ? TRUE : FALSE;
  }

  std::mutex lock;
  std::condition_variable changed;
  // 1 for CREATE_SUSPENDED, else 0; ResumeThread never takes it below 0.
  DWORD suspendCount { 0 };
  bool started { false };
  // Set by TerminateThread, or by CreateThread when no handle could be opened; Run then skips the
  // routine.
  bool cancelled { false };
  bool finished { false };
  // STILL_ACTIVE until Run stores the routine's result, or the code TerminateThread gave when
  // cancelled.
  DWORD exitCode { STILL_ACTIVE };
  pid_t tid { 0 };
  // The nice value the thread started with (0 when it could not be read), the base NiceFor works
  // from.
  int baseNice { 0 };
};

// Null, with ERROR_INVALID_HANDLE, both for an unknown handle and for a handle to a kernel object
// that is not a thread.
std::shared_ptr<CThreadObject> FindThread(HANDLE handle) {
  std::shared_ptr<CThreadObject> thread = std::dynamic_pointer_cast<CThreadObject>(GetKernelObject(handle));
  if (!thread) SetLastError(ERROR_INVALID_HANDLE);
  return thread;
}

// The exit code of a thread whose routine let an exception out: the exception ends the thread,
// never the process.
constexpr DWORD kExitException = 0xFFFFFFFEu;

// A CException pointer is freed through its Delete; any other exception is swallowed, and both end
// in kExitException.
DWORD RunRoutine(LPTHREAD_START_ROUTINE routine, LPVOID parameter) {
  try {
    return routine(parameter);
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  return kExitException;
}

// Takes the shared pointer by value, so the object outlives a closed handle for as long as the
// thread runs.
void Run(std::shared_ptr<CThreadObject> self, LPTHREAD_START_ROUTINE routine, LPVOID parameter) {
  DWORD exitCode = 0;
  bool cancelled = false;
  {
    std::unique_lock guard(self->lock);
    self->tid = gettid();
    errno = 0;
    // Cleared because -1 is a valid nice value; only errno marks a failed read.
    const int nice = getpriority(PRIO_PROCESS, 0);
    self->baseNice = errno ? 0 : nice;
    // Releases CreateThread, which waits for started so that tid is filled in.
    self->started = true;
    self->changed.notify_all();
    // The start gate: a suspended thread waits here until it is resumed or cancelled.
    self->changed.wait(guard, [&] { return self->suspendCount == 0 || self->cancelled; });
    cancelled = self->cancelled;
    // Read at the gate so that a cancelled thread keeps the exit code TerminateThread stored.
    exitCode = self->exitCode;
  }
  // The routine runs without the lock, so waits, ResumeThread and other calls are not blocked
  // while it runs.
  if (!cancelled) exitCode = RunRoutine(routine, parameter);
  std::lock_guard guard(self->lock);
  self->exitCode = exitCode;
  self->finished = true;
  self->changed.notify_all();
}

// The nice value for a priority, relative to the one the thread started with.
int NiceFor(int priority, int baseNice) {
  switch (priority) {
    case THREAD_PRIORITY_IDLE: return 19;
    case THREAD_PRIORITY_TIME_CRITICAL: return -20;
    // Each priority step is 2 nice values: from base 0, LOWEST (-2) gives 4 and HIGHEST (2) gives
    // -4; from base 18, LOWEST gives 22, clamped to 19.
    default: return std::clamp(baseNice - 2 * priority, -20, 19);
  }
}

}  // namespace

// The security attributes and the stack size are not used.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE routine, LPVOID parameter,
                    DWORD flags, LPDWORD threadId) {
  if (!routine) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto self = std::make_shared<CThreadObject>();
  const bool suspended = (flags & CREATE_SUSPENDED) != 0;
  self->suspendCount = suspended ? 1 : 0;
  try {
    // The detached thread keeps its own shared pointer; the std::thread constructor throws
    // std::system_error when no thread can be made.
    std::thread(Run, self, routine, parameter).detach();
  } catch (const std::system_error&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  pid_t tid = 0;
  {
    std::unique_lock guard(self->lock);
    // Waits until Run has recorded tid, so threadId can be filled in before returning.
    self->changed.wait(guard, [&] { return self->started; });
    tid = self->tid;
  }
  HANDLE handle = OpenKernelObjectHandle(self);
  if (!handle) {
    // Without a handle, a suspended thread is cancelled so it leaves the gate instead of waiting
    // forever; an unsuspended one already runs its routine.
    if (suspended) {
      std::lock_guard guard(self->lock);
      self->cancelled = true;
      self->changed.notify_all();
    }
    return nullptr;
  }
  if (threadId) *threadId = static_cast<DWORD>(tid);
  return handle;
}

DWORD ResumeThread(HANDLE handle) {
  std::shared_ptr<CThreadObject> thread = FindThread(handle);
  // The failure value is 0xFFFFFFFF.
  if (!thread) return static_cast<DWORD>(-1);
  std::lock_guard guard(thread->lock);
  const DWORD previous = thread->suspendCount;
  // The count stops at 0; only reaching 0 opens the gate, so only then are waiters woken.
  if (previous > 0 && --thread->suspendCount == 0) thread->changed.notify_all();
  return previous;
}

BOOL TerminateThread(HANDLE handle, DWORD exitCode) {
  std::shared_ptr<CThreadObject> thread = FindThread(handle);
  if (!thread) return FALSE;
  std::lock_guard guard(thread->lock);
  // A finished or already cancelled thread answers TRUE and keeps its exit code.
  if (thread->finished || thread->cancelled) return TRUE;
  // A count of 0 means the gate is open and the routine may already be running.
  if (thread->suspendCount == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  thread->cancelled = true;
  thread->exitCode = exitCode;
  thread->changed.notify_all();
  return TRUE;
}

BOOL SetThreadPriority(HANDLE handle, int priority) {
  // Checked before the handle lookup, so an invalid priority gives ERROR_INVALID_PARAMETER even
  // for a bad handle.
  switch (priority) {
    case THREAD_PRIORITY_IDLE: case THREAD_PRIORITY_LOWEST: case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL: case THREAD_PRIORITY_ABOVE_NORMAL: case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL: break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
  std::shared_ptr<CThreadObject> thread = FindThread(handle);
  if (!thread) return FALSE;
  std::lock_guard guard(thread->lock);
  // A finished thread has no tid left to change, so the call succeeds without doing anything.
  if (thread->finished) return TRUE;
  const id_t tid = static_cast<id_t>(thread->tid);
  const int nice = NiceFor(priority, thread->baseNice);
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, tid);
  // Already at the target nice value: succeeds without calling setpriority.
  if (errno == 0 && current == nice) return TRUE;
  if (setpriority(PRIO_PROCESS, tid, nice) == 0) return TRUE;
  // Raising a priority needs a privilege this process may lack; the thread keeps its priority.
  if ((errno == EACCES || errno == EPERM) && nice < current) return TRUE;
  SetLastError(ErrorFromErrno(errno));
  return FALSE;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
  std::shared_ptr<CThreadObject> thread = FindThread(handle);
  // A null exitCode pointer gives FALSE without setting an error.
  if (!thread || !exitCode) return FALSE;
  std::lock_guard guard(thread->lock);
  *exitCode = thread->exitCode;
  return TRUE;
}
