#pragma once
// A second process that exchanges a name in a folder with a link (renameat2 with
// RENAME_EXCHANGE) as fast as it can, as someone who may write a shared folder could, so that a
// test can race the store's opens against it. Whenever a writer has replaced the link by a file
// or folder of its own, a new link is planted and what stood in its place is moved aside.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

// The swapping process (stopped after `most`, or by StopSwapping); -1 when it could not start.
inline pid_t StartSwapping(const std::string& folder, const std::string& name, const std::string& linkTarget,
                           std::chrono::seconds most = std::chrono::seconds(20)) {
  const pid_t swapper = ::fork();
  if (swapper != 0) return swapper;
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  const auto isLink = [dir](const char* entry) {
    struct stat st;
    return ::fstatat(dir, entry, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
  };
  unsigned aside = 0;
  for (const auto end = std::chrono::steady_clock::now() + most; std::chrono::steady_clock::now() < end;) {
    if (!isLink(".swap") && !isLink(name.c_str())) {
      ::renameat(dir, ".swap", dir, (".aside." + std::to_string(aside++)).c_str());
      ::symlinkat(linkTarget.c_str(), dir, ".swap");
    }
    ::renameat2(dir, name.c_str(), dir, ".swap", RENAME_EXCHANGE);
  }
  ::_exit(0);
}

inline void StopSwapping(pid_t swapper) {
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);
}
