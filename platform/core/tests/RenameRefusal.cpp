/*
 * Answers rename, renameat and renameat2 for the whole test process through one routine, which can
 * refuse flagged renames with EINVAL and otherwise makes the renameat2 system call. The refusal is
 * atomic, so it can be set from any thread. After a successful rename whose last names match the
 * ones StopAfterRename set, the process exits at once with kStoppedAtRename.
 */
#include "platform/core/tests/RenameRefusal.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

std::atomic<RenameRefusal> g_refusal { RenameRefusal::none };
bool g_stopping = false;
std::string g_stopFrom, g_stopTo;

bool LastNameIs(const char* path, const std::string& name) {
  if (name.empty()) return true;
  const char* slash = std::strrchr(path, '/');
  return name == (slash ? slash + 1 : path);
}

int Rename(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  const RenameRefusal refusal = g_refusal.load();
  // exchange refuses RENAME_EXCHANGE only; flags also refuses any other flag, such as
  // RENAME_NOREPLACE. A plain rename with no flags is never refused.
  if ((flags & RENAME_EXCHANGE && refusal != RenameRefusal::none) || (flags != 0 && refusal == RenameRefusal::flags)) {
    errno = EINVAL;
    return -1;
  }
  const int result = static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
  // _exit skips destructors and atexit handlers, so nothing runs after the rename.
  if (result == 0 && g_stopping && LastNameIs(from, g_stopFrom) && LastNameIs(to, g_stopTo)) ::_exit(kStoppedAtRename);
  return result;
}

}  // namespace

void SetRenameRefusal(RenameRefusal refusal) { g_refusal.store(refusal); }

void StopAfterRename(const std::string& from, const std::string& to) {
  g_stopFrom = from;
  g_stopTo = to;
  g_stopping = true;
}

// The C library's own, answered here for the whole process (the target exports them, and the
// project's hidden visibility must not keep them to this file).
#define QV_ANSWERED extern "C" __attribute__((visibility("default")))

QV_ANSWERED int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept {
  return Rename(fromFolder, from, toFolder, to, flags);
}

QV_ANSWERED int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
  return Rename(fromFolder, from, toFolder, to, 0);
}

QV_ANSWERED int rename(const char* from, const char* to) noexcept { return Rename(AT_FDCWD, from, AT_FDCWD, to, 0); }
