#pragma once
#pragma GCC visibility push(default)
// A lock file: mutual exclusion between processes and threads over one protected file or folder.
// The lock file ("<protected path>.lck", empty) exists and is held open with an exclusive lock
// while the lock is held, and is deleted on release. A lock file that nobody holds, for example
// one left behind by a process that ended, blocks nobody: lock files are made readable and
// writable by everybody (0666, whatever the umask), and one that this user may not open for
// writing (another user's, left by an older version) is removed while nobody holds it and made
// anew.
//
// The lock belongs to the open file (not to the process), so two objects exclude each other in
// one process as in two. After locking, the file is checked to be still the one at its name: a
// releaser deletes the file before closing it, and a locker that opened the file just before it
// was deleted would otherwise hold a lock on a file that no longer exists. The lock file is
// opened beneath its folder once that is open, without following a link, without waiting and
// without truncating it, and only a plain file with no other name is taken, so that a link or a
// pipe planted in a shared folder never reaches another file nor stops the lock. Network
// folders need a file system with working byte-range locks; and anybody who deletes a held lock
// file defeats the lock.

#include "platform/core/CFile.h"
#include "platform/core/CObject.h"
#include "platform/core/CString.h"
#include "platform/core/beneath.h"

class CQVGPMLock : public CObject {
  DECLARE_DYNAMIC(CQVGPMLock)
public:
  // The path is the lock file's own (no ".lck" is added); with lockNow one attempt is made.
  explicit CQVGPMLock(LPCWSTR lockFile = nullptr, BOOL lockNow = FALSE);
  ~CQVGPMLock() override;

  // Both refuse (FALSE) while the lock is held.
  BOOL SetLockFile(LPCWSTR lockFile);
  // The lock file of a protected path: the trimmed path + ".lck".
  BOOL SetProtectedFile(LPCWSTR protectedPath);
  // The lock file `lockName` (a name, no path) in the open folder `folder`, opened beneath that
  // folder whatever its path leads to meanwhile: the lock keeps a descriptor of its own of the
  // folder until the lock file is set again or the object goes. GetLockFile then tells the name.
  BOOL SetLockFileAt(int folder, LPCWSTR lockName);
  // The lock file of the entry `name` (trimmed) + ".lck" in the open folder `folder`, as above.
  BOOL SetProtectedFileAt(int folder, LPCWSTR name);
  void GetLockFile(CString& lockFile) const { lockFile = m_strLockFile; }

  // Milliseconds to keep trying: 0 one attempt, INFINITE without limit; tries are 1 ms apart.
  // TRUE at once when this object holds the lock already. A failure sets the last error:
  // ERROR_SHARING_VIOLATION while another holder has the lock; ERROR_INVALID_NAME, at once and
  // without waiting, when the lock path is a link, a folder, a pipe or a second name of another
  // file; otherwise the file system's reason (ERROR_ACCESS_DENIED in a folder this user may only
  // read).
  BOOL Lock(DWORD timeout);
  BOOL LockFile(LPCWSTR protectedPath, DWORD timeout);
  BOOL LockFileAt(int folder, LPCWSTR name, DWORD timeout);
  // Deletes the lock file and closes it; FALSE when the lock was not held.
  BOOL Unlock();

  // Whether this object holds its lock.
  BOOL IsLocked() const { return m_bLocked; }
  // Whether the lock file is held by somebody (or cannot be made at all): one attempt to take it,
  // which is released again at once.
  static BOOL IsLocked(LPCWSTR lockFile);
  // The same for the lock file of a protected path.
  static BOOL IsFileLocked(LPCWSTR protectedPath);
  // FALSE when this object holds the lock; otherwise whether another holder has it.
  BOOL IsLockedByOther() const;

private:
  BOOL TryLock();
  // Opens the folder the lock file is in (m_lockFolder) and takes its name in it (m_lockName).
  BOOL OpenLockFolder();
  // Whether the open file is still the one that the lock file's name in its folder names.
  BOOL IsFileAtName() const;

  CString m_strLockFile;
  beneath::Descriptor m_folder;      // the folder of a lock file set by SetLockFileAt
  beneath::Descriptor m_lockFolder;  // the folder the lock file was opened in, while it is held
  std::string m_lockName;            // the lock file's name in it
  BOOL m_bLocked { FALSE };
  CFile m_file;
};
#pragma GCC visibility pop
