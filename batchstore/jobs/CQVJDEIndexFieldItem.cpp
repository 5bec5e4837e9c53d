/*
 * Implements the index field and the list that saves and loads fields. A field keeps its masks,
 * sample and default expression trimmed, along with a capture region, a pick list without
 * duplicates, and character substitutions. Checking, default values and output formatting go to
 * CQVJDEHelper using the field's own masks, with the lenient settings. Each field writes and reads
 * its own script section. The list reaches its file through the workgroup helpers, opening the
 * parent folder first, and records an errno-style load error that GetLoadError reports.
 */
#include "batchstore/jobs/CQVJDEIndexFieldItem.h"

#include "batchstore/CQVWorkgroupFile.h"
#include "batchstore/jobs/CQVJDEHelper.h"
#include "foundation/util/CQVGEI.h"
#include "platform/core/beneath.h"

#include <cerrno>

IMPLEMENT_DYNCREATE(__CQVJDEIndexFieldSubstitutionItem, CObject)
IMPLEMENT_DYNCREATE(CQVJDEIndexFieldItem, CQVJDECommonItem)
IMPLEMENT_DYNCREATE(CQVJDEIndexFieldItemList, CQVJDECommonItemList)

namespace {

// Indexed by the type constants; entry 0 stands for any type outside 1..5.
const char16_t* const kTypeNames[] = { u"Unknown", u"Text", u"TextEx", u"Time", u"List", u"API" };

const char16_t* Bool(BOOL value) { return value ? u"True" : u"False"; }

// "from, to" as two numbers; both must read, be non-zero as 16-bit codes and differ.
BOOL ParseSubstitution(const CString& value, WCHAR& from, WCHAR& to) {
  // Reads two integers separated by a comma, such as "65, 97", into from 65 and to 97. The cast to
  // WCHAR keeps only 16 bits, so 65536 becomes 0 and is refused.
  CQVGEI reader;
  reader.SetExpression(value);
  int a = 0, b = 0;
  WCHAR c = reader.Get();
  // Get_Int answers 0 on success, and the character after the first number has to be the comma.
  if (reader.Get_Int(c, a) != 0 || c != u',') return FALSE;
  c = reader.Get();
  if (reader.Get_Int(c, b) != 0) return FALSE;
  from = static_cast<WCHAR>(a);
  to = static_cast<WCHAR>(b);
  // Pairs such as "0, 5" or "5, 5" are refused.
  return from != 0 && to != 0 && from != to;
}

}  // namespace

void CQVJDEIndexFieldItem::Store(CString& field, LPCWSTR text) {
  field = text ? text : u"";
  field.Trim();
}

void CQVJDEIndexFieldItem::SetRegion(int x0, int y0, int x1, int y1) {
  m_nRegionX0 = x0;
  m_nRegionY0 = y0;
  m_nRegionX1 = x1;
  m_nRegionY1 = y1;
  m_bRegionDefined = TRUE;
}

void CQVJDEIndexFieldItem::SetRegionEmpty() {
  m_bRegionDefined = FALSE;
  // Clears the flag and puts -1 in every corner, which GetRegion then returns.
  m_nRegionX0 = m_nRegionY0 = m_nRegionX1 = m_nRegionY1 = -1;
}

BOOL CQVJDEIndexFieldItem::GetRegion(int& x0, int& y0, int& x1, int& y1) const {
  x0 = m_nRegionX0;
  y0 = m_nRegionY0;
  x1 = m_nRegionX1;
  y1 = m_nRegionY1;
  return m_bRegionDefined;
}

int CQVJDEIndexFieldItem::FindListItem(LPCWSTR text) {
  POSITION pos = m_listItems.Find(text);
  return pos ? m_listItems.GetIndexOf(pos) : -1;
}

BOOL CQVJDEIndexFieldItem::AddListItem(LPCWSTR text) {
  // A text already in the list is not added again, and the call still answers TRUE.
  return FindListItem(text) >= 0 || m_listItems.Add(text) != nullptr;
}

void CQVJDEIndexFieldItem::DeleteListItem(LPCWSTR text) {
  if (POSITION pos = m_listItems.Find(text)) m_listItems.RemoveAt(pos);
}

int CQVJDEIndexFieldItem::GetMaxTextLength() const { return CQVJDEHelper::GetMaxTextLength(m_strInputMask); }

int CQVJDEIndexFieldItem::ValidateInput(LPCWSTR text, int& year, int& month, int& day, int& hour, int& minute,
                                        int& second) {
  year = month = day = hour = minute = second = -1;
  // The type is checked before the mask, so types 0 and 6 give 2 whatever the text.
  if (m_nType < typeText || m_nType > typeAPI) return QVJDE::errInternal;
  // TextEx skips the mask, and all date and time parts stay -1.
  if (m_nType == typeTextEx) return 0;
  // A field without an input mask takes no value (10001): only a TextEx field is free text.
  if (int code = CQVJDEHelper::ValidateInput(m_strInputMask, text, year, month, day, hour, minute, second)) return code;
  // The pick list is consulted only after the mask accepts the text, and its comparison is
  // case-sensitive.
  if (m_nType == typeList && FindListItem(text) < 0) return QVJDE::errNotInList;
  return 0;
}

