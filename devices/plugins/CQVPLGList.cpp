/*
 * Keeps the header's plug-in list as a vector of owned entries, each a name and a root-relative
 * path with '/' separators, and turns those paths into full paths through the root folder. Load
 * and Save move the list through the profile. FindPlugins rebuilds the list by scanning the root,
 * keeping the old entries in m_previous so that Add can give a library found again its old name.
 * Data files are reached only through an entry's name, so Remove deletes them while the entry
 * still exists.
 */
#include "devices/plugins/CQVPLGList.h"

#include <algorithm>

#include "devices/plugins/CQVAPIProxy.h"
#include "foundation/util/CDPXScriptFile.h"
#include "foundation/util/CDPXScriptItem.h"
#include "foundation/util/CDPXStdioFile.h"
#include "foundation/util/DPXPath.h"
#include "foundation/util/DPXUuid.h"
#include "platform/core/CFileFind.h"
#include "platform/core/fileapi.h"

IMPLEMENT_DYNAMIC(__CQVPLGListItem, CObject)
IMPLEMENT_DYNAMIC(CQVPLGList, CObject)

namespace {

// Data slots per entry: GetDataFileFullPath clamps a slot into 0 to kSlots - 1, and Remove clears
// each slot.
constexpr int kSlots = 10;

// A relative path stays inside the root: not absolute, no ".." element, no line breaks that would
// split the profile's line.
BOOL IsInsideRoot(const CString& relativePath) {
  // An empty path names no library, and a leading '/' makes it absolute. A CR or LF would split
  // the "Path = " line that Save writes.
  if (relativePath.IsEmpty() || relativePath[0] == u'/' || relativePath.FindOneOf(u"\r\n") >= 0) return FALSE;
  int start = 0;
  // Tokenize sets start below 0 once no part is left, so every part is tested. "a/../b.so" is
  // refused at its second part, and " .. " counts as ".." because parts are trimmed before the
  // test.
  for (CString part = relativePath.Tokenize(u"/", start); start >= 0; part = relativePath.Tokenize(u"/", start))
    if (CString(part).Trim() == CString(u"..")) return FALSE;
  return TRUE;
}

// A name as stored: the text trimmed and upper-cased, when it is a UUID.
BOOL MakeName(CString text, CString& name) {
  GUID uuid;
  // Trim and MakeUpper work in place, so the upper-cased text is both parsed and kept; HasName
  // compares exactly and relies on this one case.
  text.Trim().MakeUpper();
  // The parsed GUID only proves the form; the text becomes the name.
  if (!DPXStringToUuid(text, uuid)) return FALSE;
  name = text;
  return TRUE;
}

}  // namespace

CQVPLGList::~CQVPLGList() = default;

void CQVPLGList::SetPluginRootDir(LPCWSTR folder) {
  m_strRootDir = folder ? folder : u"";
  // Every full path is built as m_strRootDir + relative, so the root needs its trailing separator.
  DPXAppendBackslash(m_strRootDir);
}

void CQVPLGList::SetProfileDir(LPCWSTR folder) {
  m_strProfileDir = folder ? folder : u"";
  DPXAppendBackslash(m_strProfileDir);
}

void CQVPLGList::SetProfileFilename(LPCWSTR name) {
  CString drive, folder, title, extension;
  // Example: "/home/u/cfg/plugins.ini" gives the title "plugins", which starts each data file
  // name, and the name "plugins.ini".
  DPXSplitPath(name ? name : u"", drive, folder, title, extension);
  m_strProfileTitle = title;
  m_strProfileName = title + extension;
}

void CQVPLGList::SetProfileFullPath(LPCWSTR path) {
  CString folder;
  DPXGetFolderOfPath(path ? path : u"", folder);
  SetProfileDir(folder);
  SetProfileFilename(path);
}

void CQVPLGList::GetProfileFullPath(CString& path) const { path = m_strProfileDir + m_strProfileName; }

BOOL CQVPLGList::PluginFilename_PluginPath(LPCWSTR fullPath, CString& relativePath) const {
  relativePath.Empty();
  const CString path(fullPath ? fullPath : u"");
  const int rootLength = m_strRootDir.GetLength();
  // The path must be longer than the root, so the root itself gives no relative path.
  if (rootLength == 0 || path.GetLength() <= rootLength) return FALSE;
  // The prefix is compared without case. Example: root "/opt/p/" and "/opt/p/a/x.so" give
  // "a/x.so".
  if (path.Left(rootLength).CompareNoCase(m_strRootDir) != 0) return FALSE;
  CString relative = path.Mid(rootLength);
  relative.Replace(u'\\', u'/');
  // Trim works in place, so the text that is checked is also the text kept.
  if (!IsInsideRoot(relative.Trim())) return FALSE;
  relativePath = relative;
  return TRUE;
}

