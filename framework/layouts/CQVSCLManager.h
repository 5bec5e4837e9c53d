#pragma once
#pragma GCC visibility push(default)
// CQVSCLManager: the shared store of screen layouts, one folder per layout under a root folder
// that the caller sets (SetRootDir), built on the ID store: "<root>/<ID>/profile" holds the
// layout's keys (CQVSCLItem) and "<root>/<ID>/dockstate" its dock state; "<root>/<ID>.lck" is the
// lock file while a writer has the layout open. Several workstations may share one root.
//
// Readers take no lock, so a layout must never be seen half made or half gone: a deleted layout
// is first moved out of its place as a whole, and a read-only copy that a writer's swap or a
// deletion overtook while it was being made is made again.
//
// A layout is a real folder: a symbolic link in a layout's place is neither listed nor opened
// (for reading or writing), also when it is swapped in while the layout is opened, so that no one
// can have another user's folder copied into the store. Files that are neither files nor folders
// (pipes, devices) and links are left out of the copies, so a pipe in a layout's folder never
// holds up a reader. A layout whose profile or dock state holds more than kMostFileBytes bytes
// (also a sparse file), or is there but no plain file (a link, a pipe, a folder), is refused
// unread: it does not open (nor give a display name), and GetOpenError tells which file and why,
// so that it is never taken for a layout without keys or dock state; so is one
// whose files hold more than kMostLayoutBytes together (holes counted) or whose tree has more than
// kMostLayoutNames names. Every step works beneath the root held open (see the ID store),
// deleting included.

#include "foundation/util/CQVGPMManager.h"

class CQVSCLManager : public CQVGPMManager {
  DECLARE_DYNAMIC(CQVSCLManager)
public:
  CQVSCLManager();

  // The most bytes of a layout's profile and of its dock state: a layout's keys and a dock state
  // take a few kilobytes.
  static constexpr ULONGLONG kMostFileBytes = 1u << 20;
  // The most bytes of a layout's files together, and the most names in its folder's tree.
  static constexpr ULONGLONG kMostLayoutBytes = 4u << 20;
  static constexpr ULONGLONG kMostLayoutNames = 4096;

  // The display name of the layout at `index` of the cached ID list (CQVSCLItem::Get_DisplayName,
  // read from a read-only copy); FALSE out of range, when it cannot be opened or the name is empty.
  BOOL IDList_GetDisplayName(int index, CString& name);

  // Why the last Open failed for a file of the layout: errno as beneath.h gives it (ELOOP: a link,
  // EINVAL or EISDIR: no plain file, EFBIG: too large) for its profile or dock state; 0 when the
  // last Open did not fail for one of them. GetOpenErrorFile names that file: the root's path, the
  // layout's folder and the file's name.
  int GetOpenError() const { return m_nOpenError; }
  void GetOpenErrorFile(CString& path) const { path = m_strOpenErrorFile; }

  // Deletes the layout only while it is empty, as Create made it, checked and deleted under its
  // lock: a writer that saved into it in the meantime keeps what it saved. TRUE when it was
  // deleted.
  BOOL DeleteIfEmpty(LPCWSTR id);

protected:
  BOOL __Delete_Folder(LPCWSTR name) override;
  BOOL __Open_Folder(LPCWSTR name, CQVGPMIO* io, BOOL readOnly) override;

private:
  // Moves the folder `entry` of the open root out of the store (under a name that is no ID) and
  // deletes it there; TRUE when no folder stands at the entry's name afterwards.
  BOOL DeleteOutOfPlace(int root, const std::string& entry);
  // FALSE, noting which and why, when the profile or the dock state of the layout folder `entry`
  // of the open root is there but cannot be read.
  BOOL CheckLayoutFiles(int root, const std::string& entry);

  int m_nOpenError { 0 };
  CString m_strOpenErrorFile;
};
#pragma GCC visibility pop