int CQVJDEIndexFieldItem::ValidateInput(LPCWSTR text) {
  // The date and time parts are read into locals and dropped.
  int year, month, day, hour, minute, second;
  return ValidateInput(text, year, month, day, hour, minute, second);
}

int CQVJDEIndexFieldItem::GetDefaultValue(const CQVJDEDefaultValueTags& tags, CString& value, int& accuracy) const {
  // Not strict, so a tag that is missing is no error.
  return CQVJDEHelper::GetDefaultValue(m_strDefaultValueExp, tags, value, accuracy, FALSE);
}

int CQVJDEIndexFieldItem::FormatOutput(LPCWSTR value, int year, int month, int day, int hour, int minute, int second,
                                       CString& out) const {
  // All three strict flags are off: range, number and date.
  return CQVJDEHelper::FormatOutput(m_strOutputMask, value, year, month, day, hour, minute, second, FALSE, FALSE, FALSE,
                                    out);
}

BOOL CQVJDEIndexFieldItem::GetSubstitutionItem(int index, WCHAR& from, WCHAR& to) const {
  auto* item = static_cast<__CQVJDEIndexFieldSubstitutionItem*>(m_substitutions.GetAtIndex(index));
  // A null item leaves from and to as they were.
  if (!item) return FALSE;
  from = item->m_cFrom;
  to = item->m_cTo;
  return TRUE;
}

int CQVJDEIndexFieldItem::FindSubstitionItem(WCHAR from) const {
  for (int i = 0; i < m_substitutions.GetCount(); ++i)
    if (static_cast<__CQVJDEIndexFieldSubstitutionItem*>(m_substitutions.GetAtIndex(i))->m_cFrom == from) return i;
  return -1;
}

BOOL CQVJDEIndexFieldItem::AddSubstitutionItem(WCHAR from, WCHAR to) {
  // Removing any pair with the same from-character first puts the new pair at the end.
  DeleteSubstitutionItem(from);
  auto* item = static_cast<__CQVJDEIndexFieldSubstitutionItem*>(
    m_substitutions.AddNewTail(RUNTIME_CLASS(__CQVJDEIndexFieldSubstitutionItem)));
  if (!item) return FALSE;
  item->m_cFrom = from;
  item->m_cTo = to;
  return TRUE;
}

void CQVJDEIndexFieldItem::DeleteSubstitutionItem(int index) {
  if (index >= 0 && index < m_substitutions.GetCount()) m_substitutions.RemoveIndex(index);
}

void CQVJDEIndexFieldItem::ClearLists() {
  m_listItems.RemoveAll();
  m_substitutions.RemoveAll();
}

BOOL CQVJDEIndexFieldItem::ToScript(CString& text) {
  // The text is built in a local and assigned only on success, so a failure leaves text empty.
  text.Empty();
  CString out;
  if (!NameToScript(out)) return FALSE;
  // An out-of-range type is written as "Unknown", which FromScript later refuses.
  const int type = m_nType >= typeText && m_nType <= typeAPI ? m_nType : typeUnknown;
  out.AppendFormat(u"Type = %s\r\nHidden = %s\r\nReadOnly = %s\r\n", kTypeNames[type], Bool(m_bHidden), Bool(m_bReadOnly));
  if (m_bRegionDefined) {
    out.AppendFormat(u"RegionDefined = True\r\nRegionX0 = %d\r\nRegionY0 = %d\r\nRegionX1 = %d\r\nRegionY1 = %d\r\n"
                     u"RegionOnFront = %s\r\n",
                     m_nRegionX0, m_nRegionY0, m_nRegionX1, m_nRegionY1, Bool(m_bRegionOnFront));
  } else {
    out += u"RegionDefined = False\r\n";
  }
  // The TextList flag tells FromScript whether to gather the ListItem lines.
  out.AppendFormat(u"TextList = %s\r\n", Bool(m_listItems.GetCount() > 0));
  for (POSITION pos = m_listItems.GetHeadPosition(); pos;) {
    CString item;
    m_listItems.GetNext(pos, item);
    // A list item with a line break fails the whole field.
    if (!QVJDEAppendKey(out, u"ListItem", item)) return FALSE;
  }
  if (!QVJDEAppendKey(out, u"InputMask", m_strInputMask) || !QVJDEAppendKey(out, u"SampleInput", m_strSampleInput) ||
      !QVJDEAppendKey(out, u"DefaultValueExp", m_strDefaultValueExp) ||
      !QVJDEAppendKey(out, u"OutputMask", m_strOutputMask))
    return FALSE;
  out.AppendFormat(u"Substitution = %s\r\n", Bool(m_substitutions.GetCount() > 0));
  for (int i = 0; i < m_substitutions.GetCount(); ++i) {
    WCHAR from = 0, to = 0;
    GetSubstitutionItem(i, from, to);
    // Codes are written in decimal, for example "SubstitutionItem = 65, 97", which
    // ParseSubstitution reads back.
    out.AppendFormat(u"SubstitutionItem = %d, %d\r\n", static_cast<int>(from), static_cast<int>(to));
  }
  text = out;
  return TRUE;
}

