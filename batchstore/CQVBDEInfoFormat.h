#pragma once
#pragma GCC visibility push(default)
// The info files of the batch store: small script files beside a batch ("batch.info"), a document
// ("document.info", naming the document type) and an image ("<image>.info", holding its remark
// type). The store opens them on the right path (CQVBDEFS::Connect...InfoFile); a missing file
// stays empty and is made by the first change, which is saved at once.
//
// The typed setters are read-modify-write: under the file's lock they read the file again, change
// their key and save, so that two processes setting keys of one file keep each other's changes.
// They refuse a file that is a link or no plain file: what they read goes back into the store, and
// a link planted in a shared store would bring another user's file into it.
//
// The folder that holds an info file is opened once, when the file is opened, and never through a
// link; every later read, lock and save of the file works in that open folder, so a folder or file
// swapped for a link afterwards leads nowhere else. The file itself is opened without following a
// link and read only when it is a plain file of at most kMostBytes bytes (a larger one, also a
// sparse one, is refused unread and IsTooLarge tells so): the reads see no keys, the setters fail.

#include "foundation/util/CDPXScriptFile.h"
#include "platform/core/beneath.h"

#include <string>

class CQVBDEInfoFormat : public CDPXScriptFile {
  DECLARE_DYNAMIC(CQVBDEInfoFormat)
public:
  // Info files hold a few keys; a megabyte is thousands of times what they need.
  static constexpr ULONGLONG kMostBytes = 1u << 20;

  CQVBDEInfoFormat();
  // Opens the file at the path: its folder is the caller's (links on the way to it followed), the
  // file's own name is never followed. FALSE when the file cannot be read (a missing file stays
  // empty and is made by the first change).
  BOOL Open(LPCWSTR path);
  // Opens the file `relative` (names joined by '/') beneath the open folder `root` (the caller's,
  // which may be closed afterwards), never through a link; `path` is the file's path as callers
  // see it. Without a folder (-1) the file reads as empty and is never saved. FALSE when it
  // cannot be read; the folder that holds it is then still used when it could be opened.
  BOOL OpenBeneath(int root, const std::string& relative, LPCWSTR path);
  // Whether the folder that holds the file was reached: FALSE when a name on the way below the
  // root is a link, no folder or missing.
  BOOL IsReachable() const { return static_cast<bool>(m_folder); }
  // Why it was not (errno: ELOOP for a link, ENOTDIR, ENOENT); 0 when it was.
  int GetFolderError() const { return m_nFolderError; }

protected:
  // Reads the file again, sets the key and saves, under the file's lock.
  BOOL _SetLocked(LPCWSTR section, LPCWSTR key, LPCWSTR value);
  BOOL OpenSource(CDPXStdioFile& file, const CString& path) override;
  BOOL WriteTarget(const CString& path, const std::string& bytes) override;

private:
  beneath::Descriptor m_folder;
  std::string m_name;
  int m_nFolderError { 0 };
  // Why the last read failed (errno); 0 after a read that succeeded.
  int m_nReadError { 0 };
};

// No keys of its own: callers use the script-file operations.
class CQVBDEBatchInfoFormat : public CQVBDEInfoFormat {
  DECLARE_DYNAMIC(CQVBDEBatchInfoFormat)
};

class CQVBDEDocumentInfoFormat : public CQVBDEInfoFormat {
  DECLARE_DYNAMIC(CQVBDEDocumentInfoFormat)
public:
  // "Type" in section "Document Type", trimmed.
  BOOL SetDocumentType(LPCWSTR type);
  // Empty when there is none; always TRUE.
  BOOL GetDocumentType(CString& type);
};

class CQVBDEImageInfoFormat : public CQVBDEInfoFormat {
  DECLARE_DYNAMIC(CQVBDEImageInfoFormat)
public:
  // Remark types: 0 (none stored), 1 to 6 (described in the workgroup's "RemarkTypes.dps"), and
  // 999, which stands for every other value.
  static BOOL IsValidRemarkType(int type) { return (type >= 0 && type <= 6) || type == 999; }
  // "Type" in section "Remark"; an invalid type is stored as 999.
  BOOL SetRemarkType(int type);
  // 0 when absent or not a number, 999 for a number that is no valid type; always TRUE.
  BOOL GetRemarkType(int& type);

  // The description of a type 1 to 6 ("Desc" in section "TYPE_<n>" of the workgroup's
  // "RemarkTypes.dps"); without one stored, the kernel's text "REMARKTYPE_DEFAULTDESC_TYPE_<n>".
  // Other types have none: empty. A stored empty description stays empty. The file is reached
  // as the store's info files are: its Sys folder beneath the workgroup folder, neither through
  // a link, and read only within kMostBytes.
  static void GetRemarkDesc(int type, CString& description);
  // Stores the description of a type 1 to 6, making the workgroup's folders when missing; other
  // types are left alone.
  static void SetRemarkDesc(int type, LPCWSTR text);

protected:
  // "RemarkTypes.dps" in the workgroup's Sys folder and the type's section; FALSE, both emptied,
  // for a type other than 1 to 6 or when there is no workgroup.
  static BOOL GetRemarkDescFile(int type, CString& path, BOOL createFolders, CString& section);
  // Opens "RemarkTypes.dps" into `file`, making the Sys folder when `create` and it is missing;
  // FALSE as GetRemarkDescFile, or when a folder on the way is a link or no folder.
  static BOOL OpenRemarkDescFile(int type, BOOL create, CQVBDEImageInfoFormat& file, CString& section);
};
#pragma GCC visibility pop
