/*
 * Mirrors the section names of a workgroup script file in m_groups and sends every edit through
 * Change. Change reloads the file under the folder lock, runs the edit lambda against m_file, and
 * rebuilds m_groups. It then serializes the groups with Text and writes only when that text
 * differs. Indexes are positions in m_groups, so they can shift after any Change. Each mutator
 * therefore captures a name and finds it again inside its lambda, after the reload.
 */
#include "batchstore/users/CQVGroupManager.h"

#include "batchstore/users/CQVUserManager.h"
#include "batchstore/CQVWorkgroupFile.h"
#include "batchstore/jobs/CQVJDECommonItem.h"

IMPLEMENT_DYNCREATE(CQVGroupManager, CObject)

BOOL CQVGroupManager::CheckName(LPCWSTR name) { return CQVUserManager::CheckName(name); }

BOOL CQVGroupManager::NormalizeName(CString& name) {
  name.Trim();
  return CheckName(name);
}

BOOL CQVGroupManager::SetFilename(LPCWSTR path) {
  m_folder.Reset(QVOpenWorkgroupParent(path, m_name));
  if (m_folder) m_name = QVWorkgroupNameIn(m_folder.Get(), m_name);
  // The group list is rebuilt from m_file whatever the load answered, so it is never the list of a
  // previously named file.
  const BOOL opened = m_file.LoadAt(m_folder.Get(), m_name);
  FindGroups(TRUE);
  return opened;
}

BOOL CQVGroupManager::Change(const std::function<BOOL()>& edit) {
  BOOL done = FALSE;
  DWORD error = ERROR_SUCCESS;
  {
    // The lock lives only in this block, so the read-back below runs after it is released.
    const CQVWorkgroupLock lock(m_folder.Get());
    if (!lock) error = lock.GetError();
    // A file not there yet starts empty; one that is there but refused is left alone.
    else if (!m_file.LoadAt(m_folder.Get(), m_name) && !m_file.IsWritable()) error = ERROR_CANTREAD;
    else {
      FindGroups(TRUE);
      CString before, after;
      // When the old text cannot be built, `read` is FALSE, the comparison is not trusted and a
      // successful edit is always written.
      const BOOL read = Text(before);
      if (!edit()) error = ERROR_INVALID_PARAMETER;
      else {
        FindGroups(TRUE);
        // Nothing to write when the groups stay as they were.
        done = Text(after) && ((read && after == before) || QVWriteWorkgroupText(m_folder.Get(), m_name, after));
        if (!done) error = ERROR_WRITE_FAULT;
      }
    }
  }
  // What is read back stays what the file holds.
  m_file.LoadAt(m_folder.Get(), m_name);
  FindGroups(TRUE);
  // The error is set after the read-back, so the calls made there cannot overwrite it.
  if (!done) SetLastError(error);
  return done;
}

// A FALSE from QVJDEAppendKey for any group's description fails the whole text, and with it the
// save in Change.
BOOL CQVGroupManager::Text(CString& text) {
  text.Empty();
  for (const CString& group : m_groups) {
    CString description;
    std::vector<CString> members;
    m_file.GetString(u"Description", description, FALSE, group);
    Members(group, members);
    text += u"[" + group + u"]\r\n";
    if (!QVJDEAppendKey(text, u"Description", description)) return FALSE;
    for (const CString& member : members) text += member + u"\r\n";
  }
  return TRUE;
}

void CQVGroupManager::FindGroups(BOOL force) {
  // An empty list counts as not yet read, so a file with no groups is scanned again on every
  // unforced call.
  if (!m_groups.empty() && !force) return;
  m_groups.clear();
  CDPXScriptItemList sections;
  if (!m_file.GetSections(sections)) return;
  for (POSITION pos = sections.GetHeadPosition(); pos;) {
    CString name;
    if (static_cast<CDPXScriptItem*>(sections.GetNext(pos))->GetSection(name) && !name.IsEmpty())
      m_groups.push_back(name);
  }
}

int CQVGroupManager::GetGroupCount() {
  FindGroups(FALSE);
  return static_cast<int>(m_groups.size());
}

BOOL CQVGroupManager::GetGroupName(int index, CString& name) {
  if (index < 0 || index >= GetGroupCount()) return FALSE;
  name = m_groups[static_cast<size_t>(index)];
  name.Trim();
  return TRUE;
}

int CQVGroupManager::FindGroup(LPCWSTR name) {
  CString wanted(name ? name : u"");
  // An invalid name answers -1 even if a section with that text exists. The comparison ignores
  // case, so "ops" finds "Ops".
  if (!NormalizeName(wanted)) return -1;
  for (int i = 0; i < GetGroupCount(); ++i) {
    CString listed;
    GetGroupName(i, listed);
    if (listed.CompareNoCase(wanted) == 0) return i;
  }
  return -1;
}

int CQVGroupManager::AddGroup(LPCWSTR name) {
  CString group(name ? name : u"");
  if (!NormalizeName(group)) return -1;
  // Adding a group that is there already used to delete it with its members first.
  const int existing = FindGroup(group);
  // This check runs outside the lock. The lambda repeats it because another station may have added
  // the group in between.
  if (existing >= 0) return existing;
  // The description line makes the section, which a header alone cannot in a script file.
  const BOOL added =
    Change([&] { return FindGroup(group) >= 0 || m_file.SetString(u"Description", u"", FALSE, group); });
  return added ? FindGroup(group) : -1;
}

