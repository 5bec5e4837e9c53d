#pragma once
#pragma GCC visibility push(default)
// The user accounts of the capture suite: one folder per user under the users folder, holding the
// profile "user.info" ([User] Password, Description, Language, Unit). The list is built from the
// folders and kept sorted by name without regard to case; the profiles are read and written on
// every call, each save replacing the file as a whole.
//
// User names follow the name rule of jobs and batches, and may hold neither "=" nor ";", which
// would not read back as a member line of a group file.
//
// The users folder is the caller's (opened by its path on every call, links on the way to it
// followed); below it nothing is reached through a link: a user's folder that is a link is
// neither listed, read, written nor deleted through, a profile that is a link is never read,
// written or deleted through, and a profile is read only when it is a plain file of at most
// CQVWorkgroupFile::kMostBytes. A user whose profile is there but cannot be read (a link, a pipe, a
// folder, one too large) is listed all the same, so that the refusal is told (GetReadError) rather
// than the user taken as gone. Profiles and folders are made with the store's own modes (0666 and
// 0777 less the umask); a profile is written back with its [User] section only. Changes are made under the users folder's lock (CQVWorkgroupLock).

#include "platform/core/CObject.h"
#include "platform/core/CString.h"

#include <string>
#include <vector>

class CQVGroupManager;

class CQVUserManager : public CObject {
  DECLARE_DYNCREATE(CQVUserManager)
public:
  // The users path with a separator, the name and a separator; FALSE for a bad index or name or
  // an empty users path.
  virtual BOOL GetUserWorkingPath(int index, CString& path);
  // The working path and "user.info".
  virtual BOOL GetUserProfilename(int index, CString& path);

  static BOOL CheckName(LPCWSTR name);
  static BOOL NormalizeName(CString& name);

  // Stores the trimmed path and builds the list from its folders.
  void SetUsersPath(LPCWSTR path);
  void GetUsersPath(CString& path) const { path = m_strUsersPath; }
  // The group manager that deleted users leave; the manager does not own it.
  void SetGroupManager(CQVGroupManager* manager) { m_pGroupManager = manager; }

  int GetUserCount() const { return static_cast<int>(m_users.size()); }
  BOOL GetUserName(int index, CString& name) const;
  BOOL GetUserNameW(int index, CString& name) const { return GetUserName(index, name); }
  int FindUser(LPCWSTR name) const;
  // The user's index. A user of that name already there keeps its folder, profile and groups: its
  // index is answered. -1 for an invalid name. The folder is made by the first profile write.
  int AddUser(LPCWSTR name, BOOL sort);
  // Deletes the user's group memberships, then the user's folder with everything in it, under one
  // hold of the users folder's lock. FALSE, with the last error set, when the lock, the groups'
  // change or the deletion fails: without the lock or the groups' change nothing is changed, the
  // list included.
  BOOL DeleteUser(int index);
  // Empties every group, then drops the list, removing only the users' folders that are empty;
  // under one hold of the lock, and nothing changed when it or the groups' change fails.
  BOOL DeleteAllUser();

  BOOL GetPassword(int index, CString& stored) { return GetUserInfo(index, u"Password", stored); }
  BOOL GetDescription(int index, CString& text) { return GetUserInfo(index, u"Description", text); }
  BOOL SetDescription(int index, LPCWSTR text) { return SetUserInfo(index, u"Description", text); }
  BOOL GetLanguage(int index, CString& text) { return GetUserInfo(index, u"Language", text); }
  BOOL SetLanguage(int index, LPCWSTR text) { return SetUserInfo(index, u"Language", text); }
  BOOL GetUnit(int index, CString& text) { return GetUserInfo(index, u"Unit", text); }
  BOOL SetUnit(int index, LPCWSTR text) { return SetUserInfo(index, u"Unit", text); }

  // Stores the empty password.
  BOOL ResetPassword(int index) { return ChangePassword(index, u""); }
  BOOL ChangePassword(int index, LPCWSTR password);
  // FALSE for an unknown user or a profile without a password.
  BOOL CheckUserPassword(int index, LPCWSTR password);
  // Why the last read of a user's profile failed, as CQVWorkgroupFile::GetReadError tells (ENOENT:
  // none, ELOOP: a link, EINVAL or EISDIR: no plain file, EFBIG: too large); 0 after a read that
  // succeeded or a failure that was no read (a bad index, a missing key). GetUserProfilename names
  // the file.
  int GetReadError() const { return m_nReadError; }

protected:
  // Every folder of the users path with a valid name and a "user.info" of any kind in it or below
  // it (at most kMostProfileDepth folders down) is a user; folders without one are left out. A
  // users folder, or a user's, of more names than such a store holds refuses the list
  // (DPXStoreListing.h).
  BOOL BuildUsersList();
  void ResetUsersList();
  BOOL GetUserInfo(int index, LPCWSTR key, CString& value);
  // Makes the user's folder when it is missing. FALSE for a value with a line break.
  BOOL SetUserInfo(int index, LPCWSTR key, LPCWSTR value);
  // TRUE without a group manager.
  BOOL RemoveUserFromGroups(LPCWSTR name);
  BOOL RemoveAllUserFromGroups();

private:
  // How deep below a user's folder its profile is looked for.
  static constexpr int kMostProfileDepth = 8;
  // The longest pause (milliseconds) between the looks for a profile found missing; they double from 1.
  static constexpr unsigned long kMissingProfilePause = 32;

  void Sort();
  // Whether the open folder, or a folder below it, holds a profile.
  static BOOL HoldsProfile(int folder, int depth);
  // The user's folder, opened beneath the folder that holds it, never through a link (made first
  // with `make` when missing); -1 otherwise. `name` is its name there.
  int OpenUserFolder(int index, std::string& name, BOOL make);
  // The name of the user's profile in the user's folder.
  BOOL ProfileName(int index, std::string& name);

  CString m_strUsersPath;
  std::vector<CString> m_users;
  CQVGroupManager* m_pGroupManager { nullptr };
  int m_nReadError { 0 };
};
#pragma GCC visibility pop
