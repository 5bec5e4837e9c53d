#include "foundation/util/DPXFolderTree.h"

#include "foundation/util/DPXPath.h"
#include "platform/core/CFileFind.h"
#include "platform/core/beneath.h"
#include "platform/core/fileapi.h"
#include "platform/core/fileidentity.h"
#include "platform/core/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// TRUE when the search finds an entry that `wanted` accepts.
template <class Wanted>
BOOL FindsEntry(LPCWSTR pattern, Wanted wanted) {
  if (!pattern) return FALSE;
  CFileFind find;
  for (BOOL more = find.FindFile(pattern); more;) {
    more = find.FindNextFile();
    if (!find.IsDots() && wanted(find)) return TRUE;
  }
  return FALSE;
}

// A folder to walk into: a real folder, never a link to one.
bool IsSubFolder(const CFileFind& find) { return !find.IsDots() && find.IsDirectory() && !find.IsSymbolicLink(); }

CString WithoutTrailingSeparator(CString path) {
  const int length = path.GetLength();
  if (length > 1 && (path[length - 1] == u'/' || path[length - 1] == u'\\')) path.Truncate(length - 1);
  return path;
}

using beneath::Descriptor;

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The names in an open folder, sorted, without "." and "..", links among them.
std::vector<std::string> NamesIn(int folder) {
  std::vector<std::string> names;
  beneath::List(folder, names, true);
  return names;
}

// Where a walk through a tree stands: the one folder it holds open, and the way back up. Each
// step works on the open folder by name, so a step costs the same at any depth, and however deep
// the tree, only one descriptor is held. Going up reopens the folder above through "..", which
// must still be the folder the walk came from: a tree moved while it is walked ends the walk.
class Descent {
public:
  explicit Descent(int top) : m_folder(top) {}

  int Folder() const { return m_folder.Get(); }
  size_t Depth() const { return m_above.size(); }

  // Goes into the sub-folder `name`; never through a link.
  bool Enter(const std::string& name) {
    struct stat here;
    if (::fstat(Folder(), &here) != 0) return false;
    const int below = beneath::OpenFolderAt(Folder(), name);
    if (below < 0) return false;
    m_folder.Reset(below);
    m_above.push_back({here, name});
    return true;
  }
  // Goes back to the folder above; `name` is the name this folder was entered by.
  bool Leave(std::string& name) {
    if (m_above.empty()) return false;
    const int above = ::openat(Folder(), "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (above < 0 || ::fstat(above, &st) != 0 || !SameInode(st, m_above.back().identity)) {
      if (above >= 0) ::close(above);
      return false;
    }
    m_folder.Reset(above);
    name = std::move(m_above.back().name);
    m_above.pop_back();
    return true;
  }

private:
  struct Above {
    struct stat identity;
    std::string name;
  };
  Descriptor m_folder;
  std::vector<Above> m_above;
};

// The names of each folder on the way down that are still to be done.
struct Pending {
  std::vector<std::string> names;
  size_t next { 0 };
  bool Done() const { return next >= names.size(); }
  const std::string& Take() { return names[next++]; }
};

// Removes the folder that was emptied through its descriptor by its name in the open folder only
// while the name still is that folder: anything else put at the name meanwhile stays.
bool RemoveEmptiedFolderAt(int folder, const std::string& name, const struct stat& emptied) {
  struct stat st;
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !SameInode(st, emptied)) return false;
  return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0;
}

