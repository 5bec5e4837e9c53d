/*
 * Stores texts as owned string objects in an object list and keeps them normalised. Add, Find and
 * FindPosition all pass the text through Normalize, which applies the trim mode, then the case
 * mode, and says whether an empty result may be kept. Duplicates are found by searching with a
 * temporary key object that is compared through Compare. A mode setter with `reapply` set runs
 * Reapply, which normalises each entry again and filters the list.
 */
#include "foundation/util/CDPXStringList.h"

#include <new>

IMPLEMENT_DYNCREATE(__CDPXStringObject, CObject)
IMPLEMENT_DYNCREATE(CDPXStringList, CDPXObList)

const CString* CDPXStringList::TextOf(CObject* object) {
  // Null for a null object or one of another class; callers read that as no text.
  return (object && object->IsKindOf(RUNTIME_CLASS(__CDPXStringObject)))
             ? &static_cast<__CDPXStringObject*>(object)->m_strText
             : nullptr;
}

int CDPXStringList::Compare(CObject* a, CObject* b) {
  // Shared empty text that stands in for an entry that is not a string.
  static const CString empty;
  const CString* textA = TextOf(a);
  const CString* textB = TextOf(b);
  return (textA ? *textA : empty).Compare(textB ? *textB : empty);
}

BOOL CDPXStringList::Normalize(LPCWSTR text, CString& normalized) const {
  normalized = text;
  switch (m_nTrimMode) {
    case trimLeft: normalized.TrimLeft(); break;
    case trimRight: normalized.TrimRight(); break;
    case trimBoth: normalized.Trim(); break;
    default: break;
  }
  if (m_nCaseMode == caseLower) normalized.MakeLower();
  if (m_nCaseMode == caseUpper) normalized.MakeUpper();
  return !normalized.IsEmpty() || m_bAllowEmpty;
}

POSITION CDPXStringList::Add(LPCWSTR text) {
  CString normalized;
  if (!Normalize(text, normalized)) return nullptr;
  POSITION start = nullptr;
  if (m_bUnique && FindPosition(normalized, start)) return nullptr;
  // The entry gets its text before it is placed, so that a sorted list puts it where it belongs.
  auto* entry = new (std::nothrow) __CDPXStringObject;
  if (!entry) return nullptr;
  entry->m_strText = normalized;
  POSITION pos = AddTail(entry);
  // An entry that the list did not take is deleted here.
  if (!pos) {
    delete entry;
    return nullptr;
  }
  SetOwnership(pos, TRUE);
  return pos;
}

POSITION CDPXStringList::Find(LPCWSTR text) {
  POSITION start = nullptr;
  return FindPosition(text, start);
}

POSITION CDPXStringList::FindPosition(LPCWSTR text, POSITION& start) {
  CString normalized;
  if (!Normalize(text, normalized)) return nullptr;
  // A key on the stack holding the normalised text, so the search matches on text alone through
  // Compare.
  __CDPXStringObject key;
  key.m_strText = normalized;
  return CDPXObList::Find(&key, start);
}

BOOL CDPXStringList::GetNext(POSITION& pos, CString& text) const {
  const CString* found = TextOf(CDPXObList::GetNext(pos));
  if (!found) return FALSE;
  text = *found;
  return TRUE;
}

BOOL CDPXStringList::GetAtIndex(int index, CString& text) const {
  const CString* found = TextOf(CDPXObList::GetAtIndex(index));
  if (!found) return FALSE;
  text = *found;
  return TRUE;
}

std::vector<CString> CDPXStringList::GetTexts() const {
  std::vector<CString> texts;
  // An entry that is not a string leaves `text` empty, so it adds an empty text.
  for (POSITION pos = GetHeadPosition(); pos;) {
    CString text;
    GetNext(pos, text);
    texts.push_back(text);
  }
  return texts;
}

void CDPXStringList::SetCaseMode(int mode, BOOL reapply) {
  // Any other value falls back to caseKeep, as SetTrimMode falls back to trimNone.
  m_nCaseMode = (mode == caseLower || mode == caseUpper) ? mode : caseKeep;
  if (reapply) Reapply();
}

void CDPXStringList::SetTrimMode(int mode, BOOL reapply) {
  m_nTrimMode = (mode >= trimLeft && mode <= trimBoth) ? mode : trimNone;
  if (reapply) Reapply();
}

void CDPXStringList::SetUnique(BOOL unique, BOOL reapply) {
  // Only exactly 1 turns unique on; other non-zero values turn it off, unlike SetAllowEmpty.
  m_bUnique = unique == 1 ? TRUE : FALSE;
  if (reapply) Reapply();
}

void CDPXStringList::SetAllowEmpty(BOOL allowEmpty, BOOL reapply) {
  m_bAllowEmpty = allowEmpty ? TRUE : FALSE;
  if (reapply) Reapply();
}

void CDPXStringList::Reapply() {
  // The callback's FALSE drops an entry: one that is not a string, one that Normalize refuses and,
  // in a unique list, a later duplicate. Example: unique with caseLower, "Ab" then "ab" keeps only
  // the first.
  Rebuild([this](CObject* object) -> BOOL {
    if (!TextOf(object)) return FALSE;
    auto* entry = static_cast<__CDPXStringObject*>(object);
    CString normalized;
    if (!Normalize(entry->m_strText, normalized)) return FALSE;
    // The list holds only the entries kept so far, so an earlier equal text wins.
    POSITION start = nullptr;
    if (m_bUnique && FindPosition(normalized, start)) return FALSE;
    entry->m_strText = normalized;
    return TRUE;
  });
}
