/*
 * Builds a document from one index line and answers its number, values, image folder and image
 * files. FromLine parses a line on its own with a fresh CIBSIndexLine and a folder check that
 * looks at the disk once; the batch instead hands its parser's reading to Assign. Assign keeps no
 * text in the document: it appends the line and its value spans to the batch's m_lines and records
 * their place, length and the batch's m_nRead. LineText and HasValue compare that m_nRead with the
 * batch's, so a document from an earlier read gives empty text and no values.
 */
#include "viewer/model/CIBSDocument.h"

#include "foundation/util/CDPXStringList.h"
#include "platform/core/fileapi.h"
#include "viewer/model/CIBSBatch.h"

#include <algorithm>
#include <map>

IMPLEMENT_DYNCREATE(CIBSDocument, CObject)

namespace {

// Answers the folder check for a single line: no cache, one look at the disk.
class SingleFolderCheck : public CIBSIndexLine::FolderCheck {
public:
  explicit SingleFolderCheck(const CIBSBatch& batch) : m_batch(batch) {}
  bool ImageFolderExists(std::u16string_view number) override { return m_batch.ImageFolderExists(number) != FALSE; }

private:
  const CIBSBatch& m_batch;
};

}  // namespace

// Every field is reset before the batch is checked, so a call without a batch leaves an invalid
// document with no number, values or pages.
BOOL CIBSDocument::FromLine(LPCWSTR line, int fieldCount, CIBSBatch* batch) {
  m_pBatch = batch;
  m_bValid = false;
  m_bHit = false;
  m_nValueCount = 0;
  m_nFieldCount = 0;
  m_nNumberLength = 0;
  m_nPageCount = 0;
  if (!batch) return FALSE;
  // Kept as the index's reader would give it: up to a line feed, without the CR before it.
  std::string text = CString(line).ToUtf8();
  // find gives npos when there is no line feed, and the min then keeps the whole text; "A\r\nB"
  // becomes "A\r" here and "A" after the next line.
  text.resize(std::min(text.find('\n'), text.size()));
  if (!text.empty() && text.back() == '\r') text.pop_back();
  CIBSIndexLine parsed;
  SingleFolderCheck folders(*batch);
  parsed.Parse(text, fieldCount, folders);
  Assign(batch, parsed, text, fieldCount);
  return m_bValid;
}

void CIBSDocument::Assign(CIBSBatch* batch, const CIBSIndexLine& line, std::string_view text, int fieldCount) {
  static const std::vector<CIBSIndexLine::Span> kNone;
  m_pBatch = batch;
  // Ties the document to the batch's current read; LineText, HasValue and ValueText give nothing
  // once the batch's m_nRead differs.
  m_nRead = batch->m_nRead;
  m_bValid = line.IsValid();
  m_bHit = false;
  m_nPageCount = line.GetPageCount();
  const std::u16string_view number = line.GetNumber();
  m_nNumberLength = static_cast<uint8_t>(number.size());
  number.copy(m_number, number.size());
  // An invalid line keeps no value spans, so HasValue is false for each of its fields.
  const std::vector<CIBSIndexLine::Span>& values = m_bValid ? line.GetValues() : kNone;
  m_nLinePlace = batch->m_lines.Append(text, values);
  m_nLineLength = static_cast<uint32_t>(text.size());
  m_nValueCount = static_cast<uint32_t>(values.size());
  // Zero for an invalid line, so GetValue answers FALSE for every field of it.
  m_nFieldCount = m_bValid && fieldCount > 0 ? static_cast<uint32_t>(fieldCount) : 0;
}

BOOL CIBSDocument::GetDocumentNumber(CString& number) const {
  number = CString(NumberText());
  return m_bValid;
}

BOOL CIBSDocument::GetImageFolder(CString& folder) const {
  folder.Empty();
  // Only a number of exactly eight characters is handed to the batch for a folder.
  if (!m_pBatch || m_nNumberLength != kNumberLength) return FALSE;
  folder = m_pBatch->GetImageFolder(NumberText());
  return !folder.IsEmpty();
}

std::string_view CIBSDocument::LineText() const {
  if (!m_pBatch || m_nRead != m_pBatch->m_nRead) return {};
  return m_pBatch->m_lines.Line(m_nLinePlace, m_nLineLength);
}

bool CIBSDocument::HasValue(int field) const {
  return m_pBatch && field >= 0 && static_cast<uint32_t>(field) < m_nValueCount && m_nRead == m_pBatch->m_nRead;
}

std::string_view CIBSDocument::ValueText(int field) const {
  if (!HasValue(field)) return {};
  const CIBSIndexLine::Span span = m_pBatch->m_lines.Value(m_nLinePlace, m_nLineLength, static_cast<size_t>(field));
  const std::string_view text = LineText();
  // A span reaching past the kept line gives an empty value rather than a cut one.
  if (static_cast<size_t>(span.offset) + span.length > text.size()) return {};
  return text.substr(span.offset, span.length);
}

std::string_view CIBSDocument::ValueAsRead(int field, std::string& scratch) const {
  const std::string_view text = LineText();
  // Whether the line opens with a quote is passed along, so the value is read as that line is
  // written.
  return CIBSIndexLine::ValueAsRead(ValueText(field), !text.empty() && text[0] == '"', scratch);
}

BOOL CIBSDocument::GetValue(int field, CString& value) const {
  value.Empty();
  // A field below m_nFieldCount but beyond the line's values answers TRUE with an empty value.
  if (field < 0 || static_cast<uint32_t>(field) >= m_nFieldCount) return FALSE;
  std::string scratch;
  value = CString::FromUtf8(ValueAsRead(field, scratch));
  return TRUE;
}

BOOL CIBSDocument::GetValues(const CDPXStringList& names, CDPXStringList& values) const {
  values.RemoveAll();
  BOOL complete = TRUE;
  CString name;
  CString value;
  for (POSITION pos = names.GetHeadPosition(); names.GetNext(pos, name);) {
    value.Empty();
    // An unknown name gives FindField -1, GetValue refuses it and the value stays empty, so the
    // list keeps one entry for each name.
    if (m_pBatch) GetValue(m_pBatch->FindField(name), value);
    if (!values.Add(value)) complete = FALSE;
  }
  return complete;
}

BOOL CIBSDocument::CollectImageFiles(CDPXStringList& paths) const {
  paths.RemoveAll();
  CString folder;
  if (!m_bValid || !GetImageFolder(folder)) return FALSE;
  // For the number "ABCDE12X" the prefix is "ABCDE", the files looked for are "ABCDE*.TIF", and
  // the pages "abcde001.tif", "abcde002.tif" and on.
  const CString prefix(NumberText().substr(0, 5));

  // The files are looked up by their numbers rather than taken in listing order, so that a stray
  // file beside them cannot push later pages out of the list.
  std::map<CString, CString> files;  // lower-case name -> name on disk
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(folder + u"/" + prefix + u"*.TIF", &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      CString key(found.cFileName);
      // Keyed by the lower-cased name: of names differing only in case, the first listed is kept.
      files.emplace(key.MakeLower(), CString(found.cFileName));
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  // Stops at the first missing page: with 001, 002 and 004 on disk two paths are given; TRUE still
  // when none is found.
  for (int page = 1;; ++page) {
    CString name;
    name.Format(u"%s%03d.tif", prefix.GetString(), page);
    const auto file = files.find(name.MakeLower());
    if (file == files.end()) break;
    paths.Add(folder + u"/" + file->second);
  }
  return TRUE;
}
