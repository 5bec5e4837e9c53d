#pragma once
#pragma GCC visibility push(default)
// The page setups of one folder, each kept as two files named by its ID: "<ID>.pagesetup", a
// profile with the record's sections (and a [Title] whose Title is a language-text key), and
// "<ID>.data", the record's data block byte for byte. Files are replaced as a whole when written.
//
// IDs are trimmed, 1 to 50 characters without any of \ / : . ( ) [ ] { } * ? % & + - < >, and
// compared without regard to case.
//
// The folder is the caller's (opened by its path on every call, links on the way to it followed);
// the files in it are never followed through a link: a link is not listed, read or written
// through, and deleting one deletes the link. A profile is read only when it is a plain file of at
// most CQVWorkgroupFile::kMostBytes, a data file only when it is one of at most kMostDataBytes;
// both are written as new files of mode 0666 less the umask. Writes and deletions are made under
// the folder's lock (CQVWorkgroupLock).

#include "batchstore/pagesetup/QVPageSetupInfo.h"

#include <string>
#include <vector>

class CQVPageSetup : public CObject {
  DECLARE_DYNCREATE(CQVPageSetup)
public:
  // A data block holds a scanner driver's settings, some kilobytes; 16 MB is far beyond them.
  static constexpr size_t kMostDataBytes = 16u << 20;

  // Stores the trimmed folder and builds the list from its ".pagesetup" files; a folder of more
  // names than such a store holds leaves no list (DPXStoreListing.h).
  void SetRootDir(LPCWSTR dir);
  CString GetRootDir() const { return m_strRootDir; }

  static BOOL CheckID(LPCWSTR id);
  static BOOL NormalizeID(CString& id);

  int GetPageSetupCount() const { return static_cast<int>(m_ids.size()); }
  int FindPageSetup(LPCWSTR id) const;
  BOOL GetPageSetupID(int index, CString& id) const;
  // The language text that the page setup's title names, or its ID; FALSE only for a bad index.
  BOOL GetPageSetupName(int index, CString& name) const;
  BOOL GetPageSetupInfoFilename(int index, CString& path) const;
  BOOL GetPageSetupDataFilename(int index, CString& path) const;

  // The entry's index; an ID that is listed already keeps its files and answers its index. With
  // `sort` the list is sorted once. -1 for an invalid ID.
  int AddPageSetup(LPCWSTR id, BOOL sort);
  // Deletes the entry and its two files. FALSE, with the last error set, when the folder's lock or
  // a deletion fails: without the lock nothing is deleted and the list stays as it was.
  BOOL DeletePageSetup(int index);
  // Every entry under one hold of the folder's lock; FALSE as above, at the first that fails.
  BOOL DeleteAllPageSetups();

  // With `info` the record is read from the profile (its data block kept); with `data` its data
  // block is replaced by the data file's bytes, or null when there is none.
  BOOL GetPageSetupInfo(int index, QVPAGESETUP_INFO& record, BOOL info, BOOL data) const;
  // With `info` the record's keys are written into the profile, the other keys of its sections and
  // its title staying (other sections are not written back);
  // with `data` the data file holds the record's block, or is removed when it has none.
  BOOL SetPageSetupInfo(int index, const QVPAGESETUP_INFO& record, BOOL info, BOOL data) const;

protected:
  BOOL BuildPageSetupList();

private:
  BOOL FileName(int index, LPCWSTR extension, CString& path) const;
  // Deletes the entry's files in the open folder `root`, whose lock is held, then the entry.
  BOOL DeleteFiles(int root, int index);
  // The name of the entry's file with the extension in the open folder `root`; empty for a bad
  // index or ID, or without a folder.
  std::string EntryFile(int root, int index, LPCWSTR extension) const;
  void Sort();

  CString m_strRootDir;
  std::vector<CString> m_ids;
};
#pragma GCC visibility pop
