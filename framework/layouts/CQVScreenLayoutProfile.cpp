/*
 * Keeps the named layouts of one profile file. FindLayouts caches the valid section names in file
 * order, and every index-based call reads through that cache via _GetLayoutName. The create and
 * delete calls change the profile and each layout's dock-state file, then re-read the cache so
 * later indices match the file.
 */
#include "framework/layouts/CQVScreenLayoutProfile.h"

#include "foundation/language/CQVRCM.h"
#include "foundation/util/CDPXBuffer.h"
#include "foundation/util/DPXPath.h"
#include "framework/app/CQVWinApp.h"
#include "framework/bars/CQVBarState.h"
#include "platform/core/fileapi.h"

IMPLEMENT_DYNAMIC(CQVScreenLayoutProfile, CObject)

namespace {
constexpr const char16_t* kTitleKey = u"Title";
constexpr const char16_t* kForbidden = u"\\/:.()[]{}*?%&+-<>";
}  // namespace

BOOL CQVScreenLayoutProfile::CheckName(LPCWSTR name) {
  // A null name is checked as empty and so fails.
  CString text(name ? name : u"");
  text.Trim();
  // Length counts the trimmed text: " Day " checks as "Day", three characters.
  if (text.IsEmpty() || text.GetLength() > kMaxNameLength || text.FindOneOf(kForbidden) >= 0) return FALSE;
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] < 0x20 || text[i] == 0x7F) return FALSE;
  return TRUE;
}

BOOL CQVScreenLayoutProfile::NormalizeName(CString& name) {
  name.Trim();
  return CheckName(name);
}

BOOL CQVScreenLayoutProfile::SetFilename(LPCWSTR path) {
  // The cached list belongs to the old file; clearing it makes the next query read the new one.
  m_layouts.clear();
  return m_profile.Open(path ? path : u"");
}

void CQVScreenLayoutProfile::FindLayouts(BOOL refresh) {
  // An empty list counts as unread, so a profile with no layouts is scanned again on every call.
  if (!m_layouts.empty() && !refresh) return;
  m_layouts.clear();
  CDPXScriptItemList sections;
  if (!m_profile.GetSections(sections)) return;
  for (POSITION pos = sections.GetHeadPosition(); pos;) {
    CString name;
    if (!static_cast<CDPXScriptItem*>(sections.GetNext(pos))->GetSection(name)) continue;
    // The file's own spelling must be a valid name: a header with blanks around its name cannot
    // be reached by name, and one with separators or dots could reach outside the folder.
    CString trimmed(name);
    if (!NormalizeName(trimmed) || trimmed != name) continue;
    m_layouts.push_back(name);
  }
}

int CQVScreenLayoutProfile::GetLayoutCount() {
  FindLayouts(FALSE);
  return static_cast<int>(m_layouts.size());
}

BOOL CQVScreenLayoutProfile::_GetLayoutName(int index, CString& name) {
  FindLayouts(FALSE);
  if (index < 0 || index >= static_cast<int>(m_layouts.size())) return FALSE;
  name = m_layouts[static_cast<size_t>(index)];
  return TRUE;
}

BOOL CQVScreenLayoutProfile::GetLayoutName(int index, CString& title) {
  title.Empty();
  CString value;
  // When the Title value is not a text key, the value itself is the title. A missing key leaves
  // the title empty, so the section name is used.
  if (GetLayoutInfo(index, kTitleKey, value) && !CQVRCM::LoadText(value, title)) title = value;
  title.Trim();
  if (!title.IsEmpty()) return TRUE;
  return _GetLayoutName(index, title);
}

BOOL CQVScreenLayoutProfile::SetLayoutInfo(int index, LPCWSTR key, LPCWSTR value) {
  CString name;
  return _GetLayoutName(index, name) && m_profile.SetString(key, value, FALSE, name);
}

BOOL CQVScreenLayoutProfile::GetLayoutInfo(int index, LPCWSTR key, CString& value) {
  CString name;
  return _GetLayoutName(index, name) && m_profile.GetString(key, value, FALSE, name);
}

BOOL CQVScreenLayoutProfile::SetLayoutInfo(int index, LPCWSTR key, int value) {
  CString name;
  return _GetLayoutName(index, name) && m_profile.SetInt(key, value, FALSE, name);
}

BOOL CQVScreenLayoutProfile::GetLayoutInfo(int index, LPCWSTR key, int& value) {
  CString name;
  return _GetLayoutName(index, name) && m_profile.GetInt(key, value, FALSE, name);
}

