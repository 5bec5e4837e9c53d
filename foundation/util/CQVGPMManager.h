#pragma once
#pragma GCC visibility push(default)
// The ID store: named entries under one root folder, each a file or a folder (one kind per
// store). It checks names, lists, creates and deletes entries, and opens them for editing through
// a temporary working copy that is copied back on closing. Writers of one entry exclude each other
// across processes through the entry's lock file ("<entry>.lck", beside it).
//
// An entry is never lost: closing puts the edited copy in place of the entry as a whole (a file
// is replaced by rename; a folder is built beside the entry and swapped in, DPXReplaceWhole.h),
// and a copy back that fails leaves the entry as it was. What a copy back killed halfway left is
// put right by the next operation that holds the entry's lock, or that can have it at once. Names are found on disk without regard to case, and an
// entry's lock file is named after its spelling on disk, so "Layout1" and "layout1" share one
// lock.
//
// A shared store may hold what its other writers planted, and may swap any name for a link at any
// moment. Each operation opens the root once and holds it; every entry, lock file and file below
// is reached beneath that open root, never by a path again and never through a link
// (platform/core/beneath.h), and a record copies back into the root it was opened from. An entry
// is opened once and copied from what was opened: only a plain file or a real folder, never a link
// or a pipe (the open fails without waiting; links and pipes inside a folder entry are left out).
// A copy out of the store is bounded: no file of more than kMostEntryBytes (checked on the open
// file before it is read), no folder entry of more than kMostEntryTotalBytes in all or of more
// than kMostEntryNames names in its whole tree (a file counted at its size, holes included), so
// that a planted huge file or folder fills neither memory nor the disk; a file's holes stay holes
// in its copy.
// Copies carry no rights: a working copy is the caller's alone (files 0600, folders 0700), and
// what goes back into the store is made as new (files 0666, folders 0777, less the umask), never
// with a set-uid, set-gid or sticky bit and never with the mode of what it was copied from.
// Listings leave out links. A new entry is made only where nothing stands, never through a link.
//
// A store object is used by one thread at a time.

#include "foundation/util/CDPXStringList.h"
#include "foundation/util/CQVGPMIO.h"
#include "platform/core/beneath.h"

#include <string>

class CQVGPMManager : public CObject {
  DECLARE_DYNAMIC(CQVGPMManager)
public:
  enum { kindFile = 1, kindFolder = 2 };

  // Any kind other than kindFile and kindFolder makes every operation fail.
  explicit CQVGPMManager(int kind);

  // The most bytes a file entry, or a file in a folder entry, may hold: entries are small records
  // and layouts, and a bound keeps a planted huge file from filling memory or the disk.
  static constexpr ULONGLONG kMostEntryBytes = 16u << 20;
  // The most bytes of all files of a folder entry together, and the most names in its tree (files,
  // folders and whatever else is listed).
  static constexpr ULONGLONG kMostEntryTotalBytes = 64u << 20;
  static constexpr ULONGLONG kMostEntryNames = 10000;
  void SetMostEntryBytes(ULONGLONG most) { m_nMostEntryBytes = most; }
  ULONGLONG GetMostEntryBytes() const { return m_nMostEntryBytes; }
  void SetMostEntryTotal(ULONGLONG bytes, ULONGLONG names) {
    m_nMostEntryTotalBytes = bytes;
    m_nMostEntryNames = names;
  }

  void SetRootDir(LPCWSTR path) { m_strRoot = path; }
  void GetRootDir(CString& path) const { path = m_strRoot; }

  virtual BOOL IDExist(LPCWSTR name);
  virtual int MaximumLength();
  // A name, trimmed, of 1 to MaximumLength characters without any of \/:.()[]{}*?%&+-<>, '|',
  // '"' or a control character.
  virtual BOOL CheckID(LPCWSTR name);
  // Trims the name in place, then CheckID.
  virtual BOOL NormalizeID(CString& name);
  // The IDs under the root, in the order of the folder listing: entries of this store's kind whose
  // names are IDs with the store's extension (so never a lock file), each passed by OnFindID.
  // FALSE for a root of more names than an ID store holds (DPXStoreListing.h).
  virtual BOOL FindIDs(CDPXStringList& list, BOOL includeEmpty);
  // Whether a found entry is listed: always with includeEmpty, otherwise when it is not empty.
  virtual BOOL OnFindID(LPCWSTR title, LPCWSTR path, BOOL includeEmpty);

  // Makes an empty entry; FALSE when the name is taken (in any case) or another writer holds it.
  BOOL Create(LPCWSTR name);
  // TRUE when the entry is gone afterwards; FALSE for an invalid name or a lock held elsewhere.
  BOOL Delete(LPCWSTR name);
  BOOL DeleteAll();

  // Copies the entry into a new working copy for `io`, locking it unless readOnly, and runs the
  // record's OnOpen. A missing folder entry gives an empty working folder; a missing file fails.
  BOOL Open(LPCWSTR name, CQVGPMIO* io, BOOL readOnly);
  // Runs the record's OnClose, copies the working copy back (unless it was opened read-only),
  // deletes it and releases the lock. The record's own ID is used when the name is null or
  // invalid; a valid name of another ID fails and leaves the record open.
  BOOL Close(LPCWSTR name, CQVGPMIO* io);
  // As Close, without copying back.
  BOOL Discard(LPCWSTR name, CQVGPMIO* io);

