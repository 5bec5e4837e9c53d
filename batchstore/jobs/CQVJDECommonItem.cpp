/*
 * Implements the named item and the list of such items that the job definitions build on. An item
 * keeps a trimmed name and description and writes them as "key = value" lines, refusing any value
 * that holds a line break. The list creates elements of its run-time class, finds them by name
 * without regard to case, and moves them. It writes its items as numbered sections headed by a
 * word and reads them back the same way. When reading, Script_List sets each matching section as
 * the file's current section before it calls the new element's FromScript, so an override reads
 * the keys of that section only.
 */
#include "batchstore/jobs/CQVJDECommonItem.h"

#include "batchstore/QVNameRule.h"

IMPLEMENT_DYNCREATE(CQVJDECommonItem, CObject)
IMPLEMENT_DYNCREATE(CQVJDECommonItemList, CQVJDECommonItem)

BOOL QVJDEIsOneLine(const CString& value) { return value.FindOneOf(u"\r\n") < 0; }

BOOL QVJDEAppendKey(CString& text, LPCWSTR key, const CString& value) {
  if (!QVJDEIsOneLine(value)) return FALSE;
  text += key;
  text += u" = ";
  text += value;
  text += u"\r\n";
  return TRUE;
}

BOOL CQVJDECommonItem::ToScript(CString&) { return FALSE; }
BOOL CQVJDECommonItem::FromScript(CDPXScriptFile&) { return FALSE; }

BOOL CQVJDECommonItem::CheckName(LPCWSTR name) { return QVCheckName(name); }

// The name stays trimmed in place even when the check then fails.
BOOL CQVJDECommonItem::NormalizeName(CString& name) {
  name.Trim();
  return CheckName(name);
}

void CQVJDECommonItem::SetName(LPCWSTR name) {
  m_strName = name ? name : u"";
  m_strName.Trim();
}

BOOL CQVJDECommonItem::CompareName(LPCWSTR name) const {
  CString other(name ? name : u"");
  // Both sides are compared trimmed, so " Job " matches "job".
  return m_strName.CompareNoCase(other.Trim()) == 0;
}

void CQVJDECommonItem::SetDescription(LPCWSTR text) {
  m_strDescription = text ? text : u"";
  m_strDescription.Trim();
}

BOOL CQVJDECommonItem::NameToScript(CString& text) const {
  // The Name line is appended before the description is tested, so on FALSE the text may already
  // hold it.
  return QVJDEAppendKey(text, u"Name", m_strName) && QVJDEAppendKey(text, u"Description", m_strDescription);
}

BOOL CQVJDECommonItem::NameFromScript(CDPXScriptFile& file) {
  CString name, description;
  // The name must be present and valid before anything is changed; a missing Description is not an
  // error.
  if (!file.GetString(u"Name", name) || !NormalizeName(name)) return FALSE;
  file.GetString(u"Description", description);
  SetName(name);
  SetDescription(description);
  return TRUE;
}

CQVJDECommonItem* CQVJDECommonItemList::Get(int index) const {
  // Any index out of range, including the -1 that Find gives for an unknown name, yields null.
  if (index < 0 || index >= m_items.GetCount()) return nullptr;
  return static_cast<CQVJDECommonItem*>(m_items.GetAtIndex(index));
}

int CQVJDECommonItemList::Find(LPCWSTR name) const {
  for (int i = 0; i < m_items.GetCount(); ++i)
    if (Get(i)->CompareName(name)) return i;
  return -1;
}

CQVJDECommonItem* CQVJDECommonItemList::Add(int& index) {
  index = -1;
  if (!m_pElementClass) return nullptr;
  CObject* item = m_items.AddNewTail(m_pElementClass, index);
  return static_cast<CQVJDECommonItem*>(item);
}

void CQVJDECommonItemList::Delete(int index) {
  if (index >= 0 && index < m_items.GetCount()) m_items.RemoveIndex(index);
}

BOOL CQVJDECommonItemList::CanMove(int index, int delta) const {
  const int count = m_items.GetCount();
  if (index < 0 || index >= count || delta == 0) return FALSE;
  // With 3 items, (0, -1) and (2, 1) give FALSE, while (1, 5) gives TRUE because Move clamps the
  // target.
  return (delta < 0 && index > 0) || (delta > 0 && index < count - 1);
}

int CQVJDECommonItemList::Move(int index, int delta) {
  const int count = m_items.GetCount();
  if (index < 0 || index >= count) return -1;
  if (delta == 0) return index;
  // The sum is taken in long long so a huge delta cannot overflow. For example, 4 items, index 1
  // and delta 10 give wanted 11, which clamps to target 3.
  const long long wanted = static_cast<long long>(index) + delta;
  const int target = static_cast<int>(wanted < 0 ? 0 : wanted > count - 1 ? count - 1 : wanted);
  if (target == index) return index;
  POSITION pos = m_items.FindIndex(index);
  CObject* item = m_items.SetOwnership(pos, FALSE);
  m_items.RemoveAt(pos);
  // After the removal the list holds count - 1 items, so target count - 1 is the new end.
  // Otherwise the item goes before the one now at target: moving a in [a,b,c,d] to 2 leaves
  // [b,c,a,d].
  POSITION placed = target == count - 1 ? m_items.AddTail(item) : m_items.InsertBefore(m_items.FindIndex(target), item);
  if (!placed) {
    // When placing fails, the detached item is freed and the list stays one item shorter.
    delete item;
    return -1;
  }
  m_items.SetOwnership(placed, TRUE);
  return target;
}

BOOL CQVJDECommonItemList::List_Script(CString& text, LPCWSTR word) {
  text.Empty();
  CString heading(word ? word : u"");
  if (heading.Trim().IsEmpty()) return FALSE;
  for (int i = 0; i < m_items.GetCount(); ++i) {
    CString item;
    if (!Get(i)->ToScript(item)) {
      text.Empty();
      return FALSE;
    }
    // Sections are numbered from 1 by position, for example "[Field #1]", and an empty line
    // follows each item.
    text.AppendFormat(u"[%s #%d]\r\n", heading.GetString(), i + 1);
    text += item;
    text += u"\r\n";
  }
  return TRUE;
}

BOOL CQVJDECommonItemList::Script_List(CDPXScriptFile& file, LPCWSTR word) {
  // The list is emptied first, even when the call then fails.
  DeleteAll();
  CString heading(word ? word : u"");
  if (heading.Trim().IsEmpty() || !m_pElementClass) return FALSE;
  CDPXScriptItemList sections;
  if (!file.GetSections(sections)) return FALSE;
  // The headers are read before any item is made: reading an item does not change the file's lines.
  for (POSITION pos = sections.GetHeadPosition(); pos;) {
    auto* header = static_cast<CDPXScriptItem*>(sections.GetNext(pos));
    CString name;
    if (!header->GetSection(name)) continue;
    CString trimmed(name);
    trimmed.Trim();
    // The match is a case-insensitive prefix of the trimmed name, so "FIELDS" matches "Field" but
    // "Fie" does not.
    if (trimmed.Left(heading.GetLength()).CompareNoCase(heading) != 0) continue;
    // The untrimmed name is used, as written in the file.
    file.SetCurrentSection(name);
    int index = -1;
    CQVJDECommonItem* item = Add(index);
    if (!item) {
      DeleteAll();
      return FALSE;
    }
    // An item that does not read is removed and the loop goes on, so the call still answers TRUE.
    if (!item->FromScript(file)) Delete(index);
  }
  return TRUE;
}