void CQVPLGList::PluginPath_PluginFilename(LPCWSTR relativePath, CString& fullPath) const {
  CString relative(relativePath ? relativePath : u"");
  // Profiles are written on either platform.
  relative.Replace(u'\\', u'/');
  // Paths are checked when they enter the list, in Add and Load, not here.
  fullPath = m_strRootDir + relative.Trim();
}

BOOL CQVPLGList::Get(int index, CString& path) const {
  if (!IsIndex(index)) return FALSE;
  PluginPath_PluginFilename(m_entries[index]->m_strPath, path);
  return TRUE;
}

int CQVPLGList::Find(LPCWSTR path) const {
  for (int i = 0; i < GetCount(); ++i) {
    CString full;
    Get(i, full);
    // Compares the rebuilt full path, which has '/' separators after the root, so a query written
    // with backslashes matches nothing.
    if (full.CompareNoCase(path ? path : u"") == 0) return i;
  }
  return -1;
}

BOOL CQVPLGList::HasName(const CString& name) const {
  return std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& entry) { return entry->m_strName == name; });
}

int CQVPLGList::Append(const CString& name, const CString& relativePath) {
  m_entries.push_back(std::make_unique<__CQVPLGListItem>(name, relativePath));
  return GetCount() - 1;
}

int CQVPLGList::Add(LPCWSTR path) {
  CString relative;
  if (!PluginFilename_PluginPath(path, relative)) return -1;
  // An old name is reused only once. When two new entries share that path, the second gets a fresh
  // UUID because HasName already sees the name.
  for (const auto& earlier : m_previous)
    if (earlier->m_strPath.CompareNoCase(relative) == 0 && !HasName(earlier->m_strName))
      return Append(earlier->m_strName, relative);
  CString name;
  // Without a UUID there is no name, so nothing is added.
  if (!DPXCreateUuidString(name, FALSE)) return -1;
  return Append(name.MakeUpper(), relative);
}

BOOL CQVPLGList::Remove(int index) {
  if (!IsIndex(index)) return FALSE;
  // Data files are found through the entry's name, so they are deleted before the erase.
  for (int slot = 0; slot < kSlots; ++slot) ResetData(index, slot);
  m_entries.erase(m_entries.begin() + index);
  return TRUE;
}

BOOL CQVPLGList::__CanMove(int from, int to) const { return IsIndex(from) && IsIndex(to) && from != to; }

BOOL CQVPLGList::__Move(int from, int to) {
  if (!__CanMove(from, to)) return FALSE;
  // Example: moving from 1 to 3 in [A,B,C,D,E]: erasing B gives [A,C,D,E], and inserting at 3
  // gives [A,C,D,B,E], so B lands at index 3 in either direction.
  auto entry = std::move(m_entries[from]);
  m_entries.erase(m_entries.begin() + from);
  m_entries.insert(m_entries.begin() + to, std::move(entry));
  return TRUE;
}

BOOL CQVPLGList::CanMoveFirst(int index) const { return index > 0 && __CanMove(index, 0); }
BOOL CQVPLGList::CanMovePrev(int index) const { return __CanMove(index, index - 1); }
BOOL CQVPLGList::CanMoveNext(int index) const { return __CanMove(index, index + 1); }
// For an empty list the target is -1, which IsIndex refuses.
BOOL CQVPLGList::CanMoveLast(int index) const { return __CanMove(index, GetCount() - 1); }

BOOL CQVPLGList::MoveFirst(int& index) {
  // The index changes only after a successful move; on FALSE the caller's value stays.
  if (!CanMoveFirst(index) || !__Move(index, 0)) return FALSE;
  index = 0;
  return TRUE;
}

BOOL CQVPLGList::MovePrev(int& index) {
  if (!__Move(index, index - 1)) return FALSE;
  --index;
  return TRUE;
}

BOOL CQVPLGList::MoveNext(int& index) {
  if (!__Move(index, index + 1)) return FALSE;
  ++index;
  return TRUE;
}

BOOL CQVPLGList::MoveLast(int& index) {
  if (!__Move(index, GetCount() - 1)) return FALSE;
  // A move keeps the count, so GetCount() - 1 is where the entry landed.
  index = GetCount() - 1;
  return TRUE;
}

BOOL CQVPLGList::GetDataFileFullPath(LPCWSTR name, int slot, CString& path) const {
  path.Empty();
  if (!name || !*name) return FALSE;
  // Example: profile "/home/u/cfg/plugins.ini" and slot 12 give "/home/u/cfg/plugins.<name>.9".
  path.Format(u"%s%s.%s.%d", m_strProfileDir.GetString(), m_strProfileTitle.GetString(), name,
              std::clamp(slot, 0, kSlots - 1));
  return TRUE;
}

