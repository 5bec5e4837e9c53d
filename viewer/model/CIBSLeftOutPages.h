#pragma once
// The pages an output (printing, the PDF file, e-mail) had to leave out, with why, and the text
// that tells the user which they were. An output leaves out a page it is not allowed to read (a
// link, a file outside its batch, a page too large to decode) or cannot read, and goes on with the
// others; the user learns of each such page by its number and its file's name, never by an empty
// name.
//
// Not guarded: one output fills its own record, on one thread at a time.

#include "platform/core/CString.h"
#include "viewer/model/CIBSImage.h"

#include <vector>

class CIBSLeftOutPages {
public:
  // What an output learns of the 1-based image `number` it got no usable file for: the name of the
  // page's file (no folder; empty when there is none) and why it is refused (refusalNone when its
  // file looks sound).
  using DescribeProc = CIBSImage::Refusal (*)(void* context, int number, CString& name);

  // A reason of refusalNone counts as unreadable: the page was left out all the same. An unreadable
  // page is told as missing when no file is at `name` (its full path), else as damaged. Only the
  // last part of `name` is kept, so that no folder of a disc shows.
  void Add(int number, const CString& name, CIBSImage::Refusal reason);
  // Adds the page as `describe` tells it; without a function, by its number alone.
  void Add(int number, DescribeProc describe, void* context);
  BOOL IsEmpty() const { return m_pages.empty(); }
  // Whether every page was left out for the same kind of reason as `reason` (any unsupported kind
  // of page counts as one); FALSE without pages.
  BOOL AllLeftOutFor(CIBSImage::Refusal reason) const;
  int GetCount() const { return static_cast<int>(m_pages.size()); }
  void RemoveAll() { m_pages.clear(); }

  // Whether a plain file is at `path` (one that cannot be read is then damaged, not missing).
  static BOOL IsFileThere(const CString& path);
  // One page as a line of a message: "page 2 (00012002.TIF), a link or a file outside its batch".
  // An unreadable page is told as damaged with `present`, else as missing; without a name, as
  // unreadable.
  static CString DescribePage(int number, const CString& name, CIBSImage::Refusal reason, BOOL present = FALSE);
  // The text of `key` with "<%pages%>" replaced by a line per page; past kMostLines pages, the rest
  // are counted on one more line.
  CString Message(LPCWSTR key) const;
  static constexpr int kMostLines = 12;

private:
  struct Page {
    int number { 0 };
    CString name;
    CIBSImage::Refusal reason { CIBSImage::refusalUnreadable };
    BOOL present { FALSE };  // a file is there, though it cannot be read
  };
  std::vector<Page> m_pages;
};