BOOL CQVJDEIndexFieldItem::FromScript(CDPXScriptFile& file) {
  // Only the pick list and substitutions are cleared; the other settings are overwritten as they
  // are read.
  ClearLists();
  const CString section = file.GetCurrentSection();
  CString typeName;
  BOOL flag = FALSE;
  // Needs the current section that Script_List set, a valid Name and a Type key.
  if (section.IsEmpty() || !NameFromScript(file) || !file.GetString(u"Type", typeName)) {
    ClearLists();
    return FALSE;
  }
  typeName.Trim();
  int type = typeUnknown;
  for (int i = typeText; i <= typeAPI; ++i)
    if (typeName.CompareNoCase(kTypeNames[i]) == 0) type = i;
  // By this point the name and description are already taken from the section.
  if (type == typeUnknown) return FALSE;
  m_nType = type;
  // A key that is missing or does not read counts as FALSE.
  m_bHidden = file.GetBool(u"Hidden", flag) && flag;
  m_bReadOnly = file.GetBool(u"ReadOnly", flag) && flag;

  SetRegionEmpty();
  // Front is the default; RegionOnFront is read only together with a region.
  m_bRegionOnFront = TRUE;
  if (file.GetBool(u"RegionDefined", flag) && flag) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // A missing coordinate key leaves 0.
    file.GetUInt(u"RegionX0", x0);
    file.GetUInt(u"RegionY0", y0);
    file.GetUInt(u"RegionX1", x1);
    file.GetUInt(u"RegionY1", y1);
    SetRegion(x0, y0, x1, y1);
    m_bRegionOnFront = file.GetBool(u"RegionOnFront", flag) && flag;
  }

  if (file.GetBool(u"TextList", flag) && flag) {
    CDPXScriptItemList lines;
    // Every ListItem line of the section is gathered in file order, and duplicates collapse in
    // AddListItem.
    file.GetKeyItems(section, u"ListItem", lines);
    for (POSITION pos = lines.GetHeadPosition(); pos;) {
      CString value;
      static_cast<CDPXScriptItem*>(lines.GetNext(pos))->GetValue(value);
      if (!AddListItem(value)) {
        ClearLists();
        return FALSE;
      }
    }
  }

  CString text;
  file.GetString(u"InputMask", text);
  SetInputMask(text);
  file.GetString(u"SampleInput", text);
  SetSampleInput(text);
  file.GetString(u"DefaultValueExp", text);
  SetDefaultValueExp(text);
  file.GetString(u"OutputMask", text);
  SetOutputMask(text);

  if (file.GetBool(u"Substitution", flag) && flag) {
    CDPXScriptItemList lines;
    file.GetKeyItems(section, u"SubstitutionItem", lines);
    for (POSITION pos = lines.GetHeadPosition(); pos;) {
      CString value;
      static_cast<CDPXScriptItem*>(lines.GetNext(pos))->GetValue(value);
      WCHAR from = 0, to = 0;
      // Pairs that do not parse are skipped silently. A later pair with the same from-character
      // replaces an earlier one.
      if (ParseSubstitution(value, from, to)) AddSubstitutionItem(from, to);
    }
  }
  return TRUE;
}

BOOL CQVJDEIndexFieldItemList::Save(LPCWSTR path) {
  std::string name;
  // Opens the parent folder and yields the file's own name within it; the Descriptor holds the
  // folder while SaveAt writes.
  beneath::Descriptor folder(QVOpenWorkgroupParent(path, name));
  return folder && SaveAt(folder.Get(), name);
}

BOOL CQVJDEIndexFieldItemList::Load(LPCWSTR path) {
  DeleteAll();
  std::string name;
  beneath::Descriptor folder(QVOpenWorkgroupParent(path, name));
  if (folder) return LoadAt(folder.Get(), name);
  // The list is already empty here. ENOTDIR from the open is reported as EINVAL.
  m_nLoadError = errno == ENOTDIR ? EINVAL : errno;
  return FALSE;
}

BOOL CQVJDEIndexFieldItemList::SaveAt(int folder, const std::string& name) {
  CString text;
  // An empty name, or a field that fails ToScript, stops the save before anything is written.
  return !name.empty() && ToScript(text) && QVWriteWorkgroupText(folder, name, text);
}

BOOL CQVJDEIndexFieldItemList::LoadAt(int folder, const std::string& name) {
  DeleteAll();
  m_nLoadError = 0;
  CQVWorkgroupFile file;
  // An empty name gives ENOENT without reading; otherwise the file's own read error is kept.
  if (name.empty() || !file.LoadAt(folder, name)) m_nLoadError = name.empty() ? ENOENT : file.GetReadError();
  else if (!FromScript(file)) m_nLoadError = EBADMSG;
  if (!m_nLoadError) return TRUE;
  // Clears any fields that were read before the failure.
  DeleteAll();
  return FALSE;
}
