#pragma once
#pragma GCC visibility push(default)
// An ordered list of plug-ins of one kind for a host program, kept in a profile file. Each entry
// has a generated name (an upper-case UUID text) and the path of its library relative to a plug-in
// root folder; each entry can keep up to ten data files (slots 0 to 9) beside the profile, named
// <profile folder><profile title>.<name>.<slot>.
//
// The profile:
//   [Plugins]
//   Plugin = <name>          one line per entry, in list order
//
//   [<name>]                 per entry
//   Path = <relative path>
//
// Relative paths never leave the root: absolute paths and paths through ".." are refused when
// they are added and skipped when a profile is loaded. No operation shows a message.

#include <memory>
#include <vector>

#include "foundation/util/CDPXBuffer.h"
#include "platform/core/CString.h"

class __CQVPLGListItem : public CObject {
  DECLARE_DYNAMIC(__CQVPLGListItem)
public:
  __CQVPLGListItem(const CString& name, const CString& path) : m_strName(name), m_strPath(path) {}

  CString m_strName;
  CString m_strPath;
};

class CQVPLGList : public CObject {
  DECLARE_DYNAMIC(CQVPLGList)
public:
  CQVPLGList() = default;
  // Data files stay.
  ~CQVPLGList() override;

  // Folders are trimmed and kept with a trailing separator.
  void SetPluginRootDir(LPCWSTR folder);
  const CString& GetPluginRootDir() const { return m_strRootDir; }
  void SetProfileDir(LPCWSTR folder);
  // Takes the file name of the text; a folder part is ignored.
  void SetProfileFilename(LPCWSTR name);
  void SetProfileFullPath(LPCWSTR path);
  void GetProfileFullPath(CString& path) const;

  int GetCount() const { return static_cast<int>(m_entries.size()); }
  // The library's full path; FALSE for a bad index.
  BOOL Get(int index, CString& path) const;
  // The first entry whose full path equals `path` without regard to case; -1 for none.
  int Find(LPCWSTR path) const;
  // Appends an entry with a new name; -1 for a library outside the root.
  int Add(LPCWSTR path);
  // Removes the entry and its data files.
  BOOL Remove(int index);

  BOOL CanMoveFirst(int index) const;
  BOOL CanMovePrev(int index) const;
  BOOL CanMoveNext(int index) const;
  BOOL CanMoveLast(int index) const;
  // The index follows the moved entry.
  BOOL MoveFirst(int& index);
  BOOL MovePrev(int& index);
  BOOL MoveNext(int& index);
  BOOL MoveLast(int& index);

  // Slots below 0 are slot 0, slots above 9 are slot 9. FALSE for a bad index.
  BOOL ResetData(int index, int slot);
  // A failed write leaves the slot's earlier file as it was.
  BOOL SetData(int index, CDPXGMemBuffer& buffer, int slot);
  // On failure the buffer is empty. Only a plain file of at most kMostDataBytes is read: a link,
  // a pipe or a larger file in the slot's place is refused unread.
  BOOL GetData(int index, CDPXGMemBuffer& buffer, int slot);
  // The most bytes of a data file read back: a plug-in's saved settings take a few kilobytes.
  static constexpr ULONGLONG kMostDataBytes = 16u << 20;

  // Writes the profile, replacing the file as a whole.
  BOOL Save();
  // Replaces the list by the profile's entries; FALSE, with an empty list, when it cannot be read.
  BOOL Load();
  // Replaces the list by the plug-ins of `type` (0: any) in the sub-folders of the root, with the
  // extension given ("so" when empty). A library found again under the same relative path keeps
  // its name, and so its data files. A failed scan, or one without a root, leaves the list empty.
  BOOL FindPlugins(DWORD type, LPCWSTR extension);

protected:
  // Adds the library when it is a plug-in of the type; FALSE ends the scan.
  virtual BOOL OnFindFile(DWORD type, LPCWSTR path);

  BOOL __CanMove(int from, int to) const;
  BOOL __Move(int from, int to);
  BOOL GetDataFileFullPath(LPCWSTR name, int slot, CString& path) const;
  BOOL GetDataFileFullPath(int index, int slot, CString& path) const;
  // FALSE for a path outside the root or one that would leave it.
  BOOL PluginFilename_PluginPath(LPCWSTR fullPath, CString& relativePath) const;
  void PluginPath_PluginFilename(LPCWSTR relativePath, CString& fullPath) const;

private:
  BOOL IsIndex(int index) const { return index >= 0 && index < GetCount(); }
  BOOL HasName(const CString& name) const;
  int Append(const CString& name, const CString& relativePath);

  CString m_strRootDir;
  CString m_strProfileDir;
  CString m_strProfileName;
  CString m_strProfileTitle;
  std::vector<std::unique_ptr<__CQVPLGListItem>> m_entries;
  // While a scan runs: the names of the entries before it, by relative path.
  std::vector<std::unique_ptr<__CQVPLGListItem>> m_previous;
};
#pragma GCC visibility pop
