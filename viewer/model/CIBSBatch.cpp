#include "viewer/model/CIBSBatch.h"

#include "platform/core/fileapi.h"
#include "viewer/model/CIBSFolderListing.h"
#include "viewer/model/CIBSLineFilter.h"
#include "viewer/model/CIBSPattern.h"
#include "viewer/model/Wildcard.h"

#include <algorithm>
#include <unordered_map>

IMPLEMENT_DYNCREATE(CIBSBatch, CObject)

// Answers whether image folders exist during one read, from listings of the batch's image folders
// read once each, and remembers each answer: a batch of a million documents has at most a thousand
// folders, in ten folders.
class CIBSBatch::FolderCache : public CIBSIndexLine::FolderCheck {
public:
  explicit FolderCache(const CIBSBatch& batch) : m_batch(batch), m_listing(batch.GetRoot() + u"DOC_CD/DATA") {
    std::fill(std::begin(m_digits), std::end(m_digits), kUnknown);
  }

  bool ImageFolderExists(std::u16string_view number) override {
    const char16_t d = number[7];
    const char16_t c1 = number[5];
    const char16_t c2 = number[6];
    if (IsDigit(d) && IsDigit(c1) && IsDigit(c2)) {
      int8_t& known = m_digits[(d - u'0') * 100 + (c1 - u'0') * 10 + (c2 - u'0')];
      if (known == kUnknown) known = Look(number) ? 1 : 0;
      return known == 1;
    }
    const uint64_t key = static_cast<uint64_t>(d) << 32 | static_cast<uint64_t>(c1) << 16 | c2;
    const auto found = m_others.find(key);
    if (found != m_others.end()) return found->second;
    return m_others.emplace(key, Look(number)).first->second;
  }

private:
  static constexpr int8_t kUnknown = -1;
  static bool IsDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }

  // Only a number that names a folder inside the batch is looked for.
  bool Look(std::u16string_view number) {
    return !m_batch.GetImageFolder(number).IsEmpty() && m_listing.HasFolder(number.substr(7, 1), number.substr(5, 2));
  }

  const CIBSBatch& m_batch;
  CIBSFolderListing m_listing;
  int8_t m_digits[1000];
  std::unordered_map<uint64_t, bool> m_others;
};

namespace {

CString HeaderText(std::string_view line) {
  CString text = CString::FromUtf8(line);
  text.Trim(u"\r\n");
  text.Trim(u'"');
  text.Trim(u' ');
  return text;
}

bool ReadCount(const CString& text, int& count) {
  if (text.IsEmpty() || text.GetLength() > 9) return false;
  count = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    count = count * 10 + (text[i] - u'0');
  }
  return true;
}

// Marks a valid document as a hit and adds it to the results; an invalid one is left out.
void AddHit(CIBSDocument& document, CIBSDocumentList& results) {
  if (!document.IsValid()) return;
  document.SetHit(TRUE);
  results.push_back(&document);
}

// Lets a line's reading go on past its image folder: the search looks at the folder only once
// the line is a hit.
class AnyFolder : public CIBSIndexLine::FolderCheck {
public:
  bool ImageFolderExists(std::u16string_view) override { return true; }
};

}  // namespace

CIBSBatch::CIBSBatch() = default;
CIBSBatch::~CIBSBatch() = default;

void CIBSBatch::SetPaths(LPCWSTR root, LPCWSTR indexPath, LPCWSTR headerPath) {
  m_strRoot = root;
  m_strIndexPath = indexPath;
  m_strHeaderPath = headerPath;
}

void CIBSBatch::EmptyDocuments() {
  ForgetDocuments();
  m_slots.Clear(true);
  m_lines.Clear(true);
  m_pFolders.reset();
  m_stream.Close();
  m_text.Clear();
  m_bWholeText = false;
}

void CIBSBatch::ForgetDocuments() {
  m_nSlots = 0;
  m_orderedLines.clear();
  m_byLine.clear();
  m_lines.Clear(false);
}

