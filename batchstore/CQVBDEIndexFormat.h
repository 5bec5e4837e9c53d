#pragma once
#pragma GCC visibility push(default)
// CQVBDEIndexFormat: index files ("batch.<n>.index", "document.<n>.index"). UTF-8 with a
// byte-order mark, lines ending in CR LF; one block per item, in list order:
//
//   [<name>]
//   Source = Manual | System | OCR | Barcode      (nothing after "= " for another source)
//   Accuracy = <0..10000>
//   "<first line of the value>"
//   "<each further line>"                         (an empty value is one line "")
//   <empty line>
//
// A value is cut into lines at CR LF, and also at a lone CR or LF, which would otherwise not
// survive reading; such a value reads back with CR LF in their place. Reading takes files of
// other editors too: LF line ends, no byte-order mark, keys it does not know.

#include "platform/core/CObject.h"
#include "platform/core/CString.h"

#include <string>

class CDPXScriptFile;
class CQVBDEIndexItemList;

class CQVBDEIndexFormat : public CObject {
  DECLARE_DYNAMIC(CQVBDEIndexFormat)
public:
  // The delimiters around every value line: both the double quote.
  static const WCHAR m_tchLeft;
  static const WCHAR m_tchRight;

  // Replaces the file whole; on failure the file that was there stays. FALSE also for an item
  // whose name holds a line break (it would not read back as one item).
  static BOOL Save(LPCWSTR path, CQVBDEIndexItemList& list);
  // The same for the entry `name` of the open folder `folder`: a link at the name is replaced, never
  // written through.
  static BOOL Save(int folder, const std::string& name, CQVBDEIndexItemList& list);
  // The most bytes an index file may hold: thousands of times the fields a form has. A larger
  // file (a sparse one too) is refused before anything of it is read.
  static constexpr ULONGLONG kMostBytes = 64u << 20;
  // Adds (or updates) an item per section of the file; the list is not emptied first. FALSE when
  // the file cannot be read, is larger than kMostBytes, or an accuracy is no number.
  static BOOL Load(LPCWSTR path, CQVBDEIndexItemList& list);
  // The same from the plain file open at `fd` (read from its start), named `path` for messages.
  static BOOL Load(int fd, LPCWSTR path, CQVBDEIndexItemList& list);

protected:
  // The line without its delimiters; FALSE, piece emptied, when it lacks them.
  static BOOL RetrieveLine(LPCWSTR line, CString& piece);

private:
  static BOOL Read(CDPXScriptFile& file, LPCWSTR path, CQVBDEIndexItemList& list);
};
#pragma GCC visibility pop
