/*
 * Keeps a script file as its parsed CDPXScriptItem lines in m_items, in file order, and writes the
 * text back from them on save. Load parses each line with the section the line before it left in
 * effect, so key lines and free text take the section of the last header above them. Reads walk
 * m_items and match section and key without regard to case. Edits either re-parse an existing item
 * in place or insert a new item after the section's last counting line, and then call AutoSave. A
 * failed load, while a file is at the stored path, sets m_bHoldAutoSave, which blocks auto-save
 * until a load, or a save to that path, succeeds.
 */
#include "foundation/util/CDPXScriptFile.h"

#include "foundation/util/CDPXStdioFile.h"
#include "foundation/util/DPXReplaceFile.h"
#include "platform/core/fileapi.h"

#include <limits>
#include <unordered_map>

IMPLEMENT_DYNCREATE(CDPXScriptFile, CObject)

namespace {

// Names and keys from callers go through this, so " S " and "S" ask for the same section; names
// read from the file are compared as written.
CString Trimmed(LPCWSTR text) {
  CString out(text);
  out.Trim();
  return out;
}

// A line break in a key, value or line would split it into lines of its own in the file.
bool HasLineBreak(const CString& text) { return text.FindOneOf(u"\r\n") >= 0; }

// An item whose GetText fails never counts as blank.
bool IsBlankLine(const CDPXScriptItem& item) {
  CString text;
  if (!item.GetText(text)) return false;
  return text.Trim().IsEmpty();
}

// A "%d" scan, the same under every locale: leading white space, an optional sign and at least
// one digit; what follows the digits is ignored. A number beyond the range of int does not convert.
bool ScanInt(const CString& text, int& value) {
  // Example: " -12abc" skips the space, takes the sign and the digits "12", ignores "abc" and
  // gives -12.
  std::u16string_view rest = text.View();
  while (!rest.empty() && CString(u" \t\r\n\v\f").Find(rest.front()) >= 0) rest.remove_prefix(1);
  bool negative = false;
  if (!rest.empty() && (rest.front() == u'+' || rest.front() == u'-')) {
    negative = rest.front() == u'-';
    rest.remove_prefix(1);
  }
  long long number = 0;
  size_t digits = 0;
  for (; digits < rest.size() && rest[digits] >= u'0' && rest[digits] <= u'9'; ++digits) {
    number = number * 10 + (rest[digits] - u'0');
    // The bound max + 1 lets the magnitude of INT_MIN through, and stopping once it is passed
    // keeps `number` from overflowing for any count of digits.
    if (number > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return false;
  }
  if (digits == 0) return false;
  if (negative) number = -number;
  // Only a positive 2147483648 reaches this check; "-2147483648" was negated first and converts to
  // INT_MIN.
  if (number > std::numeric_limits<int>::max()) return false;
  value = static_cast<int>(number);
  return true;
}

}  // namespace

// m_strCurrentSection is trimmed when it is set, so both branches give a trimmed name.
CString CDPXScriptFile::SectionOf(BOOL useCurrentSection, LPCWSTR section) const {
  return useCurrentSection ? m_strCurrentSection : Trimmed(section);
}

CDPXScriptItem* CDPXScriptFile::ItemAt(POSITION pos) const { return static_cast<CDPXScriptItem*>(m_items.GetAt(pos)); }

void CDPXScriptFile::SetCurrentSection(LPCWSTR section) { m_strCurrentSection = Trimmed(section); }

// ---- loading and saving ------------------------------------------------------------------------

BOOL CDPXScriptFile::Open(LPCWSTR path) {
  // The path is stored before loading, so it stays set when the load fails.
  m_strPath = path;
  return Load(nullptr);
}

BOOL CDPXScriptFile::Load(LPCWSTR path) {
  // Cleared first, so every failure below leaves no lines.
  m_items.RemoveAll();
  const CString source(path ? path : m_strPath.GetString());
  BOOL ok = FALSE;
  m_bTooLarge = FALSE;
  if (!Trimmed(source).IsEmpty()) {
    CDPXStdioFile file;
    // The limit is set before OpenSource, so a derived source is bounded too.
    file.SetMostBytes(m_nMostBytes);
    if (OpenSource(file, source)) {
      CString section;
      CString line;
      ok = TRUE;
      while (ok && file.ReadString(line)) {
        auto* item = static_cast<CDPXScriptItem*>(m_items.AddNewTail(RUNTIME_CLASS(CDPXScriptItem)));
        if (!item) {
          ok = FALSE;
          break;
        }
        // Parse gets the section in effect so far; GetSection then hands back the section this
        // line leaves in effect, which a header changes for the lines after it.
        item->Parse(line, section);
        item->GetSection(section);
      }
      // A read error ends the loop just like the end of the file, so it is told apart only here.
      if (file.ReadFailed()) ok = FALSE;
      file.Close();
    }
    // Taken from the file whether or not it opened, replacing the flag cleared above.
    m_bTooLarge = file.IsTooLarge();
  }
  if (!ok) m_items.RemoveAll();
  // A file that is there but could not be read must not be replaced by the few lines that the
  // next edit would leave in memory.
  m_bHoldAutoSave = !ok && !m_strPath.IsEmpty() && GetFileAttributesW(m_strPath) != INVALID_FILE_ATTRIBUTES;
  return ok;
}

BOOL CDPXScriptFile::Save(LPCWSTR path) {
  // This changes m_items for good, before the target is checked, so even a save refused for a
  // blank path drops the blank lines.
  RemoveBlankLines(m_bRemoveAllBlankLines, m_bRemoveLeadingBlankLines, m_bRemoveTrailingBlankLines);
  const CString target(path ? path : m_strPath.GetString());
  if (Trimmed(target).IsEmpty()) return FALSE;
  CString text;
  CString line;
  // Every line ends with CR LF, the last one too.
  for (POSITION pos = m_items.GetHeadPosition(); pos;) {
    static_cast<CDPXScriptItem*>(m_items.GetNext(pos))->Format(line);
    text += line;
    text += u"\r\n";
  }
  const std::string bytes = std::string(CDPXStdioFile::ByteOrderMark(CDPXStdioFile::encodingUtf8)) +
                            CDPXStdioFile::EncodeText(text.View(), CDPXStdioFile::encodingUtf8);
  if (!WriteTarget(target, bytes)) return FALSE;
  // Only a save to the stored path lifts the hold; a save elsewhere proves nothing about that
  // file.
  if (target == m_strPath) m_bHoldAutoSave = FALSE;
  return TRUE;
}

BOOL CDPXScriptFile::OpenSource(CDPXStdioFile& file, const CString& path) {
  return file.OpenText(path, CFile::modeRead | CFile::shareDenyWrite);
}

BOOL CDPXScriptFile::WriteTarget(const CString& path, const std::string& bytes) {
  return DPXReplaceFile(path, bytes.data(), bytes.size());
}

BOOL CDPXScriptFile::AutoSave() {
  // With auto-save off an edit succeeds without writing anything.
  if (!m_bAutoSave) return TRUE;
  // The hold applies only while the unread file is still there; once it is gone the save goes
  // ahead.
  if (m_bHoldAutoSave && GetFileAttributesW(m_strPath) != INVALID_FILE_ATTRIBUTES) return FALSE;
  return Save(nullptr);
}

void CDPXScriptFile::RemoveBlankLines(BOOL all, BOOL leading, BOOL trailing) {
  // `all` wins: the leading and trailing flags are not looked at then.
  if (all) {
    for (POSITION pos = m_items.GetHeadPosition(); pos;) {
      // The position is kept before GetNext moves on, so removing its node leaves `pos` on the
      // next one.
      const POSITION here = pos;
      if (IsBlankLine(*static_cast<CDPXScriptItem*>(m_items.GetNext(pos)))) m_items.RemoveAt(here);
    }
    return;
  }
  if (leading)
    while (m_items.GetCount() && IsBlankLine(*ItemAt(m_items.GetHeadPosition()))) m_items.RemoveAt(m_items.GetHeadPosition());
  if (trailing)
    while (m_items.GetCount() && IsBlankLine(*ItemAt(m_items.GetTailPosition()))) m_items.RemoveAt(m_items.GetTailPosition());
}

// ---- queries -----------------------------------------------------------------------------------

BOOL CDPXScriptFile::GetSections(CDPXScriptItemList& list) {
  list.RemoveAll();
  list.m_bOwnsItems = FALSE;
  for (POSITION pos = m_items.GetHeadPosition(); pos;) {
    auto* item = static_cast<CDPXScriptItem*>(m_items.GetNext(pos));
    if (item->GetType() != CDPXScriptItem::typeSection) continue;
    // Duplicate names are found by scanning the list built so far; with "[A]" and later "[a]",
    // only the first header is listed.
    bool seen = false;
    for (POSITION known = list.GetHeadPosition(); known && !seen;)
      seen = static_cast<CDPXScriptItem*>(list.GetNext(known))->m_strSection.CompareNoCase(item->m_strSection) == 0;
    // On failure the list is emptied rather than left holding a partial result.
    if (!seen && !list.AddTail(item)) {
      list.RemoveAll();
      return FALSE;
    }
  }
  return TRUE;
}

BOOL CDPXScriptFile::GetKeys(LPCWSTR section, CDPXScriptItemList& list) {
  return GetKeyItems(section, nullptr, list);
}

BOOL CDPXScriptFile::GetKeyItems(LPCWSTR section, LPCWSTR key, CDPXScriptItemList& list) {
  return Collect(Trimmed(section), CDPXScriptItem::typeEntry, key, list);
}

BOOL CDPXScriptFile::GetLines(LPCWSTR section, CDPXScriptItemList& list) {
  return Collect(Trimmed(section), CDPXScriptItem::typeLine, nullptr, list);
}

BOOL CDPXScriptFile::GetSectionItems(const CDPXScriptItem& header, CDPXScriptItemList& keys,
                                     CDPXScriptItemList& lines) {
  return Collect(header.m_strSection, CDPXScriptItem::typeEntry, nullptr, keys) &&
         Collect(header.m_strSection, CDPXScriptItem::typeLine, nullptr, lines);
}

// `section` is compared as given; the callers by name trim it, GetSectionItems passes a header's
// name as written.
BOOL CDPXScriptFile::Collect(const CString& section, int type, LPCWSTR key, CDPXScriptItemList& list) {
  list.RemoveAll();
  list.m_bOwnsItems = FALSE;
  const CString wanted = Trimmed(key);
  for (POSITION pos = m_items.GetHeadPosition(); pos;) {
    auto* item = static_cast<CDPXScriptItem*>(m_items.GetNext(pos));
    if (item->GetType() != type || item->m_strSection.CompareNoCase(section) != 0) continue;
    // A null key takes every key line of the section.
    if (key && item->m_strKey.CompareNoCase(wanted) != 0) continue;
    if (!list.AddTail(item)) {
      list.RemoveAll();
      return FALSE;
    }
  }
  return TRUE;
}

// ---- typed reads -------------------------------------------------------------------------------

CDPXScriptItem* CDPXScriptFile::FindEntry(const CString& section, const CString& key) const {
  for (POSITION pos = m_items.GetHeadPosition(); pos;) {
    auto* item = static_cast<CDPXScriptItem*>(m_items.GetNext(pos));
    if (item->GetType() == CDPXScriptItem::typeEntry && item->m_strSection.CompareNoCase(section) == 0 &&
        item->m_strKey.CompareNoCase(key) == 0)
      return item;
  }
  return nullptr;
}

BOOL CDPXScriptFile::GetString(LPCWSTR key, CString& value, BOOL useCurrentSection, LPCWSTR section) {
  const CString wanted = Trimmed(key);
  // Returns before touching `value`.
  if (wanted.IsEmpty()) return FALSE;
  const CDPXScriptItem* item = FindEntry(SectionOf(useCurrentSection, section), wanted);
  if (!item) {
    value.Empty();
    return FALSE;
  }
  value = item->m_strValue;
  return TRUE;
}

BOOL CDPXScriptFile::GetInt(LPCWSTR key, int& value, BOOL useCurrentSection, LPCWSTR section) {
  // Zeroed first, so every FALSE leaves 0.
  value = 0;
  CString text;
  if (!GetString(key, text, useCurrentSection, section)) return FALSE;
  return ScanInt(text, value);
}

BOOL CDPXScriptFile::GetUInt(LPCWSTR key, int& value, BOOL useCurrentSection, LPCWSTR section) {
  const BOOL ok = GetInt(key, value, useCurrentSection, section);
  // The result stays TRUE for a negative number: "-5" gives TRUE and 0.
  if (value < 0) value = 0;
  return ok;
}

BOOL CDPXScriptFile::GetBool(LPCWSTR key, BOOL& value, BOOL useCurrentSection, LPCWSTR section) {
  value = FALSE;
  CString text;
  if (!GetString(key, text, useCurrentSection, section)) return FALSE;
  int number = 0;
  // A number decides first: "1abc" scans as 1 and gives TRUE, "2" gives FALSE, and both return
  // TRUE.
  if (ScanInt(text, number)) {
    value = (number == 1 || number == -1) ? TRUE : FALSE;
    return TRUE;
  }
  // Words must match the whole value: "yes" gives TRUE, "yess" gives FALSE, yet the call still
  // returns TRUE.
  for (LPCWSTR word : {u"TRUE", u"YES", u"T", u"Y"})
    if (text.CompareNoCase(word) == 0) value = TRUE;
  return TRUE;
}

// ---- edits -------------------------------------------------------------------------------------

POSITION CDPXScriptFile::LastLineOf(const CString& section, BOOL countFreeText, CString& written) const {
  POSITION last = nullptr;
  for (POSITION pos = m_items.GetHeadPosition(); pos;) {
    const POSITION here = pos;
    auto* item = static_cast<CDPXScriptItem*>(m_items.GetNext(pos));
    const int type = item->GetType();
    const bool counts = type == CDPXScriptItem::typeSection || type == CDPXScriptItem::typeEntry ||
                        (countFreeText && type == CDPXScriptItem::typeLine);
    if (counts && item->m_strSection.CompareNoCase(section) == 0) {
      last = here;
      written = item->m_strSection;
    }
  }
  return last;
}

POSITION CDPXScriptFile::InsertAfter(POSITION last, const CString& written, const CString& section, const CString& line) {
  if (last) {
    POSITION made = nullptr;
    auto* item = static_cast<CDPXScriptItem*>(m_items.InsertNewAfter(last, RUNTIME_CLASS(CDPXScriptItem), made));
    if (!item) return nullptr;
    item->Parse(line, written);
    return made;
  }
  // No line of the section was found, so a header named as the caller trimmed it is appended.
  POSITION headerPos = nullptr;
  auto* header = static_cast<CDPXScriptItem*>(m_items.AddNewTail(RUNTIME_CLASS(CDPXScriptItem), headerPos));
  if (!header) return nullptr;
  header->Parse(u"[" + section + u"]", section);
  POSITION made = nullptr;
  auto* item = static_cast<CDPXScriptItem*>(m_items.AddNewTail(RUNTIME_CLASS(CDPXScriptItem), made));
  if (!item) {
    // The header is taken out again, so a failure leaves no empty section behind.
    m_items.RemoveAt(headerPos);
    return nullptr;
  }
  item->Parse(line, section);
  return made;
}

BOOL CDPXScriptFile::InsertIntoSection(const CString& section, const CString& line, BOOL countFreeText) {
  CString written;
  const POSITION last = LastLineOf(section, countFreeText, written);
  return InsertAfter(last, written, section, line) != nullptr;
}

// Example: key " Name " and value "x" give wanted "Name" and line "Name = x"; a key "a=b" would
// parse back as another key and is refused.
BOOL CDPXScriptFile::EntryLine(const CString& section, LPCWSTR key, LPCWSTR value, CString& wanted, CString& line) {
  wanted = Trimmed(key);
  const CString text = Trimmed(value);
  if (wanted.IsEmpty() || HasLineBreak(wanted) || HasLineBreak(text) || HasLineBreak(section)) return FALSE;
  line = wanted + u" = " + text;
  // The line must read back as this key with this value.
  CDPXScriptItem check;
  check.Parse(line, section);
  return check.GetType() == CDPXScriptItem::typeEntry && check.m_strKey == wanted && check.m_strValue == text;
}

BOOL CDPXScriptFile::SetString(LPCWSTR key, LPCWSTR value, BOOL useCurrentSection, LPCWSTR section) {
  const CString name = SectionOf(useCurrentSection, section);
  CString wanted;
  CString line;
  if (!EntryLine(name, key, value, wanted, line)) return FALSE;
  if (CDPXScriptItem* item = FindEntry(name, wanted)) {
    // The line keeps the section as written in the file; a copy is passed because the argument is
    // the item's own field.
    item->Parse(line, CString(item->m_strSection));
  } else if (!InsertIntoSection(name, line, FALSE)) {
    return FALSE;
  }
  // The in-memory change stays even when the save fails and FALSE is returned.
  return AutoSave();
}

BOOL CDPXScriptFile::SetStrings(const std::vector<std::pair<CString, CString>>& pairs, BOOL useCurrentSection,
                                LPCWSTR section, BOOL stopAtRefused) {
  const CString name = SectionOf(useCurrentSection, section);
  // What FindEntry and InsertIntoSection would find for each pair, found once: the first key line
  // of every key of the section, and the section's last header or key line.
  const auto folded = [](const CString& key) {
    std::u16string text(key.View());
    for (char16_t& ch : text) ch = FoldLower(ch);
    return text;
  };
  std::unordered_map<std::u16string, CDPXScriptItem*> entries;
  for (POSITION pos = m_items.GetHeadPosition(); pos;) {
    auto* item = static_cast<CDPXScriptItem*>(m_items.GetNext(pos));
    if (item->GetType() == CDPXScriptItem::typeEntry && item->m_strSection.CompareNoCase(name) == 0)
      entries.emplace(folded(item->m_strKey), item);
  }
  CString written;
  POSITION last = LastLineOf(name, FALSE, written);
  // With no header or key line yet, the first new key appends a header named as given, and later
  // keys are parsed with that same name.
  if (!last) written = name;
  CString wanted;
  CString line;
  for (const auto& [key, value] : pairs) {
    if (!EntryLine(name, key, value, wanted, line)) {
      // With stopAtRefused the pairs before this one are saved, but the save's result is not
      // returned.
      if (!stopAtRefused) continue;
      AutoSave();
      return FALSE;
    }
    const std::u16string foldedKey = folded(wanted);
    if (const auto found = entries.find(foldedKey); found != entries.end()) {
      found->second->Parse(line, CString(found->second->m_strSection));
      continue;
    }
    // `last` moves to the new line, so the next new key goes after it and new keys keep the order
    // of the pairs, as repeated SetString calls would place them.
    last = InsertAfter(last, written, name, line);
    // Returns without saving; the pairs set so far stay in memory.
    if (!last) return FALSE;
    // Recorded so that a repeated key rewrites the line just added: pairs (a, 1) and (a, 2) leave
    // one line "a = 2".
    entries.emplace(foldedKey, ItemAt(last));
  }
  return AutoSave();
}

BOOL CDPXScriptFile::SetInt(LPCWSTR key, int value, BOOL useCurrentSection, LPCWSTR section) {
  CString text;
  text.Format(u"%d", value);
  return SetString(key, text, useCurrentSection, section);
}

BOOL CDPXScriptFile::SetUInt(LPCWSTR key, int value, BOOL useCurrentSection, LPCWSTR section) {
  return SetInt(key, value < 0 ? 0 : value, useCurrentSection, section);
}

BOOL CDPXScriptFile::SetBool(LPCWSTR key, BOOL value, BOOL useCurrentSection, LPCWSTR section) {
  // Any non-zero BOOL is written as 1.
  return SetInt(key, value ? 1 : 0, useCurrentSection, section);
}

BOOL CDPXScriptFile::AddLine(LPCWSTR text, BOOL useCurrentSection, LPCWSTR section) {
  const CString name = SectionOf(useCurrentSection, section);
  const CString line(text);
  if (HasLineBreak(line) || HasLineBreak(name)) return FALSE;
  // A line that opens a bracket and never closes it would be written back empty.
  CDPXScriptItem check;
  check.Parse(line, name);
  if (check.GetType() == CDPXScriptItem::typeInvalid) return FALSE;
  // Free text counts here, so the line goes after the section's last line of any of the three
  // kinds.
  if (!InsertIntoSection(name, line, TRUE)) return FALSE;
  return AutoSave();
}

// Every item is judged by its section, comments and blank lines too; names are compared as given,
// without trimming, and an empty vector drops every line.
void CDPXScriptFile::KeepSections(const std::vector<CString>& sections) {
  for (POSITION pos = m_items.GetHeadPosition(); pos;) {
    const POSITION here = pos;
    const auto* item = static_cast<CDPXScriptItem*>(m_items.GetNext(pos));
    BOOL kept = FALSE;
    for (const CString& section : sections) kept = kept || item->m_strSection.CompareNoCase(section) == 0;
    if (!kept) m_items.RemoveAt(here);
  }
}

BOOL CDPXScriptFile::DeleteSection(BOOL useCurrentSection, LPCWSTR section) {
  const CString name = SectionOf(useCurrentSection, section);
  for (POSITION pos = m_items.GetHeadPosition(); pos;) {
    const POSITION here = pos;
    auto* item = static_cast<CDPXScriptItem*>(m_items.GetNext(pos));
    const int type = item->GetType();
    // Blank lines and comments of the section are left in place.
    if ((type == CDPXScriptItem::typeSection || type == CDPXScriptItem::typeEntry || type == CDPXScriptItem::typeLine) &&
        item->m_strSection.CompareNoCase(name) == 0)
      m_items.RemoveAt(here);
  }
  return AutoSave();
}
