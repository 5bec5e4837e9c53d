#pragma once
#pragma GCC visibility push(default)
// Internal to the batch store: not part of the kernel's interface.
//
// __CQVBDEDisk: the file-system work of the batch store on native paths. The store resolves the
// job root folder and the batch name once per call (they may differ in case from the disk);
// below the batch folder every name is one the store made (eight digits, fixed extensions), so
// these helpers use the names as they stand and never scan a folder to resolve one.
//
// Whoever may write a shared store may plant links in a batch. The helpers therefore work on an
// open folder and reach every name below a batch folder through platform/core/beneath.h: opened
// once, never through a link; the listings leave out links. The path forms serve the job root and
// the batch folders themselves, which the caller names.

#include "platform/core/beneath.h"
#include "platform/core/wintypes.h"

#include <string>
#include <vector>

class __CQVBDEDisk {
public:
  // In the folder `relative` below the batch folder `batch` ("" the batch folder itself): the IDs
  // of the sub-folders named by an ID text, or of the images (files <ID>.tif, the extension in any
  // case), ascending. Links are left out. FALSE when the folder cannot be reached or read.
  static BOOL ListFolderIDs(const std::string& batch, const std::string& relative, std::vector<ULONG>& ids);
  static BOOL ListImageIDs(const std::string& batch, const std::string& relative, std::vector<ULONG>& ids);
  // The IDs of every image entry that has a file or folder in the folder, with or without ".tif".
  static BOOL ListEntryIDs(const std::string& batch, const std::string& relative, std::vector<ULONG>& ids);
  // The names of the files and folders of an image entry below the batch folder: <stem>.<anything>;
  // none when its folder is missing.
  static BOOL ListEntryFiles(const std::string& batch, const std::string& stem, std::vector<std::string>& names);
  // Renames without ever replacing an existing target (FALSE, EEXIST).
  static BOOL RenameNoReplace(const std::string& from, const std::string& to);
  static BOOL Exists(const std::string& path);
  static BOOL IsFolder(const std::string& path);
  // The mode of what stands at `relative` below the batch folder, reached without a link on the
  // way and taken as itself; 0 when nothing, S_IFLNK when a name on the way is a link or no folder
  // (what stands there is out of the store's reach).
  static unsigned ModeBelow(const std::string& batch, const std::string& relative);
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
  // RenameNoReplace between two open folders; a link is renamed as itself, never followed.
  static BOOL RenameNoReplaceAt(int fromFolder, const std::string& from, int toFolder, const std::string& to);
  // The names in an open folder but "." and "..", links among them, sorted.
  static BOOL ListNamesAt(int folder, std::vector<std::string>& names) { return beneath::List(folder, names, true); }
  // The names of an image entry's files in an open folder: <stemName>.<anything>, links among
  // them (a move refuses them), sorted.
  static BOOL ListEntryFilesAt(int folder, const std::string& stemName, std::vector<std::string>& names);
  // Deletes what stands at the name, a folder with all it holds; a link inside loses only itself.
  static void RemoveTreeAt(int folder, const std::string& name);
  // Makes the empty folder `relative` below the batch folder; FALSE when something stands there
  // or a name on the way is a link.
  static BOOL MakeFolderBelow(const std::string& batch, const std::string& relative);
};
#pragma GCC visibility pop
