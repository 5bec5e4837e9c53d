#pragma once
// Helpers for tests that work on files: a temporary folder of their own, files written and read
// byte for byte, a file-size limit that makes writes fail without relying on permissions, chains
// of folders deeper than a path can name, and a named pipe that lets a reader go that would
// otherwise wait on it for ever.

#include "platform/core/CString.h"
#include "platform/core/paths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>

class TestFolder {
public:
  TestFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvcoreXXXXXX").string();
    if (::mkdtemp(pattern.data())) m_path = pattern;
  }
  ~TestFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // The native path of `relative` inside the folder (the folder itself for "").
  std::string Native(const std::string& relative = "") const { return relative.empty() ? m_path : m_path + "/" + relative; }
  // The same as a path of the system.
  CString Wide(const std::string& relative = "") const { return PathFromNative(Native(relative)); }

  void Write(const std::string& relative, const std::string& bytes) const {
    std::ofstream out(Native(relative), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(Native(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void MakeFolder(const std::string& relative) const { std::filesystem::create_directories(Native(relative)); }
  bool Exists(const std::string& relative) const {
    struct stat st;
    return ::lstat(Native(relative).c_str(), &st) == 0;
  }
  // The names in a folder of the test folder, in byte order.
  std::set<std::string> Names(const std::string& relative = "") const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Native(relative))) names.insert(entry.path().filename().string());
    return names;
  }

private:
  std::string m_path;
};

// While it lives, a write past `bytes` fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    struct rlimit limit = m_old;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  struct rlimit m_old {};
  void (*m_oldHandler)(int) = nullptr;
};

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
public:
  ScopedEnvironment(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old, m_had = true;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnvironment() { m_had ? ::setenv(m_name.c_str(), m_old.c_str(), 1) : ::unsetenv(m_name.c_str()); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
  std::string m_name;
  std::string m_old;
  bool m_had = false;
};

// A chain of `depth` folders, each named `name`, under `top` (made when missing), with a file
// "leaf" holding "bottom" at the bottom. Made one folder at a time, so the chain may be longer
// than a path can be; false when a step failed.
inline bool MakeFolderChain(const std::string& top, size_t depth, const std::string& name) {
  ::mkdir(top.c_str(), 0777);
  int at = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (size_t level = 0; at >= 0 && level < depth; ++level) {
    ::mkdirat(at, name.c_str(), 0777);
    const int below = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(at);
    at = below;
  }
  if (at < 0) return false;
  const int leaf = ::openat(at, "leaf", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ::close(at);
  const bool written = leaf >= 0 && ::write(leaf, "bottom", 6) == 6;
  if (leaf >= 0) ::close(leaf);
  return written;
}

// What "leaf" at the bottom of such a chain holds; empty when the chain is broken anywhere (a
// link on the way counts as a break).
inline std::string ReadChainLeaf(const std::string& top, size_t depth, const std::string& name) {
  int at = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (size_t level = 0; at >= 0 && level < depth; ++level) {
    const int below = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(at);
    at = below;
  }
  if (at < 0) return {};
  const int leaf = ::openat(at, "leaf", O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  ::close(at);
  if (leaf < 0) return {};
  char bytes[16];
  const ssize_t got = ::read(leaf, bytes, sizeof bytes);
  ::close(leaf);
  return got > 0 ? std::string(bytes, static_cast<size_t>(got)) : std::string();
}

// A named pipe that nobody writes to: whoever opens it to read waits for a writer. Code that must
// never wait on one is tested with this guard, so that a fault fails the test instead of hanging
// it: once `patience` has passed, the guard opens the pipe for writing and closes it again, which
// lets a waiting reader go with nothing read, and Released() then tells that it had to.
class PipeGuard {
public:
  explicit PipeGuard(std::string path, std::chrono::seconds patience = std::chrono::seconds(10)) : m_path(std::move(path)) {
    m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
    m_watch = std::thread([this, patience] {
      std::unique_lock lock(m_lock);
      if (m_stopped.wait_for(lock, patience, [this] { return m_stop; })) return;
      while (!m_stop) {
        // Opening to write without waiting succeeds exactly when a reader has the pipe open.
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          ::close(fd);
          m_released = true;
        }
        m_stopped.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stop; });
      }
    });
  }
  ~PipeGuard() {
    {
      std::lock_guard lock(m_lock);
      m_stop = true;
    }
    m_stopped.notify_all();
    m_watch.join();
  }
  PipeGuard(const PipeGuard&) = delete;
  PipeGuard& operator=(const PipeGuard&) = delete;

  bool Made() const { return m_made; }
  bool Released() {
    std::lock_guard lock(m_lock);
    return m_released;
  }

private:
  std::string m_path;
  bool m_made = false;
  std::mutex m_lock;
  std::condition_variable m_stopped;
  bool m_stop = false;
  bool m_released = false;
  std::thread m_watch;
};
