#pragma once
#pragma GCC visibility push(default)
// Feature rights: which users and which groups may use each feature of the capture programs,
// kept in "features.info" in the workgroup's Users folder: a section per feature with
// "User = name" and "Group = name" lines. Saving reads the file again under the lock of its folder
// (CQVWorkgroupLock), makes in it only the changes made here since the last load or save of that
// file (features added or deleted, users and groups put in or taken out), and replaces it as a
// whole: what other stations saved in the meantime stays. The list is then what was saved.
//
// Feature names compare exactly; user names without regard to case, as logging on does, so that
// a right granted to "Anna" is anna's.
//
// The file's folder is the caller's (opened by its path on every load and save); the file is never
// followed through a link, read only when it is a plain file of at most
// CQVWorkgroupFile::kMostBytes, and written as a new file of mode 0666 less the umask.

#include "foundation/util/CDPXStringList.h"
#include "foundation/util/CDPXScriptFile.h"

#include <memory>
#include <vector>

class CQVGroupManager;

class CQVFeatureItem : public CObject {
  DECLARE_DYNCREATE(CQVFeatureItem)
public:
  CQVFeatureItem();

  void GetFeatureName(CString& name) const { name = m_strFeatureName; }
  void SetFeatureName(LPCWSTR name) { m_strFeatureName = name ? name : u""; }
  // FALSE when the name is listed already (exact comparison) or holds a line break.
  BOOL AddUser(LPCWSTR name) { return AddTo(m_users, name); }
  BOOL AddGroup(LPCWSTR name) { return AddTo(m_groups, name); }
  void RemoveUser(LPCWSTR name) { RemoveFrom(m_users, name); }
  void RemoveGroup(LPCWSTR name) { RemoveFrom(m_groups, name); }
  void RemoveAllUsers() { m_users.RemoveAll(); }
  void RemoveAllGroups() { m_groups.RemoveAll(); }
  BOOL FindUser(LPCWSTR name) { return m_users.Find(name) != nullptr; }
  BOOL FindGroup(LPCWSTR name) { return m_groups.Find(name) != nullptr; }
  void GetUsers(CDPXStringList& list) const { Copy(m_users, list); }
  void GetGroups(CDPXStringList& list) const { Copy(m_groups, list); }
  void SetUsers(const CDPXStringList& list) { Copy(list, m_users); }
  void SetGroups(const CDPXStringList& list) { Copy(list, m_groups); }
  // TRUE when the user is a member of one of the listed groups.
  BOOL InUserWithinGoups(LPCWSTR user, CQVGroupManager* groups);
  // TRUE when one of the listed users is the user, without regard to case.
  BOOL HasUser(LPCWSTR user) const;

  // FALSE for an empty feature name, or a name that would not read back as one.
  BOOL ToScript(CString& text);
  BOOL FromScript(CDPXScriptFile& file);

private:
  static BOOL AddTo(CDPXStringList& list, LPCWSTR name);
  static void RemoveFrom(CDPXStringList& list, LPCWSTR name);
  static void Copy(const CDPXStringList& from, CDPXStringList& to);

  CDPXStringList m_users;
  CDPXStringList m_groups;
  CString m_strFeatureName;
};

class CQVFeatureManager : public CObject {
  DECLARE_DYNCREATE(CQVFeatureManager)
public:
  // "features.info" in the workgroup's Users folder (made when missing); FALSE when there is no
  // workgroup.
  virtual BOOL GetFeatureFilename(CString& path);

  int GetCount() const { return static_cast<int>(m_items.size()); }
  CQVFeatureItem* Get(int index) const;
  CQVFeatureItem* Get(LPCWSTR name) const { return Get(Find(name)); }
  int Find(LPCWSTR name) const;
  CQVFeatureItem* Add(int& index);
  void Delete(int index);
  void DeleteAll() { m_items.clear(); }
  BOOL Load();
  // Why the last Load failed, as CQVWorkgroupFile::GetReadError tells (ENOENT: no file; EBADMSG: a
  // file whose lines are no feature rights); 0 after a load that succeeded.
  int GetLoadError() const { return m_nLoadError; }
  // FALSE, with nothing written, when a feature cannot be written, the lock is not had (the last
  // error set), or the file is there but cannot be read as feature rights.
  BOOL Save();
  void SetGroupManager(CQVGroupManager* manager) { m_pGroupManager = manager; }
  BOOL IsUserHasFeature(LPCWSTR user, LPCWSTR feature);

private:
  // The features of a file read whole; FALSE for lines that are no feature rights.
  static BOOL Parse(CDPXScriptFile& file, std::vector<std::unique_ptr<CQVFeatureItem>>& items);
  // Keeps a copy of the list as the file `path` holds it, for the next save to tell what changed.
  void KeepAsRead(const CString& path);

  std::vector<std::unique_ptr<CQVFeatureItem>> m_items;
  std::vector<std::unique_ptr<CQVFeatureItem>> m_baseline;
  CString m_strBaselinePath;
  BOOL m_bLoaded { FALSE };
  int m_nLoadError { 0 };
  CQVGroupManager* m_pGroupManager { nullptr };
};
#pragma GCC visibility pop
