#include "foundation/util/DPXFolderTree.h"

#include "foundation/util/DPXPath.h"
#include "platform/core/CFileFind.h"
#include "platform/core/fileapi.h"
#include "platform/core/fileidentity.h"
#include "platform/core/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// A descriptor that closes itself.
class Descriptor {
public:
  explicit Descriptor(int fd = -1) : m_fd(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const { return m_fd; }
  int Release() { return std::exchange(m_fd, -1); }
  void Reset(int fd = -1) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }

private:
  int m_fd { -1 };
};

int OpenFolderAt(int at, const char* name, int extraFlags) {
  int fd;
  do {
    fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extraFlags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The names in an open folder, sorted, without "." and "..".
std::vector<std::string> NamesIn(int folder) {
  std::vector<std::string> names;
  const int listing = ::dup(folder);
  if (listing < 0) return names;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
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
    const int below = OpenFolderAt(Folder(), name.c_str(), O_NOFOLLOW);
    if (below < 0) return false;
    m_folder.Reset(below);
    m_above.push_back({here, name});
    return true;
  }
  // Goes back to the folder above; `name` is the name this folder was entered by.
  bool Leave(std::string& name) {
    if (m_above.empty()) return false;
    const int above = OpenFolderAt(Folder(), "..", O_NOFOLLOW);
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
    if (at.Depth() == 0 || !at.Leave(name)) return;
    pending.pop_back();
    ::unlinkat(at.Folder(), name.c_str(), AT_REMOVEDIR);
  }
}

bool WriteAll(int fd, const char* bytes, size_t size) {
  while (size) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A new file of its own in the folder, under a name no one else uses.
int CreateTemporaryAt(int folder, std::string& name) {
  static std::atomic<unsigned> counter { 0 };
  for (int attempt = 0; attempt < 100; ++attempt) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, ".copy.%d.%u.tmp", static_cast<int>(::getpid()), counter++);
    const int fd = ::openat(folder, buffer, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      name = buffer;
      return fd;
    }
    if (errno != EEXIST && errno != EINTR) return -1;
  }
  return -1;
}

// Copies one file from folder to folder. The copy is written as a new file and renamed over the
// name, so it never writes through a link there nor into a file someone else holds. Anything that
// opens as other than a file (a pipe, a device) is not copied: reading it could wait for ever.
bool CopyFileAt(int from, const std::string& name, int to) {
  Descriptor in(::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (in.Get() < 0) return errno == ELOOP;
  if (::fstat(in.Get(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) return true;
  std::string temporary;
  Descriptor out(CreateTemporaryAt(to, temporary));
  if (out.Get() < 0) return false;
  bool copied = true;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(in.Get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      copied = n == 0;
      break;
    }
    if (!WriteAll(out.Get(), buffer.data(), static_cast<size_t>(n))) {
      copied = false;
      break;
    }
  }
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  copied = copied && ::fchmod(out.Get(), st.st_mode & 07777) == 0 && ::futimens(out.Get(), times) == 0;
  // The disk starts writing the copy now; the copy as a whole waits for it once, at its end.
  if (copied) ::sync_file_range(out.Get(), 0, 0, SYNC_FILE_RANGE_WRITE);
  copied = ::close(out.Release()) == 0 && copied;
  // A leftover folder of that name is not replaced; the copy fails instead.
  if (copied && ::renameat(to, temporary.c_str(), to, name.c_str()) == 0) return true;
  ::unlinkat(to, temporary.c_str(), 0);
  return false;
}

// Copies what the folder `from` holds into the folder `to`, walking both trees side by side. Takes
// both descriptors.
bool CopyContents(int from, int to) {
  Descent source(from), target(to);
  std::vector<Pending> pending {{NamesIn(from)}};
  for (;;) {
    if (!pending.back().Done()) {
      const std::string name = pending.back().Take();
      struct stat st;
      if (::fstatat(source.Folder(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
      if (S_ISDIR(st.st_mode)) {
        if (::mkdirat(target.Folder(), name.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (!source.Enter(name) || !target.Enter(name)) return false;
        pending.push_back({NamesIn(source.Folder())});
      } else if (S_ISREG(st.st_mode) && !CopyFileAt(source.Folder(), name, target.Folder())) {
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
  const int top = OpenFolderAt(AT_FDCWD, native.c_str(), O_NOFOLLOW);
  if (top < 0) return;
  DeleteContents(top);
  ::rmdir(native.c_str());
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
  Descriptor top(OpenFolderAt(AT_FDCWD, ResolvePath(fromFolder).c_str(), 0));
  if (top.Get() < 0) return FALSE;
  // The target is made when missing; a link in its place is not followed.
  const std::string targetNative = ResolvePath(to);
  if (::mkdir(targetNative.c_str(), 0777) != 0 && errno != EEXIST) return FALSE;
  const int into = OpenFolderAt(AT_FDCWD, targetNative.c_str(), O_NOFOLLOW);
  if (into < 0) return FALSE;
  return CopyContents(top.Release(), into);
}
