#pragma once
// Renames as a network file system answers them, for the tests of the stores' saves. A test
// program built with qv_answer_renames (cmake/QvTesting.cmake) answers renameat2, renameat and
// rename itself, for the libraries it loads as well: as the Linux NFS client does, with EINVAL for
// RENAME_NOREPLACE and RENAME_EXCHANGE, or as a CIFS client does, with EINVAL for RENAME_EXCHANGE
// alone. It can also end its process right after a chosen rename, as a station
// killed at that instant of a save.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

enum class RenameRefusal { none, exchange, flags };

void SetRenameRefusal(RenameRefusal refusal);

// Ends the process with kStoppedAtRename right after a rename that succeeded whose old name (the
// last name of the path) is `from` and whose new name is `to`; an empty name matches any.
void StopAfterRename(const std::string& from, const std::string& to);
inline constexpr int kStoppedAtRename = 77;

// A refusal while it lives.
class RenameRefusalScope {
public:
  explicit RenameRefusalScope(RenameRefusal refusal) { SetRenameRefusal(refusal); }
  ~RenameRefusalScope() { SetRenameRefusal(RenameRefusal::none); }
  RenameRefusalScope(const RenameRefusalScope&) = delete;
  RenameRefusalScope& operator=(const RenameRefusalScope&) = delete;
};

// Runs `work` in a child process that ends right after the rename StopAfterRename names; the
// child's exit code (kStoppedAtRename when it stopped there, -1 when it did not end normally).
inline int RunUntilRename(const std::string& from, const std::string& to, const std::function<void()>& work) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    StopAfterRename(from, to);
    try {
      work();
    } catch (...) {
    }
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
