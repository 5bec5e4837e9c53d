/*
 * Checks CQVGPMLock, a lock on a ".lck" file that sits beside an entry path. The tests run it in
 * three settings: within one process, against child processes started with the "hold", "count" and
 * "wait" commands, and as other users through forked children that drop to fixed uids. They check
 * several behaviours: a second holder is refused, releasing deletes the lock file, a timed wait
 * gives up near its limit, and an unlimited wait costs little processor time. They also check that
 * a lock path taken by a link, folder, pipe, hard link or another user's leftover file is refused
 * or taken without changing what it leads to. Tests that act as other users skip themselves unless
 * run as root.
 */
#include "foundation/util/CQVGPMLock.h"
#include "foundation/util/tests/ChildProcess.h"
#include "foundation/util/tests/InChild.h"
#include "platform/core/tests/TestFolder.h"

#include "platform/core/sysinfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Uses steady_clock so a change of the wall clock during a test cannot shorten or stretch a
// measured wait; the result is truncated to whole milliseconds.
long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

CString Wide(const std::string& text) { return CString::FromUtf8(text); }

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Adds a child's user and system time. For example, 1 s 200000 µs of user time and 0 s 300000 µs
// of system time gives 1000 + 500000 / 1000 = 1500 ms. Microsecond sums above one second still
// come out right, because the division happens after the addition.
long long CpuMilliseconds(const struct rusage& usage) {
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

}  // namespace

// Both objects live in one process, so this expects exclusion between lock objects, not only
// between processes.
TEST(LockFile, TwoHoldersExcludeEachOtherInOneProcess) {
  TestFolder folder;
  // The entry path; LockFile appends ".lck" to it, as the Exists checks on entry + ".lck" show.
  const std::string entry = folder.Native("abc");
  CQVGPMLock first, second;
  ASSERT_TRUE(first.LockFile(Wide(entry), 0));
  EXPECT_TRUE(first.IsLocked());
  EXPECT_TRUE(Exists(entry + ".lck")) << "the lock file exists while the lock is held";
  // A time-out of 0 tries once and returns without waiting.
  EXPECT_FALSE(second.LockFile(Wide(entry), 0));
  EXPECT_FALSE(second.IsLocked());
  // The refused object reports the lock as held by another; the holder itself does not.
  EXPECT_TRUE(second.IsLockedByOther());
  EXPECT_FALSE(first.IsLockedByOther());
  // The static IsLocked takes the lock-file path, while IsFileLocked takes the entry path and adds
  // ".lck" itself.
  EXPECT_TRUE(CQVGPMLock::IsLocked(Wide(entry + ".lck")));
  EXPECT_TRUE(CQVGPMLock::IsFileLocked(Wide(entry))) << "both questions have the same sense";
  // Locking again from the holder succeeds rather than being refused as a second acquisition.
  EXPECT_TRUE(first.Lock(0)) << "a holder asking again holds it already";

  EXPECT_TRUE(first.Unlock());
  // Unlock returns true only while something is held, so a second call returns false.
  EXPECT_FALSE(first.Unlock()) << "nothing left to release";
  EXPECT_FALSE(Exists(entry + ".lck")) << "releasing deletes the lock file";
  EXPECT_FALSE(second.IsLockedByOther());
  // The second object keeps the path set by its failed LockFile, so Lock alone is enough once the
  // file is gone.
  EXPECT_TRUE(second.Lock(0));
}

TEST(LockFile, PathsAreTrimmedAndFixedWhileLocked) {
  TestFolder folder;
  CQVGPMLock lock;
  // The blanks and the tab around the path are expected to be trimmed before ".lck" is appended.
  ASSERT_TRUE(lock.SetProtectedFile(Wide("  " + (folder.Native("abc")) + " \t")));
  CString path;
  lock.GetLockFile(path);
  EXPECT_EQ(path.ToUtf8(), (folder.Native("abc")) + ".lck");
  ASSERT_TRUE(lock.Lock(0));
  // Both setters are refused while the lock is held, and the path stays as it was.
  EXPECT_FALSE(lock.SetProtectedFile(folder.Wide("other")));
  EXPECT_FALSE(lock.SetLockFile(folder.Wide("other.lck")));
  lock.GetLockFile(path);
  EXPECT_EQ(path.ToUtf8(), (folder.Native("abc")) + ".lck") << "a held lock keeps its path";

  // The one-argument constructor takes the lock-file path itself, with no ".lck" appended.
  CQVGPMLock named(folder.Wide("plain"));
  named.GetLockFile(path);
  EXPECT_EQ(path.ToUtf8(), folder.Native("plain")) << "the lock-file path is taken as given";
  CQVGPMLock empty;
  // With no path set, even INFINITE must return false at once instead of blocking.
  EXPECT_FALSE(empty.Lock(INFINITE)) << "no path: nothing to wait for";
}

