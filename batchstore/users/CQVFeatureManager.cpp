/*
 * Keeps, for each named feature, the users and groups allowed to use it, and reads and writes
 * these lists as sections of User and Group keys in the workgroup's features file. Load opens the
 * file's folder, parses every section into m_items and keeps a cloned baseline of what it read.
 * Save checks that each item can be written, then under the folder lock reads the file again,
 * applies onto it only the differences between the baseline and m_items, writes the result and
 * adopts it as the new list and baseline. IsUserHasFeature loads on first use, then matches the
 * user by name without regard to case, and otherwise through the groups of the group manager that
 * was set.
 */
#include "batchstore/users/CQVFeatureManager.h"

#include "batchstore/CQVWorkgroupFile.h"
#include "batchstore/jobs/CQVJDECommonItem.h"
#include "batchstore/users/CQVGroupManager.h"
#include "framework/app/CQVAppFolders.h"
#include "platform/core/beneath.h"

#include <algorithm>
#include <cerrno>
#include <string>

IMPLEMENT_DYNCREATE(CQVFeatureItem, CObject)
IMPLEMENT_DYNCREATE(CQVFeatureManager, CObject)

CQVFeatureItem::CQVFeatureItem() {
  m_users.SetAllowEmpty(FALSE);
  m_groups.SetAllowEmpty(FALSE);
}

// A null name counts as empty, and a name that spans lines or is already listed is refused, so
// each entry can be written as one key line.
BOOL CQVFeatureItem::AddTo(CDPXStringList& list, LPCWSTR name) {
  const CString text(name ? name : u"");
  if (!QVJDEIsOneLine(text) || list.Find(text)) return FALSE;
  return list.Add(text) != nullptr;
}

// Removes the entry that Find returns, or does nothing when there is none.
void CQVFeatureItem::RemoveFrom(CDPXStringList& list, LPCWSTR name) {
  if (POSITION pos = list.Find(name)) list.RemoveAt(pos);
}

void CQVFeatureItem::Copy(const CDPXStringList& from, CDPXStringList& to) {
  // `to` is emptied first, so it ends up holding `from`'s entries in their order.
  to.RemoveAll();
  for (POSITION pos = from.GetHeadPosition(); pos;) {
    CString text;
    from.GetNext(pos, text);
    to.Add(text);
  }
}

BOOL CQVFeatureItem::HasUser(LPCWSTR user) const {
  CString wanted(user ? user : u"");
  // Both sides are trimmed and compared without regard to case, so " Anna " matches a listed "anna
  // ".
  wanted.Trim();
  for (POSITION pos = m_users.GetHeadPosition(); pos;) {
    CString listed;
    m_users.GetNext(pos, listed);
    if (listed.Trim().CompareNoCase(wanted) == 0) return TRUE;
  }
  return FALSE;
}

BOOL CQVFeatureItem::InUserWithinGoups(LPCWSTR user, CQVGroupManager* groups) {
  // With no group manager, groups give no rights; the first group that holds the user ends the
  // search.
  if (!groups) return FALSE;
  for (POSITION pos = m_groups.GetHeadPosition(); pos;) {
    CString group;
    m_groups.GetNext(pos, group);
    if (groups->FindUserInGroup(user, group)) return TRUE;
  }
  return FALSE;
}

BOOL CQVFeatureItem::ToScript(CString& text) {
  text.Empty();
  // A ']' would end the section header early when the file is read back, and a line break would
  // split it.
  if (m_strFeatureName.IsEmpty() || !QVJDEIsOneLine(m_strFeatureName) || m_strFeatureName.Find(u']') >= 0) return FALSE;
  CString out = u"[" + m_strFeatureName + u"]\r\n";
  for (POSITION pos = m_users.GetHeadPosition(); pos;) {
    CString name;
    m_users.GetNext(pos, name);
    // A single user or group line that QVJDEAppendKey refuses fails the whole feature, and `text`
    // stays empty.
    if (!QVJDEAppendKey(out, u"User", name)) return FALSE;
  }
  for (POSITION pos = m_groups.GetHeadPosition(); pos;) {
    CString name;
    m_groups.GetNext(pos, name);
    if (!QVJDEAppendKey(out, u"Group", name)) return FALSE;
  }
  text = out;
  return TRUE;
}

BOOL CQVFeatureItem::FromScript(CDPXScriptFile& file) {
  if (m_strFeatureName.IsEmpty()) return FALSE;
  // The lists are emptied first, so a failure leaves them empty (while reading Users) or with
  // users only (while reading Groups).
  m_users.RemoveAll();
  m_groups.RemoveAll();
  for (int list = 0; list < 2; ++list) {
    CDPXScriptItemList lines;
    if (!file.GetKeyItems(m_strFeatureName, list == 0 ? u"User" : u"Group", lines)) return FALSE;
    for (POSITION pos = lines.GetHeadPosition(); pos;) {
      CString value;
      static_cast<CDPXScriptItem*>(lines.GetNext(pos))->GetValue(value);
      (list == 0 ? m_users : m_groups).Add(value);
    }
  }
  return TRUE;
}

