/*
 * Reads and writes the viewer's settings profile through one table of keys. Keys() lists, in file
 * order, each setting with its section, key, type and the field it fills, and both LoadSettings
 * and SaveSettings walk that same table, so an entry added there is both read and written.
 * InitSettingsPaths must run first, since both use the path it sets. Loading reads each key on its
 * own into its field. Saving tidies a few fields, hands each run of same-section keys to
 * WriteSection and writes the file once at the end.
 */
#include "viewer/model/CMainSettings.h"

#include "foundation/util/DPXPath.h"
#include "platform/core/fileapi.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr LPCWSTR kSearchValues = u"LastSearchValues";
// Only the mail body gets this marker; every other text is flattened with blanks instead.
constexpr LPCWSTR kLineBreak = u"__CR__";

// A profile line holds one value: line breaks of the mail body become "__CR__", those of any
// other text (which no dialog lets the user type) blanks.
CString OneLine(const CString& text, LPCWSTR lineBreak) {
  CString line = text;
  // "\r\n" is replaced before the single characters so a pair becomes one marker: "a\r\nb" gives
  // "a__CR__b", not "a__CR____CR__b".
  line.Replace(u"\r\n", lineBreak);
  line.Replace(u"\r", lineBreak);
  line.Replace(u"\n", lineBreak);
  return line;
}

}  // namespace

BOOL CMainSettings::InitSettingsPaths(LPCWSTR sysFolder) {
  CString folder(sysFolder);
  DPXAppendBackslash(folder);
  // The test comes after the backslash is appended, so it fails only for a folder that is still
  // empty then.
  if (folder.IsEmpty()) return FALSE;
  m_strSettingsPath = folder + u"SXS.dat";
  m_screenLayout.strDockstateFile = folder + u"SXS.dockstate";
  return TRUE;
}

