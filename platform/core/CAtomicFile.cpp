#include "platform/core/CAtomicFile.h"

#include "platform/core/coreinternal.h"
#include "platform/core/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

IMPLEMENT_DYNAMIC(CAtomicFile, CFile)

namespace {

// Names longer than this are shortened in the temporary name, which must stay within NAME_MAX.
constexpr size_t kMaxNameInTemporary = 200;
// The disk is asked to start writing the file out after each this many bytes written.
constexpr unsigned long long kWriteOutStep = 2ull << 20;

// Whether `entry` is a temporary file of a replacement of the file whose name starts `prefix`:
// the prefix, eight hexadecimal digits, ".tmp". An empty prefix stands for any target's: a dot, a
// name, a dot.
bool IsTemporaryOf(std::string_view entry, std::string_view prefix) {
  if (entry.size() < 12 || entry.substr(entry.size() - 4) != ".tmp") return false;
  if (prefix.empty()) {
    if (entry.size() < 15 || entry.front() != '.' || entry[entry.size() - 13] != '.') return false;
  } else if (entry.size() != prefix.size() + 12 || entry.substr(0, prefix.size()) != prefix) {
    return false;
  }
  for (char c : entry.substr(entry.size() - 12, 8)) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Deletes `name` in the open folder when it is a plain file whose writer is gone: a live writer
// holds a lock on its file, and the lock of a dead one went with its process. Only a plain file is
// opened, and without waiting (a pipe swapped in meanwhile, or a lease its owner holds, never
// stops the open) nor following a link; it is deleted only while the name still is the file whose
// lock was taken. A pipe, a link, a folder or a device at the name is left as it is.
void RemoveIfDead(int folder, const char* name) {
  struct stat seen;
  if (::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode)) return;
  const int fd = ::openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held;
  if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && SameFile(held, seen) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, seen))
    ::unlinkat(folder, name, 0);
  ::close(fd);
}

// Deletes the temporary files in the open folder that writers of the same target (of any, for an
// empty prefix) left behind when they were killed.
void RemoveDeadTemporaries(int folder, const std::string& prefix) {
  // The listing takes a descriptor of its own, which closedir closes.
  const int own = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = own < 0 ? nullptr : ::fdopendir(own);
  if (!dir) {
    if (own >= 0) ::close(own);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (IsTemporaryOf(entry->d_name, prefix)) RemoveIfDead(folder, entry->d_name);
  }
  ::closedir(dir);
}

// Creates the temporary file in the open folder and locks it for as long as it is open. Another
// writer may have taken the new file for a leftover between its creation and the lock; it is made
// again then.
int CreateLockedTemporary(int folder, const std::string& prefix, mode_t mode, std::string& name) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int fd = qvcore::CreateUniqueFileAt(folder, prefix, ".tmp", mode, name, nullptr);
    if (fd < 0) return -1;
    struct stat held, named;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
        ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named)) {
      return fd;
    }
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

}  // namespace

CAtomicFile::~CAtomicFile() { CAtomicFile::Abort(); }

void CAtomicFile::RemoveLeftovers(LPCWSTR folder) {
  const beneath::Descriptor open(beneath::OpenFolder(folder && *folder ? ResolvePath(folder) : std::string(".")));
  if (open) RemoveDeadTemporaries(open.Get(), std::string());
}

void CAtomicFile::RemoveLeftoversAt(int folder) {
  if (folder >= 0) RemoveDeadTemporaries(folder, std::string());
}

BOOL CAtomicFile::Open(LPCWSTR target, UINT, CFileException* error) {
  Abort();
  m_targetPath = ResolvePath(target);
  m_strFileName = target;
  if (m_targetPath.empty() || m_targetPath.back() == '/') return Fail(ENOENT, error);
  const size_t slash = m_targetPath.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : m_targetPath.substr(0, slash + 1);
  m_name = m_targetPath.substr(slash == std::string::npos ? 0 : slash + 1);
  // The caller's own path leads to the folder (a link on the way is followed); what follows acts
  // in the folder it opened.
  m_folder.Reset(beneath::OpenFolder(folder.empty() ? std::string(".") : folder));
  if (!m_folder) return Fail(errno, error);
  if (!Start(error)) return FALSE;
  m_tempPath = folder + m_tempName;
  m_strFileName = CString(qvcore::FullPath(PathFromNative(m_targetPath).View()));
  return TRUE;
}

