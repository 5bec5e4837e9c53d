// Keeps every thread's cancellation deferred, for the processes that scan with SANE's test device.
//
// The test device reads each page on a thread of its own and cancels that thread asynchronously
// when a scan ends or is cancelled. A thread cancelled that way while it holds the C library's
// allocator lock (allocating, or handing back its caches as it ends) leaves the lock held for good,
// and the process hangs waiting for the thread. Deferred, the thread is cancelled only where it
// waits to pass on its data, and ends cleanly otherwise.
//
// Linked into the scanner tests ahead of the C library, so that this definition is the one every
// library of the process finds, and preloaded into the scanimage runs that give reference pages.

#include <pthread.h>

extern "C" int pthread_setcanceltype(int /*type*/, int* old) {
  if (old) *old = PTHREAD_CANCEL_DEFERRED;
  return 0;
}