TEST(LockFile, StaleAndMissingLockFiles) {
  TestFolder folder;
  const std::string stale = folder.Native("stale.lck");
  std::ofstream(stale) << "left behind";
  // A file with content but no holder does not count as a lock.
  EXPECT_FALSE(CQVGPMLock::IsLocked(Wide(stale))) << "a lock file nobody holds blocks nobody";
  // The TRUE argument makes the constructor take the lock at once, as the IsLocked check right
  // after shows.
  CQVGPMLock lock(Wide(stale), TRUE);
  EXPECT_TRUE(lock.IsLocked());
  lock.Unlock();

  const std::string free = folder.Native("free.lck");
  EXPECT_FALSE(CQVGPMLock::IsLocked(Wide(free)));
  EXPECT_FALSE(Exists(free)) << "asking leaves no file behind";
  // A lock file in a folder that does not exist cannot be created, and this answers true, so
  // callers treat it as busy rather than free.
  EXPECT_TRUE(CQVGPMLock::IsLocked(folder.Wide("missing/x.lck"))) << "a lock that cannot be made counts as held";
}

TEST(LockFile, TimedLockGivesUpAfterItsTimeOut) {
  TestFolder folder;
  CQVGPMLock holder, waiter;
  ASSERT_TRUE(holder.LockFile(folder.Wide("abc"), 0));
  const auto start = Clock::now();
  EXPECT_FALSE(waiter.LockFile(folder.Wide("abc"), 500));
  const long long waited = MillisecondsSince(start);
  // The bounds allow 10 ms below the requested 500 ms and a whole second of scheduling delay above
  // it.
  EXPECT_GE(waited, 490) << "the tick counter counts whole milliseconds";
  EXPECT_LT(waited, 1500);
}

TEST(LockFile, HoldsAgainstAnotherProcess) {
  TestFolder folder;
  const std::string entry = folder.Native("abc");
  // Waiting for the child's "locked" line orders the two processes, so the tries below happen
  // while the child surely holds the entry.
  ChildProcess holder({"hold", entry, "400"});
  ASSERT_TRUE(holder.Started());
  ASSERT_EQ(holder.ReadLine(), "locked");
  CQVGPMLock lock;
  EXPECT_FALSE(lock.LockFile(Wide(entry), 0));
  EXPECT_TRUE(CQVGPMLock::IsFileLocked(Wide(entry)));
  // Reuses the path set by the failed LockFile and waits up to 5 s for the child to let go.
  EXPECT_TRUE(lock.Lock(5000)) << "free again once the other process released it";
  EXPECT_EQ(holder.Wait(), 0);

  // This process now holds the entry, so the child is expected to report "refused" and exit with
  // 1.
  ChildProcess refused({"hold", entry, "0"});
  EXPECT_EQ(refused.ReadLine(), "refused") << "and the other way round";
  EXPECT_EQ(refused.Wait(), 1);
}

TEST(LockFile, ProcessesCountWithoutLosingAnUpdate) {
  TestFolder folder;
  const std::string entry = folder.Native("counted");
  const std::string counter = folder.Native("counter.txt");
  std::ofstream(counter) << "0\n";
  // Four children each count 200 rounds through one file; if two were ever inside the lock at
  // once, their read and write steps could overlap and the total would fall below 800.
  const int processes = 4, rounds = 200;
  std::vector<std::unique_ptr<ChildProcess>> children;
  for (int i = 0; i < processes; ++i) {
    children.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{"count", entry, counter, std::to_string(rounds)}));
    ASSERT_TRUE(children.back()->Started());
  }
  for (auto& child : children) EXPECT_EQ(child->Wait(), 0);
  long total = 0;
  std::ifstream(counter) >> total;
  EXPECT_EQ(total, processes * rounds) << "two holders at once lost updates";
  // Once every child has exited, no lock file is left.
  EXPECT_FALSE(Exists(entry + ".lck"));
}