  // Lists the non-empty IDs, sorted; the count. A root refused as FindIDs refuses it lists none:
  // DPXGetListingRefusal tells it from an empty store.
  int IDList_Refresh();
  int IDList_GetCount() const { return m_list.GetCount(); }
  BOOL IDList_Get(int index, CString& name) const;

  // Removes a working copy, file or folder.
  static void DeleteWorkingPath(LPCWSTR path);

protected:
  // While it lives, the store's steps work beneath one open root: the outermost operation opens
  // it (or takes the one that an open record was copied from, `from`), and the operations it calls
  // share it. Get() is -1 when the root could not be opened.
  class RootHold {
  public:
    explicit RootHold(CQVGPMManager& store, int from = -1);
    ~RootHold() { m_store.m_nRoot = m_previous; }
    RootHold(const RootHold&) = delete;
    RootHold& operator=(const RootHold&) = delete;
    int Get() const { return m_store.m_nRoot; }

  private:
    CQVGPMManager& m_store;
    int m_previous;
    beneath::Descriptor m_own;
  };

  // The entry of the ID `name` as it is named in the open root: the ID with the extension, in the
  // spelling on disk where an entry of that name exists in another case. FALSE for an invalid name.
  BOOL GetEntryName(int root, LPCWSTR name, std::string& entry);
  // IsEmpty for the entry named `entry` in the open root.
  BOOL IsEmptyAt(int root, const std::string& entry);

  // A new, empty temporary file; FALSE and an empty path on failure.
  static BOOL CreateWorkingPath(CString& path);
  // The entry's path: root + name (+ "." + extension), with the spelling on disk where an entry
  // of that name exists in another case. FALSE for an invalid name.
  BOOL GetFullPath(LPCWSTR name, CString& path);
  BOOL IsEmpty(LPCWSTR path);
  BOOL CopyToWorkingPath(LPCWSTR name, LPCWSTR workingPath);
  BOOL CopyFromWorkingPath(LPCWSTR name, LPCWSTR workingPath);

  virtual BOOL __IDExist_File(LPCWSTR name);
  virtual BOOL __IDExist_Folder(LPCWSTR name);
  virtual BOOL __FindIDs_File(CDPXStringList& list, BOOL includeEmpty);
  virtual BOOL __FindIDs_Folder(CDPXStringList& list, BOOL includeEmpty);
  virtual BOOL __Create_File(LPCWSTR name);
  virtual BOOL __Create_Folder(LPCWSTR name);
  virtual BOOL __Delete_File(LPCWSTR name);
  virtual BOOL __Delete_Folder(LPCWSTR name);
  virtual BOOL __Open_File(LPCWSTR name, CQVGPMIO* io, BOOL readOnly);
  virtual BOOL __Open_Folder(LPCWSTR name, CQVGPMIO* io, BOOL readOnly);
  virtual BOOL __Close_File(LPCWSTR name, CQVGPMIO* io);
  virtual BOOL __Close_Folder(LPCWSTR name, CQVGPMIO* io);
  virtual BOOL __Discard_File(LPCWSTR name, CQVGPMIO* io);
  virtual BOOL __Discard_Folder(LPCWSTR name, CQVGPMIO* io);

  BOOL __Open_xxxx(LPCWSTR name, CQVGPMIO* io, BOOL readOnly);
  BOOL __Close_xxxx(LPCWSTR name, CQVGPMIO* io, BOOL discard);

  // Set by derived classes; without a dot.
  CString m_strExtension;

private:
  BOOL IsKnownKind() const { return m_nKind == kindFile || m_nKind == kindFolder; }
  BOOL FindEntries(CDPXStringList& list, BOOL includeEmpty, BOOL folders);
  BOOL CreateEntry(LPCWSTR name, BOOL folder);
  BOOL DeleteEntry(LPCWSTR name, BOOL folder);
  // The trimmed extension with its dot, or empty.
  CString DottedExtension() const;
  // The ID of the entry named `name` in the root (the ID and the store's extension); FALSE for a
  // name that is no entry's, such as a lock file or a temporary name.
  BOOL EntryTitle(const std::string& name, CString& title);
  // Puts right what write-backs killed halfway left in the open root (DPXReplaceWhole.h), so that
  // an entry a dead write-back moved aside is back under its name: the leftovers of `locked`,
  // whose lock the caller holds, and those of every other entry whose lock can be had at once.
  void RecoverEntries(int root, const std::string& locked = std::string());
  BOOL CopyFromWorkingFile(int root, const std::string& entry, LPCWSTR workingPath);
  BOOL CopyFromWorkingFolder(int root, const std::string& entry, LPCWSTR workingPath);
  // The root with a trailing separator, as the paths of entries begin.
  CString RootWithSeparator() const;

  int m_nKind;
  CString m_strRoot;
  CDPXStringList m_list;
  ULONGLONG m_nMostEntryBytes { kMostEntryBytes };
  ULONGLONG m_nMostEntryTotalBytes { kMostEntryTotalBytes };
  ULONGLONG m_nMostEntryNames { kMostEntryNames };
  int m_nRoot { -1 };  // the root held by the operation under way (RootHold)
};
#pragma GCC visibility pop