BOOL CQVGroupManager::DeleteGroup(int index) {
  CString name;
  if (!GetGroupName(index, name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Change([&] {
    const int now = FindGroup(name);
    // A group already gone after the reload counts as deleted. The section is named with the
    // file's own spelling.
    return now < 0 || m_file.DeleteSection(FALSE, m_groups[static_cast<size_t>(now)]);
  });
}

BOOL CQVGroupManager::DeleteGroup(LPCWSTR name) { return DeleteGroup(FindGroup(name)); }

BOOL CQVGroupManager::DeleteAllGroups() {
  return Change([&] {
    // m_groups was refreshed by Change just before this runs, so it lists the groups of the file
    // as it stands under the lock.
    for (const CString& group : m_groups) m_file.DeleteSection(FALSE, group);
    return TRUE;
  });
}

BOOL CQVGroupManager::SetDescription(int index, LPCWSTR text) {
  CString name;
  if (!GetGroupName(index, name)) return FALSE;
  return Change([&] {
    const int now = FindGroup(name);
    // A group that vanished after the reload makes the edit fail, which Change reports as
    // ERROR_INVALID_PARAMETER.
    return now >= 0 && m_file.SetString(u"Description", text, FALSE, m_groups[static_cast<size_t>(now)]);
  });
}

BOOL CQVGroupManager::GetDescription(int index, CString& text) {
  if (index < 0 || index >= GetGroupCount()) return FALSE;
  return m_file.GetString(u"Description", text, FALSE, m_groups[static_cast<size_t>(index)]);
}

void CQVGroupManager::Members(const CString& group, std::vector<CString>& members) {
  members.clear();
  CDPXScriptItemList lines;
  if (!m_file.GetLines(group, lines)) return;
  for (POSITION pos = lines.GetHeadPosition(); pos;) {
    CString line;
    static_cast<CDPXScriptItem*>(lines.GetNext(pos))->GetLine(line);
    // Only a user's name is a member: any other line is no group's and is not written back.
    line.Trim();
    // For example, "  ann  " becomes the member "ann", while "x=y" is rejected by CheckName and
    // dropped.
    if (CQVUserManager::CheckName(line)) members.push_back(line);
  }
}

BOOL CQVGroupManager::FindUserInGroup(LPCWSTR user, LPCWSTR group) {
  const int index = FindGroup(group);
  if (index < 0) return FALSE;
  CString wanted(user ? user : u"");
  wanted.Trim();
  std::vector<CString> members;
  Members(m_groups[static_cast<size_t>(index)], members);
  for (const CString& member : members)
    if (member.CompareNoCase(wanted) == 0) return TRUE;
  return FALSE;
}

BOOL CQVGroupManager::AddUserToGroup(LPCWSTR user, LPCWSTR group) {
  CString name(user ? user : u""), wanted(group ? group : u"");
  // These checks answer early without taking the lock; the lambda checks membership again on the
  // reloaded file.
  if (!CQVUserManager::NormalizeName(name) || !NormalizeName(wanted) || FindUserInGroup(name, wanted)) return FALSE;
  return Change([&] {
    if (FindUserInGroup(name, wanted)) return FALSE;
    CString section = wanted;
    const int index = FindGroup(section);
    if (index >= 0) section = m_groups[static_cast<size_t>(index)];
    else if (!m_file.SetString(u"Description", u"", FALSE, section)) return FALSE;
    return m_file.AddLine(name, FALSE, section);
  });
}

BOOL CQVGroupManager::Rebuild(const CString& group, const std::vector<CString>& members) {
  CString description;
  m_file.GetString(u"Description", description, FALSE, group);
  // The description is read before the section is deleted, because deleting the section drops it
  // too.
  m_file.DeleteSection(FALSE, group);
  BOOL done = m_file.SetString(u"Description", description, FALSE, group);
  // After the first failed line, the remaining members are not added.
  for (const CString& member : members) done = done && m_file.AddLine(member, FALSE, group);
  return done;
}

BOOL CQVGroupManager::TakeOut(const CString& user, const CString& group) {
  if (!FindUserInGroup(user, group)) return FALSE;
  CString wanted(user);
  wanted.Trim();
  // FindGroup cannot be -1 here, because FindUserInGroup just found the group with the same
  // lookup.
  const CString section = m_groups[static_cast<size_t>(FindGroup(group))];
  std::vector<CString> members, kept;
  Members(section, members);
  for (const CString& member : members) {
    if (member.CompareNoCase(wanted) == 0) continue;
    BOOL twice = FALSE;
    // For example, with members ann, Bob, bob, ann, removing "ANN" keeps only Bob: ann is dropped
    // and bob duplicates Bob.
    for (const CString& other : kept) twice = twice || other.CompareNoCase(member) == 0;
    if (!twice) kept.push_back(member);
  }
  return Rebuild(section, kept);
}

BOOL CQVGroupManager::RemoveUserFromGroup(LPCWSTR user, LPCWSTR group) {
  const CString name(user ? user : u""), section(group ? group : u"");
  return Change([&] {
    // TakeOut's answer is ignored, so a user who was no member leaves the text unchanged and
    // nothing is written.
    TakeOut(name, section);
    return TRUE;
  });
}

BOOL CQVGroupManager::RemoveUserFromAllGroups(LPCWSTR user) {
  const CString name(user ? user : u"");
  // One save for every group the user leaves.
  return Change([&] {
    // The loop runs over a copy because its lookups go through FindGroups, which may clear and
    // refill m_groups.
    const std::vector<CString> groups = m_groups;
    for (const CString& group : groups) TakeOut(name, group);
    return TRUE;
  });
}

BOOL CQVGroupManager::RemoveAllUsers() {
  return Change([&] {
    const std::vector<CString> groups = m_groups;
    BOOL done = TRUE;
    // The first failed rebuild stops the rest and fails the edit, so Change writes nothing.
    for (const CString& group : groups) done = done && Rebuild(group, {});
    return done;
  });
}