BOOL CQVPLGList::GetDataFileFullPath(int index, int slot, CString& path) const {
  if (!IsIndex(index)) {
    path.Empty();
    return FALSE;
  }
  return GetDataFileFullPath(m_entries[index]->m_strName, slot, path);
}

BOOL CQVPLGList::ResetData(int index, int slot) {
  CString path;
  if (!GetDataFileFullPath(index, slot, path)) return FALSE;
  ::DeleteFileW(path);
  return TRUE;
}

BOOL CQVPLGList::SetData(int index, CDPXGMemBuffer& buffer, int slot) {
  CString path;
  return GetDataFileFullPath(index, slot, path) && DPXWriteBufferToFile(buffer, path);
}

BOOL CQVPLGList::GetData(int index, CDPXGMemBuffer& buffer, int slot) {
  CString path;
  // Any failure frees the buffer, so the caller gets no part of a read.
  if (GetDataFileFullPath(index, slot, path) && DPXReadFileToBuffer(path, buffer, kMostDataBytes)) return TRUE;
  buffer.Free();
  return FALSE;
}

BOOL CQVPLGList::Save() {
  // The whole text is built first and written once: the [Plugins] names come first, then one
  // section per entry, both in list order.
  CString text = u"[Plugins]\r\n";
  for (const auto& entry : m_entries) text += u"Plugin = " + entry->m_strName + u"\r\n";
  text += u"\r\n";
  for (const auto& entry : m_entries)
    text += u"[" + entry->m_strName + u"]\r\nPath = " + entry->m_strPath + u"\r\n\r\n";
  CString path;
  GetProfileFullPath(path);
  return DPXWriteTextFile(text, path, CDPXStdioFile::encodingUtf8);
}

BOOL CQVPLGList::Load() {
  // Cleared first, so a profile that cannot be opened leaves the list empty.
  m_entries.clear();
  CString path;
  GetProfileFullPath(path);
  CDPXScriptFile profile;
  if (!profile.Open(path)) return FALSE;
  CDPXScriptItemList values;
  profile.GetKeyItems(u"Plugins", u"Plugin", values);
  for (POSITION pos = values.GetHeadPosition(); pos;) {
    CString value, name, relative;
    static_cast<CDPXScriptItem*>(values.GetNext(pos))->GetValue(value);
    // Values that are not UUIDs and repeated names are skipped; the first occurrence keeps its
    // place.
    if (!MakeName(value, name) || HasName(name)) continue;
    // An entry whose own section has no Path is dropped.
    if (!profile.GetString(u"Path", relative, FALSE, name)) continue;
    relative.Replace(u'\\', u'/');
    // Profile paths get the same normalizing and check as added paths.
    if (IsInsideRoot(relative.Trim())) Append(name, relative);
  }
  return TRUE;
}

BOOL CQVPLGList::FindPlugins(DWORD type, LPCWSTR extension) {
  CString suffix(extension ? extension : u"");
  // Example: an extension of " " trims to empty and becomes "so".
  if (suffix.Trim().IsEmpty()) suffix = u"so";
  m_previous = std::move(m_entries);
  // m_entries starts empty, and Add takes old names from m_previous.
  m_entries.clear();
  // Without a root nothing can be added, and no library should be loaded to find that out.
  BOOL completed = !m_strRootDir.IsEmpty();
  CFileFind folders;
  // Only the root's direct sub-folders are searched: files in the root itself or deeper down are
  // not.
  for (BOOL more = folders.FindFile(m_strRootDir + u"*.*"); more && completed;) {
    // FindNextFile moves to the next item and reports whether another follows, so the last item is
    // still handled.
    more = folders.FindNextFile();
    if (folders.IsDots() || !folders.IsDirectory()) continue;
    CFileFind files;
    for (BOOL next = files.FindFile(folders.GetFilePath() + u"/*." + suffix); next && completed;) {
      next = files.FindNextFile();
      if (files.IsDots() || files.IsDirectory()) continue;
      completed = OnFindFile(type, files.GetFilePath());
    }
  }
  m_previous.clear();
  if (!completed) m_entries.clear();
  return completed;
}

BOOL CQVPLGList::OnFindFile(DWORD type, LPCWSTR path) {
  DWORD shellVersion = 0, pluginType = 0, apiVersion = 0, version = 0;
  // A file that is no plug-in is skipped, not a failure; TRUE keeps the scan going.
  if (!CQVAPIProxy::GetPluginInfo(path, shellVersion, pluginType, apiVersion, version)) return TRUE;
  // Plug-ins that need a newer shell than QVAPI_SHELL_VERSION are skipped.
  if (shellVersion > QVAPI_SHELL_VERSION) return TRUE;
  if (type != 0 && type != pluginType) return TRUE;
  // Only a failed Add ends the scan: a path outside the root, or no new name.
  return Add(path) >= 0;
}
