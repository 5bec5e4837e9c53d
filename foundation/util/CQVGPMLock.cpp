#include "foundation/util/CQVGPMLock.h"

#include "platform/core/fileapi.h"
#include "platform/core/paths.h"
#include "platform/core/sysinfo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CQVGPMLock, CObject)

namespace {
// How often one attempt reopens a lock file that was replaced while it was being locked.
constexpr int kReopenLimit = 16;

// Whether somebody holds the lock file `name` in the open folder that this user may not open for
// writing (another user's), so that such a lock reads as held rather than as out of reach.
bool IsHeldByOther(int folder, const std::string& name) {
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  const bool held = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fcntl(fd, F_OFD_GETLK, &whole) == 0 && whole.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

// Removes the lock file `name` in the open folder when this user may not open it for writing and
// nobody holds it: one left by another user's station that ended while holding it, made before
// lock files were opened to everybody (or by a system that ignores modes). A read lock guards the
// removal, so that no holder can take the file between the look and the unlink; the file must be
// the one at the name still. TRUE when it was removed.
bool RemoveForeignStale(int folder, const std::string& name) {
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat held {}, named {};
  struct flock whole {};
  whole.l_type = F_RDLCK;
  whole.l_whence = SEEK_SET;
  const bool removed = fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_nlink == 1 &&
                       fcntl(fd, F_OFD_SETLK, &whole) == 0 &&
                       fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
                       named.st_ino == held.st_ino && ::unlinkat(folder, name.c_str(), 0) == 0;
  ::close(fd);
  return removed;
}
}  // namespace

CQVGPMLock::CQVGPMLock(LPCWSTR lockFile, BOOL lockNow) : m_strLockFile(lockFile) {
  if (lockNow) Lock(0);
}

CQVGPMLock::~CQVGPMLock() { Unlock(); }

BOOL CQVGPMLock::SetLockFile(LPCWSTR lockFile) {
  if (m_bLocked) return FALSE;
  m_folder.Reset();
  m_strLockFile = lockFile;
  return TRUE;
}

BOOL CQVGPMLock::SetProtectedFile(LPCWSTR protectedPath) {
  if (m_bLocked) return FALSE;
  m_folder.Reset();
  m_strLockFile = protectedPath;
  m_strLockFile.Trim();
  m_strLockFile += u".lck";
  return TRUE;
}

BOOL CQVGPMLock::SetLockFileAt(int folder, LPCWSTR lockName) {
  if (m_bLocked) return FALSE;
  const CString name(lockName ? lockName : u"");
  const int own = folder < 0 ? -1 : ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (name.IsEmpty() || name.Find(u'/') >= 0 || name == u"." || name == u".." || own < 0) {
    if (own >= 0) ::close(own);
    return FALSE;
  }
  m_folder.Reset(own);
  m_strLockFile = name;
  return TRUE;
}

BOOL CQVGPMLock::SetProtectedFileAt(int folder, LPCWSTR name) {
  CString lockName(name);
  lockName.Trim();
  return !lockName.IsEmpty() && SetLockFileAt(folder, lockName + u".lck");
}

BOOL CQVGPMLock::LockFileAt(int folder, LPCWSTR name, DWORD timeout) {
  if (!SetProtectedFileAt(folder, name)) return FALSE;
  return Lock(timeout);
}

BOOL CQVGPMLock::Lock(DWORD timeout) {
  if (m_bLocked) return TRUE;
  if (m_strLockFile.IsEmpty()) return FALSE;
  const DWORD start = GetTickCount();
  for (;;) {
    if (TryLock()) {
      m_bLocked = TRUE;
      return TRUE;
    }
    // A refused lock path stays refused: there is nothing to wait for.
    if (timeout == 0 || GetLastError() == ERROR_INVALID_NAME) return FALSE;
    if (timeout != INFINITE && GetTickCount() - start >= timeout) return FALSE;
    Sleep(1);
  }
}

BOOL CQVGPMLock::LockFile(LPCWSTR protectedPath, DWORD timeout) {
  if (!SetProtectedFile(protectedPath)) return FALSE;
  return Lock(timeout);
}

BOOL CQVGPMLock::Unlock() {
  if (!m_bLocked) return FALSE;
  // Deleted before it is closed, so that nobody can lock this file once it is free: a locker that
  // opened it meanwhile finds it gone from its name and takes a new one.
  if (IsFileAtName()) ::unlinkat(m_lockFolder.Get(), m_lockName.c_str(), 0);
  try {
    m_file.Close();
  } catch (CException* e) {
    e->Delete();
    m_file.Abort();
  }
  m_lockFolder.Reset();
  m_bLocked = FALSE;
  return TRUE;
}

BOOL CQVGPMLock::IsLocked(LPCWSTR lockFile) {
  CQVGPMLock probe(lockFile);
  return probe.Lock(0) ? FALSE : TRUE;
}

BOOL CQVGPMLock::IsFileLocked(LPCWSTR protectedPath) {
  CQVGPMLock probe;
  return probe.LockFile(protectedPath, 0) ? FALSE : TRUE;
}

BOOL CQVGPMLock::IsLockedByOther() const {
  if (m_bLocked) return FALSE;
  if (!m_folder) return IsLocked(m_strLockFile);
  CQVGPMLock probe;
  return probe.SetLockFileAt(m_folder.Get(), m_strLockFile) && probe.Lock(0) ? FALSE : TRUE;
}

BOOL CQVGPMLock::OpenLockFolder() {
  if (m_folder) {
    m_lockFolder.Reset(::fcntl(m_folder.Get(), F_DUPFD_CLOEXEC, 0));
    m_lockName = m_strLockFile.ToUtf8();
    return static_cast<bool>(m_lockFolder);
  }
  // A lock file named by a path: the caller's own path leads to its folder (a link on the way is
  // followed), and the lock file is its last name there.
  const std::string native = ResolvePath(m_strLockFile);
  const size_t slash = native.rfind('/');
  m_lockName = native.substr(slash == std::string::npos ? 0 : slash + 1);
  if (m_lockName.empty()) {
    errno = ENOENT;
    return FALSE;
  }
  m_lockFolder.Reset(beneath::OpenFolder(slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : native.substr(0, slash)));
  return static_cast<bool>(m_lockFolder);
}

BOOL CQVGPMLock::TryLock() {
  for (int attempt = 0; attempt < kReopenLimit; ++attempt) {
    m_file.Abort();
    // Opened beneath its folder, never through a link and never truncating: whoever may write the
    // shared folder could plant a link to another user's file under the lock file's name.
    // Non-blocking, so that a pipe planted there cannot stop the open.
    const int fd = OpenLockFolder() ? ::openat(m_lockFolder.Get(), m_lockName.c_str(),
                                               O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666)
                                    : -1;
    if (fd < 0) {
      const int failure = errno;
      if (failure == EACCES && RemoveForeignStale(m_lockFolder.Get(), m_lockName)) continue;
      // What stands at the name is no plain file: a link, a folder, a socket.
      const bool refused = failure == ELOOP || failure == EISDIR || failure == ENXIO;
      SetLastError(refused                                                                   ? ERROR_INVALID_NAME
                   : failure == EACCES && IsHeldByOther(m_lockFolder.Get(), m_lockName)       ? ERROR_SHARING_VIOLATION
                                                                                             : ErrorFromErrno(failure));
      m_lockFolder.Reset();
      return FALSE;
    }
    m_file.m_hFile = fd;
    // Only a plain file of its own is a lock file: a folder, a pipe or a second name of another
    // file (a hard link) is refused without touching it.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) {
      m_file.Abort();
      m_lockFolder.Reset();
      SetLastError(ERROR_INVALID_NAME);
      return FALSE;
    }
    // Every member of the store must be able to open the lock file for writing, whatever the umask
    // of the station that made it: a lock file left behind would otherwise stop all others.
    if ((st.st_mode & 0666) != 0666 && st.st_uid == ::geteuid()) ::fchmod(fd, 0666);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &whole) != 0) break;
    if (IsFileAtName()) return TRUE;
  }
  m_file.Abort();
  m_lockFolder.Reset();
  SetLastError(ERROR_SHARING_VIOLATION);
  return FALSE;
}

BOOL CQVGPMLock::IsFileAtName() const {
  struct stat held {}, named {};
  if (!m_lockFolder || fstat(m_file.m_hFile, &held) != 0) return FALSE;
  if (fstatat(m_lockFolder.Get(), m_lockName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return FALSE;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}