BOOL CQVScreenLayoutProfile::DockStatePathOf(const CString& name, CString& path) const {
  CQVWinApp* app = CQVWinApp::GetApp();
  const CString profile = m_profile.GetPath();
  // A profile path of only blanks counts as none.
  if (!app || CString(profile).Trim().IsEmpty()) return FALSE;
  CString root;
  app->GetAppRootName(root);
  DPXGetFolderOfPath(profile, path);
  // Example: root "App" and layout "Day" give a path ending in "App.Day.dockstate"; an empty root
  // gives "Day.dockstate".
  if (!root.IsEmpty()) path += root + u".";
  path += name + u".dockstate";
  return TRUE;
}

BOOL CQVScreenLayoutProfile::GetDockStateFilename(int index, CString& path) {
  CString name;
  return _GetLayoutName(index, name) && DockStatePathOf(name, path);
}

BOOL CQVScreenLayoutProfile::LoadDockState(int index, CDPXGMemBuffer& state) {
  CString path;
  if (GetDockStateFilename(index, path) && DPXReadFileToBuffer(path, state, CQVBarState::kMostFileBytes)) return TRUE;
  // On any failure the buffer is freed, so it ends up empty whatever it held before.
  state.Free();
  return FALSE;
}

BOOL CQVScreenLayoutProfile::SaveDockState(int index, CDPXGMemBuffer& state) {
  // The file is replaced whole, so a failed write leaves no partial file and the layout keeps
  // the dock state it had.
  CString path;
  return GetDockStateFilename(index, path) && DPXWriteBufferToFile(state, path);
}

int CQVScreenLayoutProfile::LayoutExist(LPCWSTR name) {
  FindLayouts(FALSE);
  CString wanted(name ? name : u"");
  // A name against the rule cannot match, so it gives -1 without a scan.
  if (!NormalizeName(wanted)) return -1;
  for (size_t i = 0; i < m_layouts.size(); ++i)
    if (m_layouts[i].CompareNoCase(wanted) == 0) return static_cast<int>(i);
  return -1;
}

// The old layout of the name goes with the same write that adds the new one, and its dock state
// only after that write: a profile that cannot be written keeps the old layout whole.
int CQVScreenLayoutProfile::CreateLayout(LPCWSTR name) {
  CString wanted(name ? name : u"");
  if (!NormalizeName(wanted)) return -1;
  CString old;
  const int oldIndex = LayoutExist(wanted);
  // The old section is taken in the file's own spelling, because LayoutExist ignores case:
  // creating "Day" over "day" deletes "day".
  if (oldIndex >= 0 && !_GetLayoutName(oldIndex, old)) return -1;
  const BOOL autoSave = m_profile.GetAutoSave();
  // With autosave off, the removal stays in memory until AddLine, which runs with the earlier
  // setting restored, saves it together with the new section.
  m_profile.SetAutoSave(FALSE);
  const BOOL removed = old.IsEmpty() || m_profile.DeleteSection(FALSE, old);
  m_profile.SetAutoSave(autoSave);
  if (!removed || !m_profile.AddLine(u"", FALSE, wanted)) {
    // The lines may differ from the file now: read the file back.
    m_profile.Load();
    FindLayouts(TRUE);
    return -1;
  }
  if (CString path; !old.IsEmpty() && DockStatePathOf(old, path)) DeleteFileW(path);
  FindLayouts(TRUE);
  // Example: with A and B listed, creating C returns 2; recreating A removes it, adds it last and
  // returns 1.
  return LayoutExist(wanted);
}

void CQVScreenLayoutProfile::DeleteLayout(int index) {
  CString name;
  if (_GetLayoutName(index, name)) {
    CString path;
    if (DockStatePathOf(name, path)) DeleteFileW(path);
    // If removing the section fails, Load drops the in-memory change so the lines match the file
    // again.
    if (!m_profile.DeleteSection(FALSE, name)) m_profile.Load();
  }
  // The list is re-read even for an index without a layout; after a delete, every later index
  // moves down by one.
  FindLayouts(TRUE);
}

void CQVScreenLayoutProfile::DeleteAllLayouts() {
  FindLayouts(FALSE);
  for (const CString& name : std::vector<CString>(m_layouts)) {
    CString path;
    if (DockStatePathOf(name, path)) DeleteFileW(path);
    if (!m_profile.DeleteSection(FALSE, name)) m_profile.Load();
  }
  // A single refresh follows all the deletions, so a section whose deletion failed is listed
  // again.
  FindLayouts(TRUE);
}