TEST(LockFile, WaitingWithoutLimitDoesNotSpin) {
  TestFolder folder;
  const std::string entry = folder.Native("abc");
  // What a waiter costs when it gets a free lock at once: starting the program, which a build
  // with sanitizers makes dear.
  ChildProcess unhindered({"wait", folder.Native("free")});
  // This child finds its lock free at once; its processor time is the baseline that is subtracted
  // later, so program start-up is not counted as waiting.
  ASSERT_TRUE(unhindered.Started());
  struct rusage start {};
  ASSERT_EQ(unhindered.Wait(&start), 0);
  CQVGPMLock lock;
  ASSERT_TRUE(lock.LockFile(Wide(entry), 0));
  ChildProcess waiter({"wait", entry});
  ASSERT_TRUE(waiter.Started());
  // Keeps the waiter, which has no time limit, waiting about one second before releasing.
  Sleep(1000);
  lock.Unlock();
  struct rusage usage {};
  EXPECT_EQ(waiter.Wait(&usage), 0) << "the waiter gets the lock once it is free";
  // A waiter that polled in a busy loop through that second would use far more than the 500 ms
  // allowed above the baseline.
  EXPECT_LT(CpuMilliseconds(usage) - CpuMilliseconds(start), 500) << "a second of waiting must not keep a processor busy";
}

// The lock file used to be opened with create and truncate, following links: a link planted in a
// shared folder under the lock file's name emptied the file it led to.
TEST(LockFile, APlantedLockPathIsRefusedAndWhatItLeadsToStaysAsItWas) {
  // Each case puts something other than a plain file at the lock file's name before LockFile is
  // called.
  struct Case {
    const char* what;
    void (*plant)(const TestFolder& folder, const std::string& lockFile);
  } cases[] = {
    { "a link to another file", [](const TestFolder& f, const std::string& l) { std::filesystem::create_symlink(f.Native("victim"), l); } },
    { "a link to a file not yet there",
      [](const TestFolder& f, const std::string& l) { std::filesystem::create_symlink(f.Native("made-through-link"), l); } },
    { "a link to a folder", [](const TestFolder& f, const std::string& l) { std::filesystem::create_directory_symlink(f.Native("room"), l); } },
    { "a second name of another file", [](const TestFolder& f, const std::string& l) { std::filesystem::create_hard_link(f.Native("victim"), l); } },
    { "a folder", [](const TestFolder&, const std::string& l) { std::filesystem::create_directory(l); } },
    { "a pipe", [](const TestFolder&, const std::string& l) { ASSERT_EQ(::mkfifo(l.c_str(), 0666), 0); } },
  };
  for (const Case& c : cases) {
    // A fresh folder for each case, so no plant is left over for the next one.
    SCOPED_TRACE(c.what);
    TestFolder folder;
    folder.Write("victim", "another user's data");
    folder.MakeFolder("room");
    const std::string entry = folder.Native("layout01");
    c.plant(folder, entry + ".lck");
    CQVGPMLock lock;
    // Clears the error first, so the check below sees what LockFile set and not a leftover value.
    SetLastError(ERROR_SUCCESS);
    const auto start = Clock::now();
    // Although up to 5000 ms are allowed, the refusal must come within 1000 ms, with
    // ERROR_INVALID_NAME rather than the ERROR_SHARING_VIOLATION of a held lock.
    EXPECT_FALSE(lock.LockFile(Wide(entry), 5000));
    EXPECT_LT(MillisecondsSince(start), 1000) << "a refused path is not waited for";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_FALSE(lock.Unlock());
    // An entry whose lock path is refused reads as locked, so other callers keep out too.
    EXPECT_TRUE(CQVGPMLock::IsFileLocked(Wide(entry)));
    // Whatever the plant leads to is neither emptied, created nor filled.
    EXPECT_EQ(folder.Read("victim"), "another user's data");
    EXPECT_FALSE(folder.Exists("made-through-link"));
    EXPECT_EQ(folder.Names("room"), std::set<std::string> {});
    EXPECT_TRUE(folder.Exists("layout01.lck")) << "what was planted is left to its owner";
  }
}

TEST(LockFile, AStaleLockFileIsTakenWithoutEmptyingIt) {
  TestFolder folder;
  folder.Write("abc.lck", "left behind");
  CQVGPMLock lock;
  ASSERT_TRUE(lock.LockFile(folder.Wide("abc"), 0));
  // The content stays, which shows the stale file is opened without truncation.
  EXPECT_EQ(folder.Read("abc.lck"), "left behind");
  CQVGPMLock other;
  EXPECT_FALSE(other.LockFile(folder.Wide("abc"), 0));
  // The other object is expected to see the lock as held, which LockFile reports with
  // ERROR_SHARING_VIOLATION, unlike the refused paths above.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << "held, not refused";
}

