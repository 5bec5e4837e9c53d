#pragma once
#pragma GCC visibility push(default)
// TWEvent: a manual-reset event that one thread signals and others wait for (internal).

#include <chrono>
#include <condition_variable>
#include <mutex>

class TWEvent {
public:
  void Set() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_signalled = true;
    m_changed.notify_all();
  }
  void Reset() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_signalled = false;
  }
  bool IsSet() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_signalled;
  }
  // Waits, without a time-out, until the event is signalled.
  void Wait() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this] { return m_signalled; });
  }
  // Waits at most `timeout`; true when the event is signalled.
  bool WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, timeout, [this] { return m_signalled; });
  }

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_signalled { false };
};
#pragma GCC visibility pop
