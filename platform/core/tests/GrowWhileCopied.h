#pragma once
// A writer who grows a file while it is being copied: once something new is made in the folder the
// copy goes to (the copy's temporary file, made after its source's size was checked), one byte is
// written at `at` in the source, far past the data a copy is reading. A copy that read past its
// data before the byte landed shows nothing; the tests then try again.

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

class GrowWhileCopied {
public:
  GrowWhileCopied(const std::string& copiedTo, const std::string& source, off_t at) : m_watch(::inotify_init1(IN_CLOEXEC)) {
    if (m_watch < 0 || ::inotify_add_watch(m_watch, copiedTo.c_str(), IN_CREATE) < 0) return;
    m_writer = std::thread([this, source, at] {
      pollfd made { m_watch, POLLIN, 0 };
      if (::poll(&made, 1, 10000) != 1) return;
      const int fd = ::open(source.c_str(), O_WRONLY | O_CLOEXEC);
      m_grown = fd >= 0 && ::pwrite(fd, "x", 1, at) == 1;
      if (fd >= 0) ::close(fd);
    });
  }
  ~GrowWhileCopied() {
    Grown();
    if (m_watch >= 0) ::close(m_watch);
  }
  GrowWhileCopied(const GrowWhileCopied&) = delete;
  GrowWhileCopied& operator=(const GrowWhileCopied&) = delete;

  // Waits for the writer; whether it grew the source.
  bool Grown() {
    if (m_writer.joinable()) m_writer.join();
    return m_grown;
  }

private:
  int m_watch { -1 };
  std::atomic<bool> m_grown { false };
  std::thread m_writer;
};
