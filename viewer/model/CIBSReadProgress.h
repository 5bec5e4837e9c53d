#pragma once
// How far the reading of a search's index files has come, and whether the user asked it to stop.
// The threads that read add the bytes they read; the thread that shows the progress reads the
// figures and may ask for the stop, which every loop of the reading looks at before each piece
// it reads (at most a few megabytes) and every few thousand lines it goes through.
//
// CIBSReadRunner runs the reading: the store calls it on the thread that searches, and the runner
// may hand the reading to a worker and show the progress meanwhile.
//
// Threads: every operation of CIBSReadProgress may be called from any thread.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>

class CIBSReadProgress {
public:
  // The bytes to be read in all: the sizes of the files about to be read, added before.
  void AddTotal(uint64_t bytes) { m_nTotal += bytes; }
  void AddRead(uint64_t bytes) { m_nRead += bytes; }
  uint64_t GetTotal() const { return m_nTotal; }
  uint64_t GetRead() const { return m_nRead; }
  // 0 to 100; a file read twice (its text decoded as a whole after a first pass) stops at 100.
  int GetPercent() const {
    const uint64_t total = m_nTotal;
    return total == 0 ? 0 : static_cast<int>(std::min<uint64_t>(100, m_nRead * 100 / total));
  }

  void RequestStop() { m_bStop = true; }
  bool IsStopRequested() const { return m_bStop.load(std::memory_order_relaxed); }

private:
  std::atomic<uint64_t> m_nTotal { 0 };
  std::atomic<uint64_t> m_nRead { 0 };
  std::atomic<bool> m_bStop { false };
};

class CIBSReadRunner {
public:
  virtual ~CIBSReadRunner() = default;
  // Runs `read` to its end, on any thread, and returns once it has ended; an exception it throws
  // is thrown again here. `read` reports to `progress` and stops when asked to there.
  virtual void Run(CIBSReadProgress& progress, const std::function<void()>& read) = 0;
};
