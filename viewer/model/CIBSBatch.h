#pragma once
// One published batch: a root folder with "DOC_CD/Database/indexhdr.dat" (the batch name and the
// names of its index fields), "DOC_CD/Database/index.dat" (one line per document) and the image
// folders under "DOC_CD/DATA". The index is read afresh for every search.
//
// Reading the index only opens it. The first search of a read goes through the file a window at a
// time, checks each line against the query before anything is built for it, and keeps the lines
// of its hits only; it looks at the disk only for the image folders of hits, each folder once. The
// whole text is read when documents are asked for by their line, or searched again in one read.

#include "foundation/util/CDPXStringList.h"
#include "platform/core/CObject.h"
#include "platform/core/CString.h"
#include "viewer/model/CIBSBlockMemory.h"
#include "viewer/model/CIBSDocument.h"
#include "viewer/model/CIBSIndexLine.h"
#include "viewer/model/CIBSIndexStream.h"
#include "viewer/model/CIBSIndexText.h"
#include "viewer/model/CIBSLineStore.h"

#include <memory>
#include <unordered_map>
#include <vector>

class CIBSBatch : public CObject {
  DECLARE_DYNCREATE(CIBSBatch)
public:
  enum { kHeaderLines = 5 };
  // The most index fields a batch may name. Real forms have some dozens, rarely hundreds; a header
  // that names more is not read, so that a disc cannot make the search dialogs build and fill
  // rows without end.
  static constexpr int kMostFields = 20000;

  CIBSBatch();
  ~CIBSBatch() override;

  // The root with its trailing separator, and the paths of the two index files.
  void SetPaths(LPCWSTR root, LPCWSTR indexPath, LPCWSTR headerPath);
  CString GetRoot() const { return m_strRoot; }
  CString GetIndexPath() const { return m_strIndexPath; }
  CString GetHeaderPath() const { return m_strHeaderPath; }

  // Empties documents and field names, then reads the header. FALSE when a line is missing, the
  // field count is not a number of 0 to kMostFields, or the names that follow are not that many.
  BOOL ReadIndexHeader();
  // TRUE after a header was refused for naming more than kMostFields fields.
  BOOL HasTooManyFields() const { return m_bTooManyFields; }
  // Whether the last read of the header, or the last opening of the index, refused its file as a
  // whole (not a plain file, or a header larger than CIBSFileCheck::kMostHeaderBytes).
  CIBSFileCheck::Refusal GetHeaderRefusal() const { return m_headerRefusal; }
  CIBSFileCheck::Refusal GetIndexRefusal() const { return m_indexRefusal; }
  // Empties the documents, then opens the index to be read: every line is a document, valid or
  // not. FALSE when the file cannot be opened.
  BOOL ReadIndex();
  // Appends the valid documents that match the query to `results` and marks them as hits;
  // answers how many. Nothing unless both the header and the index have been read. With
  // `progress` (not owned) the bytes read are counted there, and a stop asked for there ends the
  // search soon: the hits of the lines gone through until then are kept.
  int Search(LPCWSTR numberPattern, const CDPXStringList& names, const CDPXStringList& values,
             CIBSDocumentList& results, CIBSReadProgress* progress = nullptr);

  // Header line 1 to 5; the batch name is line 2. Both answer the header-read flag.
  BOOL GetHeaderLine(int line, CString& text) const;
  BOOL GetBatchName(CString& name) const { return GetHeaderLine(2, name); }
  BOOL IsHeaderRead() const { return m_bHeaderRead; }
  BOOL IsIndexRead() const { return m_bIndexRead; }
  void SetIndexRead(BOOL read) { m_bIndexRead = read; }

  int GetFieldCount() const { return m_fieldNames.GetCount(); }
  BOOL GetFieldName(int index, CString& name) const { return m_fieldNames.GetAtIndex(index, name); }
  POSITION GetFirstFieldNamePosition() const { return m_fieldNames.GetHeadPosition(); }
  BOOL GetNextFieldName(POSITION& pos, CString& name) const { return m_fieldNames.GetNext(pos, name); }
  // Empties the list and fills it with the field names in field order; answers their count.
  int GetFieldNames(CDPXStringList& names) const;
  // The index of the first field of exactly that name, -1 when there is none.
  int FindField(LPCWSTR name) const;
  // Every field of exactly that name, in field order; null when there is none.
  const std::vector<int>* FindFields(LPCWSTR name) const;

  // The documents by line; the first call after a read reads the whole index.
  int GetDocumentCount();
  CIBSDocument* GetDocument(int index);

  // The image folder of a document number: "DOC_CD/DATA/" + its last character + "/" + its two
  // characters at offset 5. Empty when the number cannot name a folder inside the batch.
  CString GetImageFolder(std::u16string_view number) const;
  // Whether that folder exists (names found without regard to case; wildcards are plain characters).
  BOOL ImageFolderExists(std::u16string_view number) const;

private:
  friend class CIBSDocument;
  class FolderCache;

  void EmptyDocuments();
  // The whole index as text, read once per read of the index; false when it cannot be read or the
  // stop was asked for in `progress`.
  bool ReadWholeText(CIBSReadProgress* progress = nullptr);
  // The document of line `index` as read last, built when it was not; `parsed` when m_parser
  // holds that line's reading already.
  CIBSDocument& DocumentOfLine(size_t index, bool parsed = false);
  // A document of this read built from the line m_parser holds.
  CIBSDocument& BuildDocument(std::string_view line);
  // The first search of a read, through the file a window at a time; -1 when the file asks to be
  // read whole instead (nothing is kept then). A stop keeps the hits found until then.
  template <class Matches>
  int SearchStream(Matches& matches, CIBSDocumentList& results);
  // Forgets the documents built during this read.
  void ForgetDocuments();

  CString m_strRoot;
  CString m_strIndexPath;
  CString m_strHeaderPath;
  CString m_strHeader[kHeaderLines];
  CDPXStringList m_fieldNames;
  // The fields by name, so that a query or a row of many fields finds each in one step.
  std::unordered_map<std::u16string, std::vector<int>> m_fieldsByName;
  // The index, opened by the read; its whole text only once it is needed (m_bWholeText).
  CIBSIndexStream m_stream;
  CIBSIndexText m_text;
  bool m_bWholeText { false };
  // The documents built during a read, in slots that stay from one read to the next (for whoever
  // still holds one) and are taken again by the next read. Those a first search built are in line
  // order, with their lines beside; others are found by their line.
  CIBSBlockList<CIBSDocument, 512> m_slots;
  size_t m_nSlots { 0 };
  std::vector<uint32_t> m_orderedLines;
  std::unordered_map<size_t, CIBSDocument*> m_byLine;
  uint32_t m_nRead { 0 };
  // The lines of the built documents with the places of their values in them; the image folders
  // looked at during the last read.
  CIBSLineStore m_lines;
  std::unique_ptr<FolderCache> m_pFolders;
  CIBSIndexLine m_parser;
  BOOL m_bHeaderRead { FALSE };
  BOOL m_bIndexRead { FALSE };
  BOOL m_bTooManyFields { FALSE };
  CIBSFileCheck::Refusal m_headerRefusal { CIBSFileCheck::refusedNone };
  CIBSFileCheck::Refusal m_indexRefusal { CIBSFileCheck::refusedNone };
};