BOOL CIBSBatch::ReadIndexHeader() {
  EmptyDocuments();
  m_fieldNames.RemoveAll();
  m_fieldsByName.clear();
  m_bHeaderRead = FALSE;
  m_bIndexRead = FALSE;
  m_bTooManyFields = FALSE;
  CIBSIndexText file;
  const BOOL read = file.Read(m_strHeaderPath, CIBSFileCheck::kMostHeaderBytes, 0);
  m_headerRefusal = file.GetRefusal();
  if (!read) return FALSE;

  size_t pos = 0;
  std::string_view line;
  for (CString& header : m_strHeader) {
    if (!file.NextLine(pos, line)) return FALSE;
    header = HeaderText(line);
  }
  int count = 0;
  if (!file.NextLine(pos, line) || !ReadCount(HeaderText(line), count)) return FALSE;
  if (count > kMostFields) {
    m_bTooManyFields = TRUE;
    return FALSE;
  }
  // Blank lines at the end of the file are not names: editors and publishers leave them there.
  std::vector<CString> names;
  while (file.NextLine(pos, line)) names.push_back(HeaderText(line));
  while (!names.empty() && names.back().IsEmpty() && static_cast<int>(names.size()) > count) names.pop_back();
  if (static_cast<int>(names.size()) != count) return FALSE;
  for (const CString& name : names) {
    if (!m_fieldNames.Add(name)) return FALSE;
    m_fieldsByName[name.Str()].push_back(m_fieldNames.GetCount() - 1);
  }
  m_bHeaderRead = TRUE;
  return TRUE;
}

// The memory of the previous read is used again where it suffices: every search reads afresh.
BOOL CIBSBatch::ReadIndex() {
  ForgetDocuments();
  ++m_nRead;
  m_pFolders = std::make_unique<FolderCache>(*this);
  m_bIndexRead = FALSE;
  m_bWholeText = false;
  const BOOL opened = m_stream.Open(m_strIndexPath);
  m_indexRefusal = m_stream.GetRefusal();
  if (!opened) {
    EmptyDocuments();
    return FALSE;
  }
  return TRUE;
}

bool CIBSBatch::ReadWholeText(CIBSReadProgress* progress) {
  if (m_bWholeText) return true;
  m_stream.Close();
  if (!m_pFolders || !m_text.Read(m_strIndexPath, 0, CIBSFileCheck::kMostLineBytes, progress)) {
    m_text.Clear();
    return false;
  }
  m_bWholeText = true;
  return true;
}

int CIBSBatch::GetDocumentCount() { return ReadWholeText() ? static_cast<int>(m_text.GetLineCount()) : 0; }

CIBSDocument& CIBSBatch::BuildDocument(std::string_view line) {
  if (m_nSlots == m_slots.size()) m_slots.Add();
  CIBSDocument& document = m_slots[m_nSlots++];
  document.Assign(this, m_parser, line, GetFieldCount());
  return document;
}

CIBSDocument& CIBSBatch::DocumentOfLine(size_t index, bool parsed) {
  const auto ordered = std::lower_bound(m_orderedLines.begin(), m_orderedLines.end(), index);
  if (ordered != m_orderedLines.end() && *ordered == index) return m_slots[static_cast<size_t>(ordered - m_orderedLines.begin())];
  if (const auto found = m_byLine.find(index); found != m_byLine.end()) return *found->second;
  const std::string_view line = m_text.Line(index);
  if (!parsed) m_parser.Parse(line, GetFieldCount(), *m_pFolders);
  CIBSDocument& document = BuildDocument(line);
  m_byLine.emplace(index, &document);
  return document;
}

// The hits are built as they are found, in line order, their lines copied out of the window.
template <class Matches>
int CIBSBatch::SearchStream(Matches& matches, CIBSDocumentList& results) {
  const size_t first = results.size();
  std::string_view line;
  for (uint32_t index = 0;; ++index) {
    const CIBSIndexStream::Step step = m_stream.Next(line);
    if (step == CIBSIndexStream::stepEnd || step == CIBSIndexStream::stepStopped) break;
    if (step != CIBSIndexStream::stepLine) {
      // What was built does not count: the file is read whole, or could not be read.
      results.resize(first);
      ForgetDocuments();
      return step == CIBSIndexStream::stepWholeText ? -1 : 0;
    }
    if (!matches(line)) continue;
    m_orderedLines.push_back(index);
    AddHit(BuildDocument(line), results);
  }
  m_stream.Close();
  return static_cast<int>(results.size() - first);
}

