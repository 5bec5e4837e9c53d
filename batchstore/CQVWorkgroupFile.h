#pragma once
#pragma GCC visibility push(default)
// The workgroup's definition files (jobs and their index fields, users' profiles, groups, feature
// rights, page setups) and the folders that hold them, reached the way the batch store reaches its
// files: everyone of the workgroup may write those folders, so a name in them may be a link to
// another user's file, a pipe or a huge sparse file at any moment.
//
// A caller names a root (a job's folder, the users folder, a group or feature file's folder, a
// page-setup folder): that path is the caller's own, opened once by path with links on the way
// followed, and held for the call. Everything below it is opened beneath that descriptor, one name
// at a time and never through a link (beneath.h), read only when it is a plain file within its
// bound, and written as a new file of the store's own mode (0666, folders 0777, less the umask)
// renamed over the name, so that what stood there (a link among them) is replaced, never written
// through, and no set-uid or set-gid bit ever comes along.

#include "foundation/util/CDPXScriptFile.h"
#include "foundation/util/CQVGPMLock.h"

#include <cerrno>
#include <string>

// A definition file read from and written to a name in a folder the caller holds open. Edits are
// not saved by themselves (auto-save is off): SaveAt writes them.
class CQVWorkgroupFile : public CDPXScriptFile {
  DECLARE_DYNAMIC(CQVWorkgroupFile)
public:
  // Definition files hold a few hundred lines, a job's pick lists some thousands: a megabyte is
  // far beyond any of them.
  static constexpr ULONGLONG kMostBytes = 1u << 20;

  CQVWorkgroupFile();

  // Reads `name` in the open folder `folder` (which stays the caller's and open while the file is
  // used). FALSE, with no lines, when it cannot be read; GetReadError tells why.
  BOOL LoadAt(int folder, const std::string& name);
  // errno of the last LoadAt: ENOENT for a missing file, ELOOP for a link, EINVAL for a pipe or
  // device, EISDIR for a folder, EFBIG for a file beyond kMostBytes (a sparse one too); 0 after a
  // read that succeeded.
  int GetReadError() const { return m_nReadError; }
  // Whether saving may replace the file: after a load that read it or found none. A file that is
  // there but was refused is never replaced by the few lines an edit leaves in memory.
  BOOL IsWritable() const { return m_nReadError == 0 || m_nReadError == ENOENT; }
  // Replaces `name` in the open folder with the lines (UTF-8 with byte-order mark). FALSE, leaving
  // what was there, when the write fails or the last load was refused.
  BOOL SaveAt(int folder, const std::string& name);

protected:
  BOOL OpenSource(CDPXStdioFile& file, const CString& path) override;
  BOOL WriteTarget(const CString& path, const std::string& bytes) override;

private:
  int m_folder { -1 };
  std::string m_name;
  int m_nReadError { 0 };
};

// The lock of one store of the workgroup (the Jobs folder, the Users folder, a page-setup folder),
// its lock file ".store.lck" in the store's folder: every change of what the store holds is made
// under it, so that two stations saving at once follow each other instead of each building its own
// copy. Taken when made, waiting up to kWaitMilliseconds for another holder; released when it goes.
// Taken again on a thread that holds the same store's lock already, it is had at once and the
// outer one keeps it: a change that calls into another of the same store (deleting a user with the
// user's group memberships) holds the store once for both, and either both are made or neither.
class CQVWorkgroupLock {
public:
  static constexpr DWORD kWaitMilliseconds = 60000;

  // `folder` is the store's folder, held open by the caller.
  explicit CQVWorkgroupLock(int folder);
  ~CQVWorkgroupLock();
  CQVWorkgroupLock(const CQVWorkgroupLock&) = delete;
  CQVWorkgroupLock& operator=(const CQVWorkgroupLock&) = delete;
  // Whether the lock is held: FALSE when the store's folder is not open, its lock file is refused
  // (a link, a pipe) or cannot be made, or another holder kept it for the whole wait.
  explicit operator bool() const { return m_bHeld; }
  // Why it is not held, as the last error of a kernel call tells it: ERROR_SHARING_VIOLATION
  // while another station holds it, ERROR_INVALID_NAME for a refused lock file, ERROR_PATH_NOT_FOUND
  // without the store's folder, otherwise the file system's reason; ERROR_SUCCESS when it is held.
  DWORD GetError() const { return m_nError; }
  // Sets the last error to GetError() and answers FALSE, for a call that gives up for the lock.
  BOOL Refuse() const;

private:
  CQVGPMLock m_lock;
  BOOL m_bHeld { FALSE };
  BOOL m_bOwn { FALSE };  // whether this one took the lock file (not nested in another)
  unsigned long long m_nDevice { 0 }, m_nInode { 0 };
  DWORD m_nError { ERROR_SUCCESS };
};

// Opens the caller's folder `path` (links on the way followed); -1 for an empty path or one that
// is no folder.
int QVOpenWorkgroupFolder(LPCWSTR path);
// Opens the folder that holds the last name of the caller's `path` (a trailing separator ignored)
// and gives that name; -1 when the folder cannot be opened or the name is empty, "." or "..".
int QVOpenWorkgroupParent(LPCWSTR path, std::string& name);
// The name in the open folder: `name` itself when anything stands there, otherwise the first entry
// (in byte order, links left out) whose name equals it without regard to case, as files written on
// other systems are found; `name` when there is none, or when the folder holds more names than a
// workgroup's folder does.
std::string QVWorkgroupNameIn(int folder, const std::string& name);
// Writes `text` as a definition file (UTF-8 with byte-order mark) at `name` in the open folder,
// replacing what stood there.
BOOL QVWriteWorkgroupText(int folder, const std::string& name, const CString& text);
#pragma GCC visibility pop
