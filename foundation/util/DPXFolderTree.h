#pragma once
#pragma GCC visibility push(default)
// Files and folders, and whole folder trees. The tree walkers never go through a symbolic link:
// a link inside a tree is deleted as a link, not copied, and not searched, so that nothing outside
// the tree is touched and a link that leads back into the tree cannot make them loop. Deleting and
// copying take time in proportion to what the tree holds, however deep it is.

#include "platform/core/CString.h"

// TRUE when the path (or pattern) finds an entry that is a file.
BOOL DPXFileExists(LPCWSTR path);
// TRUE when the path (or pattern, without a trailing separator) finds a folder.
BOOL DPXFolderExists(LPCWSTR path);
// Looks for a file of that name (without regard to case), first among the folder's own files,
// then in each sub-folder in turn, depth first. `out` is its full path.
BOOL DPXFindFileInTree(LPCWSTR folder, LPCWSTR name, CString& out);
// Deletes every file of the folder and its sub-folders, then the folders. A folder that is itself
// a symbolic link loses only the link. Nothing is reported: a file that cannot be deleted leaves
// its folders in place.
void DPXDeleteFolderTree(LPCWSTR folder);
// The same for what stands at `name` in an open folder: a folder with all it holds, never entered
// through a link; anything else (a link among them) deleted as itself. The folder is opened once
// and removed as DPXDeleteHeldFolderTreeAt removes it.
void DPXDeleteFolderTreeAt(int folder, const char* name);
// Deletes the tree of the folder open at `held` (the caller's descriptor, left open) through it:
// every entry unlinked beneath it, sub-folders entered through descriptors opened without
// following a link; then the emptied folder at `name` in the open folder `folder`, only while
// that name still is the folder held (the same device and inode). Whatever somebody puts at a name
// meanwhile stays where it is. TRUE when the folder held is gone from `name`.
BOOL DPXDeleteHeldFolderTreeAt(int folder, const char* name, int held);
// Test seam: called as the removal of a tree at `name` in the open folder begins (before a removal by
// name opens it), after whatever its caller checked about what stands there, and again with
// `emptied` once the walk has emptied the folder, before its name goes, so that a test can swap
// something else in or drop an entry into the folder at those moments.
using DPXTreeRemovalHook = void (*)(int folder, const char* name, bool emptied);
extern DPXTreeRemovalHook g_treeRemovalHook;
// Copies the files and sub-folders of `source` into `target` (made when missing), replacing
// files there; each copy is a new file renamed into place, with the times of its source and its
// permissions less the umask, never a set-uid, set-gid or sticky bit. Pipes, sockets and devices
// are not copied (reading one could wait for ever); the holes of a sparse file stay holes in its
// copy. A link in place of the target or of a folder in it is never written through: the copy
// fails. TRUE at once, copying nothing, when both name the same folder on disk; FALSE for a target
// inside the source and for a source that is missing. Stops at the first failure, leaving what was
// copied.
BOOL DPXCopyFolderTree(LPCWSTR source, LPCWSTR target);

// What a copy between open folders may take, and the modes of what it makes. Each bound of 0 is
// none; a copy that would pass one fails with errno EFBIG (bytes) or E2BIG (names), a file's bound
// checked on the open file before it is read and again on the size its copy takes, so a file that
// grows while it is copied counts at what was made of it.
struct DPXFolderCopyBounds {
  ULONGLONG mostFileBytes { 0 };   // bytes of any one file
  ULONGLONG mostTotalBytes { 0 };  // bytes of all files together
  ULONGLONG mostNames { 0 };       // names listed in the whole tree, of whatever kind
  unsigned fileMode { 0666 };      // the files made, less the umask (never the source's)
  unsigned folderMode { 0777 };    // the folders made, less the umask
};
// The same between two open folders (the descriptors stay the caller's), each file opened once
// beneath its folder, never through a link, and made with the modes of `bounds`.
BOOL DPXCopyFolderContents(int source, int target, const DPXFolderCopyBounds& bounds = {});
#pragma GCC visibility pop