int CIBSBatch::Search(LPCWSTR numberPattern, const CDPXStringList& names, const CDPXStringList& values,
                      CIBSDocumentList& results, CIBSReadProgress* progress) {
  if (!m_bHeaderRead || !m_bIndexRead || !m_pFolders) return 0;

  // The query as conditions on fields: every field of the batch named exactly as a query name,
  // with the query's pattern for it unless that is all stars.
  CIBSPattern number(numberPattern);
  std::vector<CIBSLineFilter::Condition> conditions;
  CString name;
  CString value;
  POSITION namePos = names.GetHeadPosition();
  POSITION valuePos = values.GetHeadPosition();
  while (names.GetNext(namePos, name) && values.GetNext(valuePos, value)) {
    if (IsAllWildcards(value)) continue;
    if (const std::vector<int>* fields = FindFields(name))
      for (const int field : *fields) conditions.emplace_back(field, CIBSPattern(value));
  }

  // A line is matched as read, before a document is built for it: most lines by the fields the
  // query asks about alone, the others read in full. Its image folder, which decides whether the
  // line stands for a document, is looked at only for a hit.
  CIBSLineFilter filter(number, conditions);
  std::string scratch;
  AnyFolder anyFolder;
  const auto matches = [&](std::string_view line) {
    const CIBSLineFilter::Verdict verdict = filter.Check(line);
    if (verdict == CIBSLineFilter::fails || !m_parser.Parse(line, GetFieldCount(), anyFolder)) return false;
    if (verdict == CIBSLineFilter::unknown) {
      if (!number.Matches(m_parser.GetNumber())) return false;
      // A field the line does not reach cannot exclude the document; a value it has must match,
      // read as the document gives it (a doubled quote mark of a quoted line as one).
      const std::vector<CIBSIndexLine::Span>& spans = m_parser.GetValues();
      const bool match = std::all_of(conditions.begin(), conditions.end(), [&](CIBSLineFilter::Condition& condition) {
        const auto field = static_cast<size_t>(condition.first);
        if (field >= spans.size()) return true;
        const std::string_view text = line.substr(spans[field].offset, spans[field].length);
        return condition.second.Matches(CIBSIndexLine::ValueAsRead(text, m_parser.IsQuoted(), scratch));
      });
      if (!match) return false;
    }
    return m_pFolders->ImageFolderExists(m_parser.GetNumber());
  };

  // The first search of a read, with nothing built yet, goes through the file; any other reads
  // the whole text.
  if (!m_bWholeText && m_nSlots == 0) {
    m_stream.SetProgress(progress);
    const int hits = SearchStream(matches, results);
    if (hits >= 0) return hits;
  }
  if (!ReadWholeText(progress)) return 0;
  const size_t first = results.size();
  constexpr size_t kLinesBetweenStopChecks = 4096;
  for (size_t i = 0; i < m_text.GetLineCount(); ++i) {
    if (progress && i % kLinesBetweenStopChecks == 0 && progress->IsStopRequested()) break;
    if (matches(m_text.Line(i))) AddHit(DocumentOfLine(i, true), results);
  }
  return static_cast<int>(results.size() - first);
}

BOOL CIBSBatch::GetHeaderLine(int line, CString& text) const {
  text.Empty();
  if (line >= 1 && line <= kHeaderLines) text = m_strHeader[line - 1];
  return m_bHeaderRead;
}

int CIBSBatch::GetFieldNames(CDPXStringList& names) const {
  names.RemoveAll();
  CString name;
  for (POSITION pos = m_fieldNames.GetHeadPosition(); m_fieldNames.GetNext(pos, name);) names.Add(name);
  return names.GetCount();
}

int CIBSBatch::FindField(LPCWSTR name) const {
  const std::vector<int>* fields = FindFields(name);
  return fields ? fields->front() : -1;
}

const std::vector<int>* CIBSBatch::FindFields(LPCWSTR name) const {
  const auto found = m_fieldsByName.find(name ? std::u16string(name) : std::u16string());
  return found == m_fieldsByName.end() ? nullptr : &found->second;
}

CIBSDocument* CIBSBatch::GetDocument(int index) {
  if (index < 0 || index >= GetDocumentCount()) return nullptr;
  return &DocumentOfLine(static_cast<size_t>(index));
}

CString CIBSBatch::GetImageFolder(std::u16string_view number) const {
  if (number.size() != CIBSDocument::kNumberLength) return CString();
  // The folder names come from the data: they must not step out of the batch or into another
  // folder of it.
  const std::u16string_view last = number.substr(7, 1);
  const std::u16string_view middle = number.substr(5, 2);
  constexpr char16_t kSeparators[] = {u'/', u'\\', u'\0'};
  for (std::u16string_view part : {last, middle}) {
    if (part == u"." || part == u".." || part.find_first_of(kSeparators, 0, 3) != std::u16string_view::npos) {
      return CString();
    }
  }
  CString folder = m_strRoot;
  folder += u"DOC_CD/DATA/";
  folder += CString(last);
  folder += u'/';
  folder += CString(middle);
  return folder;
}

BOOL CIBSBatch::ImageFolderExists(std::u16string_view number) const {
  const CString folder = GetImageFolder(number);
  if (folder.IsEmpty()) return FALSE;
  const DWORD attributes = GetFileAttributesW(folder);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