BOOL CQVFeatureManager::GetFeatureFilename(CString& path) {
  if (!CQVAppFolders::GetWorkgroupDir(path, CQVAppFolders::kWorkgroupUsers, TRUE)) return FALSE;
  path += u"features.info";
  return TRUE;
}

CQVFeatureItem* CQVFeatureManager::Get(int index) const {
  // An index out of range gives null, which is also what Get(name) gets from Find's -1.
  return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

int CQVFeatureManager::Find(LPCWSTR name) const {
  const CString wanted(name ? name : u"");
  for (int i = 0; i < GetCount(); ++i) {
    CString listed;
    m_items[static_cast<size_t>(i)]->GetFeatureName(listed);
    // Names compare exactly, and the first item with the name wins.
    if (listed == wanted) return i;
  }
  return -1;
}

CQVFeatureItem* CQVFeatureManager::Add(int& index) {
  m_items.push_back(std::make_unique<CQVFeatureItem>());
  // The new, empty item is always last, so its index is the count less one.
  index = GetCount() - 1;
  return m_items.back().get();
}

void CQVFeatureManager::Delete(int index) {
  // The item is destroyed, and an index out of range does nothing.
  if (index >= 0 && index < GetCount()) m_items.erase(m_items.begin() + index);
}

namespace {

using Items = std::vector<std::unique_ptr<CQVFeatureItem>>;

// Copies the name and both lists into a new object, so later edits to m_items leave the baseline
// as it was read.
std::unique_ptr<CQVFeatureItem> Clone(const CQVFeatureItem& item) {
  auto copy = std::make_unique<CQVFeatureItem>();
  CString name;
  CDPXStringList users, groups;
  item.GetFeatureName(name);
  item.GetUsers(users);
  item.GetGroups(groups);
  copy->SetFeatureName(name);
  copy->SetUsers(users);
  copy->SetGroups(groups);
  return copy;
}

CQVFeatureItem* Named(const Items& items, const CString& name) {
  for (const auto& item : items) {
    CString listed;
    item->GetFeatureName(listed);
    if (listed == name) return item.get();
  }
  return nullptr;
}

bool Holds(const std::vector<CString>& strings, const CString& text) {
  return std::find(strings.begin(), strings.end(), text) != strings.end();
}

// The names `was` had and `now` has not go from `target`; those `now` has and `was` had not come.
void ApplyChange(const CDPXStringList& was, const CDPXStringList& now, CQVFeatureItem& target, BOOL users) {
  // Example: was {A, B}, now {B, C}, target {B, D}: A is removed (absent, so nothing happens) and
  // C is added, which gives {B, D, C}; adding a name already there is refused by AddTo.
  const std::vector<CString> before = was.GetTexts(), after = now.GetTexts();
  for (const CString& name : before)
    if (!Holds(after, name)) users ? target.RemoveUser(name) : target.RemoveGroup(name);
  for (const CString& name : after)
    if (!Holds(before, name)) users ? target.AddUser(name) : target.AddGroup(name);
}

// Makes in `stored` the changes that lead from `base` to `mine`: features deleted, features
// added, and users and groups taken out of a feature or put in.
void Merge(const Items& base, const Items& mine, Items& stored) {
  // A feature in base but not in mine was deleted here, so it goes from stored together with
  // anything other stations put in it.
  for (const auto& was : base) {
    CString name;
    was->GetFeatureName(name);
    if (Named(mine, name)) continue;
    stored.erase(std::remove_if(stored.begin(), stored.end(),
                                [&](const auto& item) {
                                  CString listed;
                                  item->GetFeatureName(listed);
                                  return listed == name;
                                }),
                 stored.end());
  }
  // A feature with no baseline entry is compared with this empty item, so all of its users and
  // groups count as added.
  const CQVFeatureItem none;
  for (const auto& now : mine) {
    CString name;
    now->GetFeatureName(name);
    const CQVFeatureItem* was = Named(base, name);
    CQVFeatureItem* target = Named(stored, name);
    if (!target) {
      // A feature another station deleted meanwhile comes back only with what this one added to it.
      stored.push_back(std::make_unique<CQVFeatureItem>());
      target = stored.back().get();
      target->SetFeatureName(name);
    }
    CDPXStringList wasUsers, wasGroups, nowUsers, nowGroups;
    (was ? *was : none).GetUsers(wasUsers);
    (was ? *was : none).GetGroups(wasGroups);
    now->GetUsers(nowUsers);
    now->GetGroups(nowGroups);
    ApplyChange(wasUsers, nowUsers, *target, TRUE);
    ApplyChange(wasGroups, nowGroups, *target, FALSE);
  }
}

}  // namespace

BOOL CQVFeatureManager::Parse(CDPXScriptFile& file, std::vector<std::unique_ptr<CQVFeatureItem>>& items) {
  // A section with an empty name is skipped; if any section fails FromScript the whole parse
  // fails, with `items` holding the sections read before it.
  items.clear();
  CDPXScriptItemList sections;
  if (!file.GetSections(sections)) return FALSE;
  for (POSITION pos = sections.GetHeadPosition(); pos;) {
    CString name;
    if (!static_cast<CDPXScriptItem*>(sections.GetNext(pos))->GetSection(name) || name.IsEmpty()) continue;
    auto item = std::make_unique<CQVFeatureItem>();
    item->SetFeatureName(name);
    if (!item->FromScript(file)) return FALSE;
    items.push_back(std::move(item));
  }
  return TRUE;
}

// Also marks the manager as loaded, so IsUserHasFeature stops loading on each call.
void CQVFeatureManager::KeepAsRead(const CString& path) {
  m_baseline.clear();
  for (const auto& item : m_items) m_baseline.push_back(Clone(*item));
  m_strBaselinePath = path;
  m_bLoaded = TRUE;
}

BOOL CQVFeatureManager::Load() {
  // List and baseline are cleared first, so after a failed load the next Save merges against an
  // empty base.
  DeleteAll();
  m_baseline.clear();
  m_strBaselinePath.Empty();
  CString path;
  std::string name;
  m_nLoadError = 0;
  // Without a file name the descriptor gets -1, which ends the load with ENOENT just like a folder
  // that cannot be opened.
  beneath::Descriptor folder(GetFeatureFilename(path) ? QVOpenWorkgroupParent(path, name) : -1);
  if (!folder) {
    m_nLoadError = ENOENT;
    return FALSE;
  }
  CQVWorkgroupFile file;
  if (!file.LoadAt(folder.Get(), QVWorkgroupNameIn(folder.Get(), name))) {
    m_nLoadError = file.GetReadError();
    return FALSE;
  }
  if (!Parse(file, m_items)) {
    m_nLoadError = EBADMSG;
    // Drops the items parsed before the bad section.
    DeleteAll();
    return FALSE;
  }
  KeepAsRead(path);
  return TRUE;
}

BOOL CQVFeatureManager::Save() {
  CString path;
  if (!GetFeatureFilename(path)) return FALSE;
  // What cannot be written is refused before anything is read or locked.
  for (const auto& item : m_items) {
    CString section;
    if (!item->ToScript(section)) return FALSE;
  }
  std::string name;
  beneath::Descriptor folder(QVOpenWorkgroupParent(path, name));
  // The lock is taken before the file is read again, and a refusal returns what lock.Refuse()
  // gives with nothing written.
  const CQVWorkgroupLock lock(folder.Get());
  if (!lock) return lock.Refuse();
  name = QVWorkgroupNameIn(folder.Get(), name);
  // The rights as they stand now, with only this station's changes made in them: those since its
  // load or last save of the same file (everything it holds, for another file).
  Items stored;
  CQVWorkgroupFile file;
  // A file that loads must also parse; a file that does not load counts as empty only when
  // IsWritable says so.
  if (file.LoadAt(folder.Get(), name) ? !Parse(file, stored) : !file.IsWritable()) {
    SetLastError(ERROR_CANTREAD);
    return FALSE;
  }
  static const Items none;
  // The baseline is used only when it came from this same path; otherwise the empty base makes
  // every local feature, user and group count as added, and nothing is deleted.
  Merge(m_strBaselinePath == path ? m_baseline : none, m_items, stored);
  CString text;
  for (const auto& item : stored) {
    CString section;
    // A feature that came from the file can fail here as well, and still nothing has been written.
    if (!item->ToScript(section)) return FALSE;
    text += section + u"\r\n";
  }
  if (!QVWriteWorkgroupText(folder.Get(), name, text)) return FALSE;
  // The list becomes what was saved; items the caller holds stay the same objects.
  Items saved;
  for (auto& item : stored) {
    CString feature;
    item->GetFeatureName(feature);
    // `mine` may be null because an earlier pass moved it into `saved`.
    auto held = std::find_if(m_items.begin(), m_items.end(), [&](const auto& mine) {
      CString listed;
      if (mine) mine->GetFeatureName(listed);
      return mine && listed == feature;
    });
    if (held == m_items.end()) {
      // A feature only the file had (from another station) is adopted as a new object.
      saved.push_back(std::move(item));
      continue;
    }
    CDPXStringList users, groups;
    item->GetUsers(users);
    item->GetGroups(groups);
    (*held)->SetUsers(users);
    (*held)->SetGroups(groups);
    // The held object takes the merged lists and moves over, so pointers the caller got from Get
    // still point into the list.
    saved.push_back(std::move(*held));
  }
  m_items = std::move(saved);
  // The baseline is now exactly what was just written to this path.
  KeepAsRead(path);
  return TRUE;
}

BOOL CQVFeatureManager::IsUserHasFeature(LPCWSTR user, LPCWSTR feature) {
  // The result of Load is not checked: after a failed load Get finds no feature and the answer is
  // FALSE.
  if (!m_bLoaded) Load();
  CQVFeatureItem* item = Get(feature);
  if (!item) return FALSE;
  return item->HasUser(user) || item->InUserWithinGoups(user, m_pGroupManager);
}