BOOL CAtomicFile::OpenAt(int folder, const std::string& name, CFileException* error) {
  Abort();
  m_targetPath = name;
  m_strFileName = CString::FromUtf8(name);
  if (folder < 0) return Fail(EBADF, error);
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return Fail(EINVAL, error);
  m_name = name;
  m_folder.Reset(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (!m_folder) return Fail(errno, error);
  return Start(error);
}

BOOL CAtomicFile::Start(CFileException* error) {
  const std::string prefix = "." + m_name.substr(0, kMaxNameInTemporary) + ".";
  // A read-only file is not replaced, as it would not be written over. What stands at the target is
  // looked at as itself: a link is replaced, and neither its target's mode nor its refusal counts.
  struct stat st;
  const int folder = m_folder.Get();
  const bool exists = ::fstatat(folder, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
  if (exists && ((st.st_mode & 0222) == 0 || ::faccessat(folder, m_name.c_str(), W_OK, 0) != 0)) return Fail(EACCES, error);
  RemoveDeadTemporaries(folder, prefix);
  const int fd = CreateLockedTemporary(folder, prefix, static_cast<mode_t>(m_newFileMode), m_tempName);
  if (fd < 0) return Fail(errno, error);
  m_hFile = fd;
  // The lock goes with the last descriptor of the file: a second one keeps it until the rename.
  m_lockFile = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (m_lockFile < 0) return Fail(errno, error);
  // Only the caller's own file passes on its permissions, and never a set-uid, set-gid or sticky
  // bit: a file that somebody else planted in a shared folder would otherwise choose the mode of
  // what the caller writes.
  if (exists && st.st_uid == ::geteuid()) ::fchmod(fd, st.st_mode & 0777);
  m_writeFailure = 0;
  m_unstarted = 0;
  return TRUE;
}

BOOL CAtomicFile::Commit(CFileException* error) {
  if (m_hFile == hFileNull) return Fail(EBADF, error);
  if (m_writeFailure) return Fail(m_writeFailure, error);
  if (::fsync(m_hFile) != 0) return Fail(errno, error);
  const int closed = ::close(m_hFile);
  m_hFile = hFileNull;
  if (closed != 0 && errno != EINTR) return Fail(errno, error);
  if (::renameat(m_folder.Get(), m_tempName.c_str(), m_folder.Get(), m_name.c_str()) != 0) return Fail(errno, error);
  m_tempName.clear();
  m_tempPath.clear();
  ::close(m_lockFile);
  m_lockFile = -1;
  // The rename has happened; a folder that cannot be synchronised changes nothing about that.
  ::fsync(m_folder.Get());
  m_folder.Reset();
  m_strFileName.Empty();
  return TRUE;
}

void CAtomicFile::Close() {
  if (m_hFile == hFileNull) return;
  CFileException error;
  if (!Commit(&error)) AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

void CAtomicFile::Abort() {
  CFile::Abort();
  if (!m_tempName.empty() && m_folder) ::unlinkat(m_folder.Get(), m_tempName.c_str(), 0);
  m_tempName.clear();
  m_tempPath.clear();
  if (m_lockFile >= 0) ::close(m_lockFile);
  m_lockFile = -1;
  m_folder.Reset();
}

void CAtomicFile::Write(const void* buffer, UINT count) {
  try {
    CFile::Write(buffer, count);
  } catch (CFileException* e) {
    m_writeFailure = e->m_lOsError > 0 ? static_cast<int>(e->m_lOsError) : EIO;
    throw;
  }
  m_unstarted += count;
  if (m_unstarted >= kWriteOutStep) {
    m_unstarted = 0;
    // Only a start: the data is durable after Commit's sync, whatever this does.
    ::sync_file_range(m_hFile, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
}

BOOL CAtomicFile::Fail(int failure, CFileException* error) {
  const CString name = m_strFileName.IsEmpty() ? PathFromNative(m_targetPath) : m_strFileName;
  Abort();
  return qvcore::FailToOpen(failure, m_targetPath, name, error);
}
