// Keeps every thread's cancellation deferred in the processes of this system.
//
// SANE's backends read a page on a thread of their own and cancel that thread asynchronously as
// soon as its last bytes have been read, or when a scan is cancelled. A thread cancelled that way
// while it holds the C library's allocator lock (freeing its buffer, or handing back its caches as
// it ends) leaves the lock held for good, and the next allocation anywhere in the process waits for
// ever. Deferred, such a thread is cancelled only where it waits to pass on its data, and ends
// cleanly otherwise.
//
// The platform core comes ahead of the C library among every program's libraries, so this
// definition is the one every library of the process finds, those that SANE loads included.

#include <pthread.h>

extern "C" __attribute__((visibility("default"))) int pthread_setcanceltype(int /*type*/, int* old) {
  if (old) *old = PTHREAD_CANCEL_DEFERRED;
  return 0;
}