namespace {

// Runs `work` in a child process acting as the user `uid` (its own group, umask 022, as a desktop
// session has it); what the work answered.
bool AsUser(uid_t uid, const std::function<bool()>& work) {
  return RunInChild(
           [&] {
             ::umask(022);
             // setgroups clears supplementary groups, and the gid is set before the uid, because
             // after dropping the uid the child could no longer change its gid. The && chain runs
             // work only if every step succeeded.
             return ::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0 && work();
           },
           std::chrono::seconds(20))
    .result;
}

// lstat reports a link's own mode; the mask keeps permissions plus the set-id and sticky bits, and
// 0 means lstat failed.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

// A station of another user whose umask is 022, ended while it held a store's lock, used to leave a
// lock file of mode 0644 that nobody else could open for writing: every other user's lock then
// waited its whole time and failed, until somebody removed the file by hand.
TEST(LockFile, ALockFileAnotherUserLeftBlocksNobody) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as two other users takes root";
  // Two distinct uids with no accounts behind them, so neither matches root or the other.
  constexpr uid_t kFirst = 4101, kSecond = 4102;
  struct Case {
    const char* what;
    bool (*leave)(const std::string& entry);
  } cases[] = {
    { "a station that ended while holding it",
      [](const std::string& entry) {
        return AsUser(kFirst, [&] {
          CQVGPMLock lock;
          // _exit skips the destructor and Unlock, so the lock file stays behind as after a killed
          // process.
          if (!lock.LockFile(Wide(entry), 0)) return false;
          ::_exit(0);  // ends without releasing, as a station killed while saving
        });
      } },
    { "a file of mode 0644 as older versions made it",
      [](const std::string& entry) {
        return AsUser(kFirst, [&] {
          // O_EXCL makes creation fail if the name is already taken; 0644 lets only kFirst write
          // the file.
          const int fd = ::open((entry + ".lck").c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
          return fd >= 0 && ::close(fd) == 0;
        });
      } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    // The folder is opened to every user so that kSecond can create and remove lock files in it.
    ASSERT_EQ(::chmod(folder.Native().c_str(), 0777), 0);
    const std::string entry = folder.Native("Jobs");
    ASSERT_TRUE(c.leave(entry));
    ASSERT_TRUE(Exists(entry + ".lck"));
    EXPECT_TRUE(AsUser(kSecond, [&] {
      CQVGPMLock lock;
      const auto start = Clock::now();
      // The second user must take the lock within a second, though 5 s are allowed, and release
      // it; afterwards no lock file may remain.
      return lock.LockFile(Wide(entry), 5000) && MillisecondsSince(start) < 1000 && lock.Unlock();
    })) << "the other user's lock file stopped the lock";
    EXPECT_FALSE(Exists(entry + ".lck"));
  }

  // A lock made now is open to every user whatever the umask of its maker.
  TestFolder folder;
  ASSERT_EQ(::chmod(folder.Native().c_str(), 0777), 0);
  const std::string entry = folder.Native("Jobs");
  ASSERT_TRUE(AsUser(kFirst, [&] {
    CQVGPMLock lock;
    // 0666 shows that group and other write bits are kept although umask 022 would clear them.
    return lock.LockFile(Wide(entry), 0) && ModeOf(entry + ".lck") == 0666;
  }));
}

// Only an unheld lock file is removed: one that its owner holds stays and reads as held.
TEST(LockFile, AnotherUsersHeldLockFileStaysHeld) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user takes root";
  TestFolder folder;
  ASSERT_EQ(::chmod(folder.Native().c_str(), 0777), 0);
  const std::string entry = folder.Native("Jobs");
  // Held as older versions held it: a file of mode 0644 that only its owner may write.
  const int held = ::open((entry + ".lck").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  // fchmod sets 0644 exactly, whatever this process's umask is.
  ASSERT_EQ(::fchmod(held, 0644), 0);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  // Value-initialized l_start and l_len of 0 cover the whole file; an open file description lock
  // stays held as long as this descriptor is open.
  ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &whole), 0);
  EXPECT_TRUE(AsUser(4102, [&] {
    CQVGPMLock lock;
    // The other user must be refused because the lock is held, not because the file is unusable.
    return !lock.LockFile(Wide(entry), 0) && GetLastError() == static_cast<DWORD>(ERROR_SHARING_VIOLATION);
  })) << "a held lock was taken or refused for another reason";
  struct stat st {};
  // The held file was not removed as a stale one.
  EXPECT_EQ(::stat((entry + ".lck").c_str(), &st), 0);
  ::close(held);
  EXPECT_TRUE(AsUser(4102, [&] {
    CQVGPMLock lock;
    return lock.LockFile(Wide(entry), 0) == TRUE;
  })) << "free once its holder let go";
}
