#include "batchstore/users/CQVUserManager.h"

#include "batchstore/CQVWorkgroupFile.h"
#include "batchstore/QVNameRule.h"
#include "batchstore/users/CQVGroupManager.h"
#include "batchstore/users/QVPassword.h"
#include "foundation/util/DPXFolderTree.h"
#include "foundation/util/DPXPath.h"
#include "foundation/util/DPXStoreListing.h"
#include "platform/core/beneath.h"
#include "platform/core/paths.h"
#include "platform/core/sysinfo.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNCREATE(CQVUserManager, CObject)

BOOL CQVUserManager::CheckName(LPCWSTR name) {
  return QVCheckName(name) && CString(name).FindOneOf(u"=;") < 0;
}

BOOL CQVUserManager::NormalizeName(CString& name) {
  name.Trim();
  return CheckName(name);
}

void CQVUserManager::SetUsersPath(LPCWSTR path) {
  m_strUsersPath = path ? path : u"";
  m_strUsersPath.Trim();
  BuildUsersList();
}

void CQVUserManager::Sort() {
  std::stable_sort(m_users.begin(), m_users.end(),
                   [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
}

void CQVUserManager::ResetUsersList() { m_users.clear(); }

BOOL CQVUserManager::BuildUsersList() {
  ResetUsersList();
  beneath::Descriptor root(QVOpenWorkgroupFolder(m_strUsersPath));
  std::vector<std::string> names;
  if (!root || !DPXListStoreFolder(root.Get(), DPXStoreFolder::users, names)) return FALSE;
  for (const std::string& entry : names) {
    CString name = PathFromNative(entry);
    if (!S_ISDIR(beneath::ModeAt(root.Get(), entry)) || !NormalizeName(name)) continue;
    beneath::Descriptor folder(beneath::OpenFolderAt(root.Get(), entry));
    // A folder without a profile is no user; it used to empty the whole list. One too full to be
    // searched refuses the list, as the users folder does.
    errno = 0;
    if (folder && HoldsProfile(folder.Get(), 0)) m_users.push_back(name);
    else if (errno == E2BIG) {
      ResetUsersList();
      return FALSE;
    }
  }
  Sort();
  return TRUE;
}

BOOL CQVUserManager::HoldsProfile(int folder, int depth) {
  std::vector<std::string> names;
  // A profile that cannot be read still makes a user: the read says why, the list keeps quiet.
  if (!DPXListStoreFolder(folder, DPXStoreFolder::userFolder, names, true)) return FALSE;
  const std::u16string profile = FoldedName("user.info");
  for (const std::string& name : names)
    if (FoldedName(name) == profile) return TRUE;
  if (depth >= kMostProfileDepth) return FALSE;
  for (const std::string& name : names) {
    if (!S_ISDIR(beneath::ModeAt(folder, name))) continue;
    beneath::Descriptor below(beneath::OpenFolderAt(folder, name));
    if (below && HoldsProfile(below.Get(), depth + 1)) return TRUE;
    // Only a refused listing leaves E2BIG: it ends the search, and the caller refuses the list.
    if (errno == E2BIG) return FALSE;
  }
  return FALSE;
}

int CQVUserManager::OpenUserFolder(int index, std::string& name, BOOL make) {
  CString path;
  if (!GetUserWorkingPath(index, path)) return -1;
  beneath::Descriptor root(QVOpenWorkgroupParent(path, name));
  if (!root) return -1;
  name = QVWorkgroupNameIn(root.Get(), name);
  if (make && ::mkdirat(root.Get(), name.c_str(), 0777) != 0 && errno != EEXIST) return -1;
  return beneath::OpenFolderAt(root.Get(), name);
}

BOOL CQVUserManager::ProfileName(int index, std::string& name) {
  CString path, profile;
  if (!GetUserProfilename(index, path)) return FALSE;
  DPXGetFileNameOfPath(path, profile);
  name = PathToNative(profile);
  return !name.empty();
}

BOOL CQVUserManager::GetUserName(int index, CString& name) const {
  if (index < 0 || index >= GetUserCount()) return FALSE;
  name = m_users[static_cast<size_t>(index)];
  name.Trim();
  return TRUE;
}

int CQVUserManager::FindUser(LPCWSTR name) const {
  CString wanted(name ? name : u"");
  if (!NormalizeName(wanted)) return -1;
  for (int i = 0; i < GetUserCount(); ++i) {
    CString listed;
    GetUserName(i, listed);
    if (CheckName(listed) && listed.CompareNoCase(wanted) == 0) return i;
  }
  return -1;
}

int CQVUserManager::AddUser(LPCWSTR name, BOOL sort) {
  CString user(name ? name : u"");
  if (!NormalizeName(user)) return -1;
  // Adding a user who is there already used to delete the user's folder and groups first.
  const int existing = FindUser(user);
  if (existing >= 0) return existing;
  m_users.push_back(user);
  if (sort) Sort();
  return FindUser(user);
}

BOOL CQVUserManager::DeleteUser(int index) {
  CString name, folder;
  std::string entry;
  if (!GetUserName(index, name) || !GetUserWorkingPath(index, folder)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  beneath::Descriptor root(QVOpenWorkgroupParent(folder, entry));
  const CQVWorkgroupLock lock(root.Get());
  if (!lock) return lock.Refuse();
  // The memberships go first and under the same hold (the groups file lies in the users folder, and
  // its change nests in this lock): a user deleted but left a member of a group would hand the
  // group's rights to the next user of that name.
  if (!RemoveUserFromGroups(name)) return FALSE;
  // The user's folder with all it holds, never entered through a link: a link there goes as itself.
  entry = QVWorkgroupNameIn(root.Get(), entry);
  DPXDeleteFolderTreeAt(root.Get(), entry.c_str());
  if (beneath::ModeAt(root.Get(), entry) != 0) {
    // What could not be deleted is still the user's: the user stays listed.
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  m_users.erase(m_users.begin() + index);
  return TRUE;
}

BOOL CQVUserManager::DeleteAllUser() {
  beneath::Descriptor root(QVOpenWorkgroupFolder(m_strUsersPath));
  // One hold of the lock for every user and the groups.
  const CQVWorkgroupLock lock(root.Get());
  if (!lock) return lock.Refuse();
  if (!RemoveAllUserFromGroups()) return FALSE;
  for (int i = 0; i < GetUserCount(); ++i) {
    CString name;
    GetUserName(i, name);
    // Only an empty folder goes; a link is no folder and stays.
    ::unlinkat(root.Get(), QVWorkgroupNameIn(root.Get(), PathToNative(name)).c_str(), AT_REMOVEDIR);
  }
  ResetUsersList();
  return TRUE;
}

BOOL CQVUserManager::GetUserWorkingPath(int index, CString& path) {
  CString name;
  path = m_strUsersPath;
  DPXAppendBackslash(path);
  if (path.IsEmpty() || !GetUserName(index, name) || !CheckName(name)) return FALSE;
  path += name;
  DPXAppendBackslash(path);
  return TRUE;
}

BOOL CQVUserManager::GetUserProfilename(int index, CString& path) {
  if (!GetUserWorkingPath(index, path)) return FALSE;
  path += u"user.info";
  return TRUE;
}

BOOL CQVUserManager::GetUserInfo(int index, LPCWSTR key, CString& value) {
  m_nReadError = 0;
  std::string folderName, profile;
  if (!ProfileName(index, profile)) return FALSE;
  beneath::Descriptor folder(OpenUserFolder(index, folderName, FALSE));
  if (!folder) {
    m_nReadError = errno == ENOTDIR ? EINVAL : errno;
    return FALSE;
  }
  CQVWorkgroupFile file;
  // Another station replaces a profile by renaming a new one over its name, which a network file
  // system can show as no file for a moment: a missing profile is looked for again a few times
  // (a sixteenth of a second in all) before it counts as missing, so that a logon is not refused
  // for it. Reading under the lock instead would make every logon wait for every change.
  for (DWORD pause = 1; !file.LoadAt(folder.Get(), QVWorkgroupNameIn(folder.Get(), profile)); pause *= 2) {
    if (file.GetReadError() != ENOENT || pause > kMissingProfilePause) {
      m_nReadError = file.GetReadError();
      return FALSE;
    }
    Sleep(pause);
  }
  return file.GetString(key, value, FALSE, u"User");
}

BOOL CQVUserManager::SetUserInfo(int index, LPCWSTR key, LPCWSTR value) {
  m_nReadError = 0;
  std::string profile;
  if (!ProfileName(index, profile)) return FALSE;
  // The profile is read and written again as one change: another station's change of another key
  // in between would be lost.
  beneath::Descriptor users(QVOpenWorkgroupFolder(m_strUsersPath));
  const CQVWorkgroupLock lock(users.Get());
  if (!lock) return FALSE;
  std::string folderName;
  beneath::Descriptor folder(OpenUserFolder(index, folderName, TRUE));
  if (!folder) return FALSE;
  profile = QVWorkgroupNameIn(folder.Get(), profile);
  CQVWorkgroupFile file;
  // A missing profile starts empty; one that is there but cannot be read is not overwritten.
  if (!file.LoadAt(folder.Get(), profile) && !file.IsWritable()) {
    m_nReadError = file.GetReadError();
    return FALSE;
  }
  // Only the profile's own section is written back: what else the file held (a redirection's
  // section, say) is not carried on in this user's file.
  file.KeepSections({ u"User" });
  return file.SetString(key, value, FALSE, u"User") && file.SaveAt(folder.Get(), profile);
}

BOOL CQVUserManager::ChangePassword(int index, LPCWSTR password) {
  CString stored;
  return GetUserCount() > index && index >= 0 && QVHashPassword(password, stored) &&
         SetUserInfo(index, u"Password", stored);
}

BOOL CQVUserManager::CheckUserPassword(int index, LPCWSTR password) {
  CString name, stored;
  return GetUserName(index, name) && GetPassword(index, stored) && QVCheckPassword(name, password, stored);
}

BOOL CQVUserManager::RemoveUserFromGroups(LPCWSTR name) {
  return !m_pGroupManager || m_pGroupManager->RemoveUserFromAllGroups(name);
}

BOOL CQVUserManager::RemoveAllUserFromGroups() {
  return !m_pGroupManager || m_pGroupManager->RemoveAllUsers();
}
