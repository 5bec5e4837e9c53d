#pragma once
#pragma GCC visibility push(default)
// Internal to the batch store: not part of the kernel's interface.
//
// __CQVBDEDisk: the file-system work of the batch store. The job root folder is the one path the
// caller names: a call opens it once, finds the batch's name in it (which may differ in case from
// the caller's spelling) and opens the batch folder beneath it (CQVBDEBatchFolder). Below the
// batch folder every name is one the store made (eight digits, fixed extensions), so these
// helpers use the names as they stand and never scan a folder to resolve one.
//
// Whoever may write a shared store may plant links in it, the batch folder's own name included,
// and swap them in at any moment. The helpers therefore work on the batch folder held open and
// reach every name below it through platform/core/beneath.h: opened once, never through a link;
// the listings leave out links. Nothing below the job root is reached by a path.

#include "foundation/util/DPXStoreListing.h"
#include "platform/core/beneath.h"
#include "platform/core/wintypes.h"

#include <string>
#include <vector>

// A batch held open for one call: the job root folder, opened once by the path the caller names
// (links on the way to it are the caller's), and the batch folder, opened beneath it by its name
// and never through a link. A batch folder swapped for a link during the call leaves the call
// working in the folder it opened.
struct CQVBDEBatchFolder {
  using Descriptor = beneath::Descriptor;

  // Opens the job root folder `root` (native, resolved as the platform resolves paths) and the
  // batch `name` in it, found without regard to case. FALSE with errno (ELOOP when a link stands
  // at the batch's name, ENOTDIR for a file there, ENOENT when it is missing); the root stays open
  // when only the batch could not be opened.
  BOOL Open(const std::string& root, const std::string& name);
  // Opens the batch folder again beneath the root by the name Open found: a call that has taken
  // the batch's lock acts on what stands at the name the lock is for, never on what it opened
  // while it waited. FALSE (errno) as Open.
  BOOL Reopen();
  // Whether the folder held stands at `entry` in the root (itself, not a link to it).
  BOOL Stands(const std::string& entry) const;

  // The batch folder's path as the caller spells it (native, without a final '/'): only compared
  // with the paths of folders in it, never opened.
  std::string path;
  Descriptor root;
  // The batch folder's name in the root as the disk spells it.
  std::string name;
  Descriptor folder;
};

class __CQVBDEDisk {
public:
  // In the folder `relative` below the open batch folder `batch` ("" the batch folder itself): the
  // IDs of the sub-folders named by an ID text, or of the images (files <ID>.tif, the extension in
  // any case), ascending. Links are left out. FALSE when the folder cannot be reached or read, or
  // holds more names than a batch's documents, a document's pages or a page's images take
  // (DPXStoreListing.h).
  static BOOL ListFolderIDs(int batch, const std::string& relative, std::vector<ULONG>& ids);
  static BOOL ListImageIDs(int batch, const std::string& relative, std::vector<ULONG>& ids);
  // The IDs of every image entry that has a file or folder in the folder, with or without ".tif".
  static BOOL ListEntryIDs(int batch, const std::string& relative, std::vector<ULONG>& ids);
  // The names of the files and folders of an image entry below the batch folder: <stem>.<anything>;
  // none when its folder is missing.
  static BOOL ListEntryFiles(int batch, const std::string& stem, std::vector<std::string>& names);
  // The mode of what stands at `relative` below the open batch folder, reached without a link on
  // the way and taken as itself; 0 when nothing, S_IFLNK when a name on the way is a link or no
  // folder (what stands there is out of the store's reach).
  static unsigned ModeBelow(int batch, const std::string& relative);
  // The name in the open folder as the disk spells it: the name itself when something stands
  // there, else the first entry (in byte order) equal to it without regard to case, else the name
  // (also when the folder holds more names than a job root's batches).
  static std::string FindName(int folder, const std::string& name);
  // The eight digits of an ID.
  static std::string Name(ULONG id);
  // The ID of an eight-digit name on the disk, 0 for any other name.
  static ULONG NameID(const std::string& name);
  // The ID a caller names an entry by: its eight digits, blanks around them ignored.
  static BOOL EntryID(LPCWSTR name, ULONG& id);
  static std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
  }

  using Descriptor = beneath::Descriptor;

  // Opens the folder `relative` (names joined by '/'; "" opens `base` itself again) below the open
  // folder `base`, never through a link: -1 otherwise, with errno ELOOP for a link, ENOTDIR for a
  // name that is no folder, EINVAL for an empty, "." or ".." name, ENOENT for a missing one.
  static int OpenBelow(int base, const std::string& relative) { return beneath::OpenFolderAt(base, relative); }
  // The mode of what stands at the name in the folder, a link taken as itself; 0 when nothing.
  static unsigned ModeAt(int folder, const std::string& name) { return beneath::ModeAt(folder, name); }
  // A real folder (not a link to one) stands at the name.
  static BOOL IsFolderAt(int folder, const std::string& name);
  // RenameNoReplace between two open folders; a link is renamed as itself, never followed. Under
  // the batch's lock, also on a file system without renameat2's flags.
  static BOOL RenameNoReplaceAt(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
    return beneath::RenameNoReplaceAt(fromFolder, from, toFolder, to);
  }
  // The names in the open batch folder but "." and "..", links among them, sorted.
  static BOOL ListNamesAt(int batch, std::vector<std::string>& names) {
    return DPXListStoreFolder(batch, DPXStoreFolder::documents, names, true);
  }
  // The names of an image entry's files in an open folder: <stemName>.<anything>, links among
  // them (a move refuses them), sorted.
  static BOOL ListEntryFilesAt(int folder, const std::string& stemName, std::vector<std::string>& names);
  // Deletes what stands at the name, a folder with all it holds; a link inside loses only itself.
  static void RemoveTreeAt(int folder, const std::string& name);
  // Deletes the folder open at `held` with all it holds, through that descriptor, and then its
  // name in the folder only while the name still is it (DPXDeleteHeldFolderTreeAt).
  static BOOL RemoveTreeAt(int folder, const std::string& name, int held);
  // Makes the empty folder `relative` below the open batch folder; FALSE when something stands
  // there or a name on the way is a link.
  static BOOL MakeFolderBelow(int batch, const std::string& relative);
  // Clears the temporary files that killed writers left in the held folder (one of the batch's):
  // those of replacements of any file there (see CAtomicFile), and those of an image's picture
  // files (".tif", ".preview", ".thumb"), ".<image file>.<pid>.<n>.tmp". Those writers all work
  // under the batch's lock, which the caller holds, so none of the latter belongs to a write under
  // way. Only plain files go: a pipe, a link or a folder at such a name is nobody's leftover, is
  // never opened and stays.
  static void RemoveLeftoversIn(int folder);
  // The same in the batch folder and every document and page folder of the open batch, when the
  // batch bears the mark that a write below it was under way (MarkWrite) and no write is now: a
  // writer killed then may have left temporary files in a folder no later write visits.
  static void RemoveLeftoversOfDeadWrites(int batch);
  // Marks the open batch folder while a write below it is under way; the mark goes with the
  // object.
  class WriteMark {
  public:
    explicit WriteMark(int batch);
    ~WriteMark();
    WriteMark(const WriteMark&) = delete;
    WriteMark& operator=(const WriteMark&) = delete;

  private:
    int m_batch;
    bool m_made { false };
  };
};
#pragma GCC visibility pop