std::vector<CMainSettings::Key> CMainSettings::Keys() {
  // Each helper stores a pointer to a field of this object, so the returned table is valid only
  // while this object lives.
  const auto b = [](LPCWSTR section, LPCWSTR key, int& field) { return Key {section, key, Type::Bool, &field, nullptr}; };
  const auto i = [](LPCWSTR section, LPCWSTR key, int& field) { return Key {section, key, Type::Int, &field, nullptr}; };
  const auto u = [](LPCWSTR section, LPCWSTR key, int& field) { return Key {section, key, Type::UInt, &field, nullptr}; };
  const auto s = [](LPCWSTR section, LPCWSTR key, CString& field) { return Key {section, key, Type::String, nullptr, &field}; };
  QVSettings& g = m_general;
  EmailSetting& e = m_email;
  PrintSetting& p = m_print;
  ScreenLayout& l = m_screenLayout;
  const LPCWSTR general = u"QVSettings";
  const LPCWSTR email = u"EmailSetting";
  const LPCWSTR print = u"PrintSetting";
  const LPCWSTR pdf = u"SaveAsPDFOption";
  const LPCWSTR layout = u"ScreenLayout";
  // Keys of one section must stay next to each other here, since SaveSettings writes each run of
  // equal sections as one section.
  return {
      b(general, u"IncludeIndexHeader", m_bIncludeIndexHeader),
      s(general, u"ExportFolder", m_strExportFolder),
      b(general, u"SaveResults", g.nSaveResults),
      b(general, u"AllowMultiSelect", g.nAllowMultiSelect),
      b(general, u"LargeIcon", g.nLargeIcon),
      b(general, u"RemberSearch", g.nRemberSearch),
      b(general, u"LanchView", g.nLanchView),
      b(general, u"DisplayPageCount", g.nDisplayPageCount),
      u(general, u"SearchMode", g.nSearchMode),
      s(general, u"Driver", g.strDriver),
      s(general, u"Path", g.strPath),
      s(general, u"AllDrives", g.strAllDrives),
      Key {kSearchValues, nullptr, Type::SearchValues, nullptr, nullptr},
      s(u"LastBatch", u"BatchName", m_strBatchName),
      b(u"LastBatch", u"AllBatches", m_bAllBatches),
      s(u"ColumnWidth", u"WidthList", m_strWidthList),
      s(u"ColumnWidth", u"SortItem", m_strSortItem),
      b(u"ColumnWidth", u"SortAsc", m_bSortAsc),
      s(email, u"MailClient", e.strMailClient),
      s(email, u"MailTitle", e.strMailTitle),
      s(email, u"MailTo", e.strMailTo),
      s(email, u"MailCc", e.strMailCc),
      s(email, u"MailBcc", e.strMailBcc),
      s(email, u"AttachName", e.strAttachName),
      u(email, u"ImagesFrom", e.nImagesFrom),
      u(email, u"ImagesTo", e.nImagesTo),
      u(email, u"RangeMode", e.nRangeMode),
      s(email, u"MailBody", e.strMailBody),
      b(email, u"IncludeADID", e.nIncludeADID),
      b(email, u"CombineTIFF", e.nCombineTIFF),
      b(email, u"SaveLogFile", e.nSaveLogFile),
      s(email, u"LogPath", e.strLogPath),
      u(print, u"NumPerSheet", p.nNumPerSheet),
      u(print, u"Orientation", p.nOrientation),
      u(print, u"PrintRange", p.nPrintRange),
      u(print, u"PageFrom", p.nPageFrom),
      u(print, u"PageTo", p.nPageTo),
      i(print, u"NumOfCopies", p.nNumOfCopies),
      u(print, u"RowNumber", p.nRowNumber),
      u(print, u"ColNumber", p.nColNumber),
      u(pdf, u"SaveRange", m_pdf.nSaveRange),
      u(pdf, u"ImageFrom", m_pdf.nImageFrom),
      u(pdf, u"ImageTo", m_pdf.nImageTo),
      s(pdf, u"Folder", m_pdf.strFolder),
      u(layout, u"ScreenWidth", l.nScreenWidth),
      u(layout, u"ScreenHeight", l.nScreenHeight),
      b(layout, u"IsMaximized", l.nIsMaximized),
      i(layout, u"WindowLeft", l.nWindowLeft),
      i(layout, u"WindowTop", l.nWindowTop),
      u(layout, u"WindowWidth", l.nWindowWidth),
      u(layout, u"WindowHeight", l.nWindowHeight),
      u(layout, u"ViewBrowserRows", l.nViewBrowserRows),
      u(layout, u"ViewBrowserCols", l.nViewBrowserCols),
      u(layout, u"ViewMagnifierRatio", l.nViewMagnifierRatio),
      u(layout, u"ViewScrollStep", l.nViewScrollStep),
      u(layout, u"ViewZoomStep", l.nViewZoomStep),
      i(layout, u"SRD_WindowLeft", l.rcResultsDialog.left),
      i(layout, u"SRD_WindowTop", l.rcResultsDialog.top),
      i(layout, u"SRD_WindowRight", l.rcResultsDialog.right),
      i(layout, u"SRD_WindowBottom", l.rcResultsDialog.bottom),
      s(layout, u"LanguageID", l.strLanguageID),
      s(layout, u"DockstateFile", l.strDockstateFile),
      b(layout, u"ShowAssistant", l.nShowAssistant),
      i(layout, u"AssistantLeft", l.nAssistantLeft),
      i(layout, u"AssistantTop", l.nAssistantTop),
  };
}

BOOL CMainSettings::LoadSettings() {
  const DWORD attributes = GetFileAttributesW(m_strSettingsPath);
  // No profile yet: the defaults stay and loading counts as successful.
  if (attributes == INVALID_FILE_ATTRIBUTES) return TRUE;
  if (!m_file.Open(m_strSettingsPath)) return FALSE;
  BOOL complete = TRUE;
  for (const Key& key : Keys()) {
    // A failing key only marks the load incomplete; the keys after it are still read.
    if (!ReadKey(key)) complete = FALSE;
  }
  // Derived after reading so it follows the file's "LargeIcon": 1 gives 40, 0 gives 32.
  m_nIconSize = m_general.nLargeIcon ? 40 : 32;
  return complete;
}