// Deletes what the folder holds. Takes the descriptor.
void DeleteContents(int top) {
  Descent at(top);
  std::vector<Pending> pending {{NamesIn(top)}};
  for (;;) {
    if (!pending.back().Done()) {
      const std::string name = pending.back().Take();
      struct stat st;
      if (::fstatat(at.Folder(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (!S_ISDIR(st.st_mode)) {
        ::unlinkat(at.Folder(), name.c_str(), 0);
      } else if (at.Enter(name)) {
        pending.push_back({NamesIn(at.Folder())});
      }
      continue;
    }
    std::string name;
    struct stat emptied;
    if (at.Depth() == 0 || ::fstat(at.Folder(), &emptied) != 0 || !at.Leave(name)) return;
    pending.pop_back();
    RemoveEmptiedFolderAt(at.Folder(), name, emptied);
  }
}

// What a tree copy has taken so far, against its bounds; `sourceModes` gives each file its
// source's permissions (less the umask) instead of the bounds' file mode.
struct CopyBudget {
  const DPXFolderCopyBounds& bounds;
  bool sourceModes { false };
  ULONGLONG bytes { 0 };
  ULONGLONG names { 0 };

  // The names of an open folder, counted against the bound; false when they pass it.
  bool List(int folder, std::vector<std::string>& listed) {
    const ULONGLONG left = bounds.mostNames ? bounds.mostNames - names : 0;
    if (bounds.mostNames && left == 0) {
      errno = E2BIG;
      return false;
    }
    if (!beneath::List(folder, listed, true, static_cast<size_t>(left))) return false;
    names += listed.size();
    return true;
  }
};

// Copies one file from folder to folder as a new file renamed over the name, so it never writes
// through a link there nor into a file someone else holds. The source is opened once, never
// through a link and never waiting; what opens as other than a plain file (a link, a pipe, a
// device, a folder swapped in meanwhile) is not copied.
bool CopyFileAt(int from, const std::string& name, int to, CopyBudget& budget) {
  const DPXFolderCopyBounds& bounds = budget.bounds;
  Descriptor in(beneath::OpenFileAt(from, name, bounds.mostFileBytes));
  if (!in) return errno == ELOOP || errno == EINVAL || errno == EISDIR;
  struct stat st;
  if (::fstat(in.Get(), &st) != 0) return false;
  budget.bytes += static_cast<ULONGLONG>(st.st_size);
  if (bounds.mostTotalBytes && budget.bytes > bounds.mostTotalBytes) {
    errno = EFBIG;
    return false;
  }
  // The file's bound is checked again while it is read, so the one of the whole tree holds too
  // for a file that grows meanwhile.
  ULONGLONG most = bounds.mostFileBytes;
  if (bounds.mostTotalBytes) {
    const ULONGLONG left = bounds.mostTotalBytes - budget.bytes + static_cast<ULONGLONG>(st.st_size);
    most = most ? std::min(most, left) : left;
  }
  const mode_t mode = budget.sourceModes ? (st.st_mode & 0777) : bounds.fileMode;
  // The tree's one sync at its end takes the copies to the disk.
  if (!beneath::CopyFileTo(in.Get(), to, name, most, false, mode)) return false;
  if (!bounds.mostTotalBytes) return true;
  // A source that grew while it was copied counts at the size of its copy, so that the files after
  // it get only what is left of the tree's bound.
  struct stat made;
  if (::fstatat(to, name.c_str(), &made, AT_SYMLINK_NOFOLLOW) != 0) return false;
  budget.bytes += static_cast<ULONGLONG>(std::max(made.st_size, st.st_size) - st.st_size);
  return true;
}

// Copies what the folder `from` holds into the folder `to`, walking both trees side by side. Takes
// both descriptors.
bool CopyContents(int from, int to, CopyBudget& budget) {
  Descent source(from), target(to);
  std::vector<Pending> pending(1);
  if (!budget.List(from, pending.back().names)) return false;
  for (;;) {
    if (!pending.back().Done()) {
      const std::string name = pending.back().Take();
      struct stat st;
      if (::fstatat(source.Folder(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
      if (S_ISDIR(st.st_mode)) {
        if (::mkdirat(target.Folder(), name.c_str(), budget.bounds.folderMode & 0777) != 0 && errno != EEXIST) return false;
        if (!source.Enter(name) || !target.Enter(name)) return false;
        pending.emplace_back();
        if (!budget.List(source.Folder(), pending.back().names)) return false;
      } else if (S_ISREG(st.st_mode) && !CopyFileAt(source.Folder(), name, target.Folder(), budget)) {
        return false;
      }
      continue;
    }
    std::string name;
    // One sync of the target ends the copy: the journal's commit that it makes waits for the data
    // of the files already on their way and takes every new name in the tree along, so that a
    // copy that is renamed into place afterwards is whole on the disk.
    if (source.Depth() == 0) return ::fsync(target.Folder()) == 0;
    if (!source.Leave(name) || !target.Leave(name)) return false;
    pending.pop_back();
  }
}

}  // namespace

BOOL DPXFileExists(LPCWSTR path) {
  return FindsEntry(path, [](const CFileFind& find) { return !find.IsDirectory(); });
}

BOOL DPXFolderExists(LPCWSTR path) {
  return FindsEntry(path, [](const CFileFind& find) { return find.IsDirectory() != FALSE; });
}

BOOL DPXFindFileInTree(LPCWSTR folder, LPCWSTR name, CString& out) {
  out.Empty();
  CString root(folder);
  DPXAppendBackslash(root);
  if (root.IsEmpty()) return FALSE;
  const CString pattern = root + u"*.*";
  CFileFind find;
  for (BOOL more = find.FindFile(pattern); more;) {
    more = find.FindNextFile();
    if (find.IsDots() || find.IsDirectory()) continue;
    CString fileName;
    DPXGetFileNameOfPath(find.GetFilePath(), fileName);
    if (fileName.CompareNoCase(name ? name : u"") == 0) {
      out = find.GetFilePath();
      return TRUE;
    }
  }
  for (BOOL more = find.FindFile(pattern); more;) {
    more = find.FindNextFile();
    if (IsSubFolder(find) && DPXFindFileInTree(find.GetFilePath(), name, out)) return TRUE;
  }
  return FALSE;
}

void DPXDeleteFolderTree(LPCWSTR folder) {
  if (!folder) return;
  CString root(folder);
  DPXAppendBackslash(root);
  if (root.IsEmpty()) return;
  const std::string native = ResolvePath(WithoutTrailingSeparator(root));
  struct stat st;
  if (native.empty() || ::lstat(native.c_str(), &st) != 0) return;
  if (S_ISLNK(st.st_mode)) {
    ::unlink(native.c_str());
    return;
  }
  const int top = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (top < 0) return;
  DeleteContents(top);
  ::rmdir(native.c_str());
}

DPXTreeRemovalHook g_treeRemovalHook = nullptr;

void DPXDeleteFolderTreeAt(int folder, const char* name) {
  if (g_treeRemovalHook) g_treeRemovalHook(folder, name, false);
  const Descriptor top(beneath::OpenFolderAt(folder, name));
  // Anything but a folder goes as itself: unlinking a name never removes a folder.
  if (!top) {
    ::unlinkat(folder, name, 0);
    return;
  }
  DPXDeleteHeldFolderTreeAt(folder, name, top.Get());
}

BOOL DPXDeleteHeldFolderTreeAt(int folder, const char* name, int held) {
  if (g_treeRemovalHook) g_treeRemovalHook(folder, name, false);
  struct stat top;
  if (held < 0 || ::fstat(held, &top) != 0 || !S_ISDIR(top.st_mode)) return FALSE;
  const int own = ::fcntl(held, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return FALSE;
  DeleteContents(own);
  if (g_treeRemovalHook) g_treeRemovalHook(folder, name, true);
  return RemoveEmptiedFolderAt(folder, name, top) ? TRUE : FALSE;
}

BOOL DPXCopyFolderTree(LPCWSTR source, LPCWSTR target) {
  if (!source || !target) return FALSE;
  CString from(source);
  DPXAppendBackslash(from);
  CString to(target);
  DPXAppendBackslash(to);
  if (from.IsEmpty() || to.IsEmpty()) return FALSE;
  to = WithoutTrailingSeparator(to);
  const CString fromFolder = WithoutTrailingSeparator(from);
  // Identity is the folder on disk, not the spelling: /a and /A are two folders when both exist.
  if (fromFolder == to || IsSameFileW(fromFolder, to)) return TRUE;
  // Never into itself: neither by name nor through any folder above the target.
  if (to.Left(from.GetLength()) == from) return FALSE;
  for (CString above = to; !above.IsEmpty();) {
    CString parent;
    DPXGetParentFolder(above, parent);
    parent = WithoutTrailingSeparator(parent);
    if (parent.IsEmpty() || parent == above) break;
    if (IsSameFileW(fromFolder, parent)) return FALSE;
    above = parent;
  }
  Descriptor top(beneath::OpenFolder(ResolvePath(fromFolder)));
  if (top.Get() < 0) return FALSE;
  // The target is made when missing; a link in its place is not followed.
  const std::string targetNative = ResolvePath(to);
  if (::mkdir(targetNative.c_str(), 0777) != 0 && errno != EEXIST) return FALSE;
  const int into = ::open(targetNative.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (into < 0) return FALSE;
  const DPXFolderCopyBounds unbounded;
  CopyBudget budget { unbounded, true };
  return CopyContents(top.Release(), into, budget);
}

BOOL DPXCopyFolderContents(int source, int target, const DPXFolderCopyBounds& bounds) {
  const int from = ::fcntl(source, F_DUPFD_CLOEXEC, 0);
  const int to = from < 0 ? -1 : ::fcntl(target, F_DUPFD_CLOEXEC, 0);
  if (to < 0) {
    if (from >= 0) ::close(from);
    return FALSE;
  }
  CopyBudget budget { bounds };
  return CopyContents(from, to, budget);
}