BOOL CMainSettings::ReadKey(const Key& key) {
  if (key.type == Type::SearchValues) {
    // Every key line of the section, in file order, repeated keys included.
    m_lastSearchValues.clear();
    CDPXScriptItemList lines;
    m_file.GetKeys(key.section, lines);
    CString name;
    CString value;
    for (POSITION pos = lines.GetHeadPosition(); pos;) {
      const auto* line = static_cast<const CDPXScriptItem*>(lines.GetNext(pos));
      // Lines for which GetKeyValue fails are skipped.
      if (line->GetKeyValue(name, value)) m_lastSearchValues.emplace_back(name, value);
    }
    return TRUE;
  }
  if (key.type == Type::String) {
    CString value;
    // A missing string leaves the field as it was.
    if (!m_file.GetString(key.key, value, FALSE, key.section)) return FALSE;
    *key.text = value;
    return TRUE;
  }
  int value = 0;
  BOOL found = FALSE;
  if (key.type == Type::Bool) {
    BOOL flag = FALSE;
    found = m_file.GetBool(key.key, flag, FALSE, key.section);
    value = flag;
  } else if (key.type == Type::Int) {
    found = m_file.GetInt(key.key, value, FALSE, key.section);
  } else {
    // Only UInt is left here, since SearchValues and String have returned above.
    found = m_file.GetUInt(key.key, value, FALSE, key.section);
  }
  // Only a value that was found overwrites the field, so a missing or malformed key keeps its
  // default.
  if (found) *key.number = value;
  return found;
}

BOOL CMainSettings::SaveSettings() {
  RECT& rc = m_screenLayout.rcResultsDialog;
  // Normalized so left <= right and top <= bottom: left 500, right 100 is stored as left 100,
  // right 500.
  if (rc.right < rc.left) std::swap(rc.left, rc.right);
  if (rc.bottom < rc.top) std::swap(rc.top, rc.bottom);
  // The field itself keeps the markers after saving, not only the written line.
  m_email.strMailBody = OneLine(m_email.strMailBody, kLineBreak);

  // Auto-save stays off while the sections are set, so the file is written once, by Save at the
  // end, and is turned back on whatever the outcome.
  m_file.SetAutoSave(FALSE);
  // A section is written in one pass over the file, which may hold thousands of last search values
  // that a pass per key would go through some fifty times.
  const std::vector<Key> keys = Keys();
  BOOL saved = TRUE;
  // The loop stops at the first section that cannot be set, and then Save is skipped.
  for (size_t first = 0, end = 0; saved && first < keys.size(); first = end) {
    const std::u16string_view section = keys[first].section;
    // Sections are compared by text, not by pointer: both "LastBatch" entries are separate
    // literals yet form one run.
    for (end = first + 1; end < keys.size() && section == keys[end].section;) ++end;
    saved = WriteSection(keys.data() + first, keys.data() + end);
  }
  saved = saved && m_file.Save(m_strSettingsPath);
  m_file.SetAutoSave(TRUE);
  return saved;
}

BOOL CMainSettings::WriteSection(const Key* first, const Key* end) {
  std::vector<std::pair<CString, CString>> lines;
  if (first->type == Type::SearchValues) {
    // A field name that cannot stand as a key of the profile (blank, or holding '=' or a quote)
    // is left out; the other values and all other settings are written all the same.
    lines.reserve(m_lastSearchValues.size());
    // Only the values are flattened to one line; the names are passed as they are.
    for (const auto& [name, value] : m_lastSearchValues) lines.emplace_back(name, OneLine(value, u" "));
    return m_file.SetStrings(lines, FALSE, first->section);
  }
  // Each key as its typed write would put it; the first that cannot be written ends the save.
  for (const Key* key = first; key != end; ++key) {
    CString text;
    if (key->type == Type::String) text = OneLine(*key->text, u" ");
    else if (key->type == Type::Bool) text = *key->number ? u"1" : u"0";
    else text.Format(u"%d", key->type == Type::UInt ? std::max(0, *key->number) : *key->number);
    lines.emplace_back(key->key, text);
  }
  return m_file.SetStrings(lines, FALSE, first->section, TRUE);
}
