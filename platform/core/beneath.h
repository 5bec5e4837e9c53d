#pragma once
#pragma GCC visibility push(default)
// Files and folders reached beneath an open folder: the one way the stores (batches, the ID
// store, layouts, folder-tree copies) touch what a shared folder holds.
//
// Whoever may write a shared folder may put a link, a pipe or a huge sparse file in place of any
// name in it, and may swap one for another at any moment. So a name is never checked and then
// opened again: it is opened once beneath a folder the caller holds open, never through a link
// (the kernel's RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where it has them, one name at a time with
// O_NOFOLLOW otherwise), the open descriptor is checked for what it must be (fstat: a plain file
// or a folder), and everything that follows (reading, listing, copying, renaming, deleting) works
// on that descriptor or on names in a folder held open.
//
// Relative paths are names joined by '/'; an empty, "." or ".." name is refused (EINVAL), an
// absolute path too. Failures set errno: ELOOP for a link on the way or at the end, ENOTDIR for a
// name on the way that is no folder, ENOENT for a missing name, EISDIR or EINVAL for an entry of
// the wrong kind (a folder where a file is wanted, or a pipe, device or socket), EFBIG for a file
// larger than its bound.

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace beneath {

// An open file or folder, closed with the object.
class Descriptor {
public:
  Descriptor() = default;
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.m_fd, -1));
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const { return m_fd; }
  explicit operator bool() const { return m_fd >= 0; }
  // Gives the descriptor up to the caller.
  int Release() { return std::exchange(m_fd, -1); }
  void Reset(int fd = -1);

private:
  int m_fd { -1 };
};

// Opens the path (the caller's own: links on it followed) as a folder; -1 otherwise.
int OpenFolder(const std::string& native);
// Opens the folder `relative` beneath the open folder `root` ("" opens `root` itself again).
int OpenFolderAt(int root, std::string_view relative);
// Opens the plain file `relative` beneath `root` for reading, without waiting (a pipe is refused,
// never waited for), and checks that it holds at most `most` bytes (0: no bound).
int OpenFileAt(int root, std::string_view relative, unsigned long long most = 0);
// Splits `relative` into the folder that holds its last name, opened beneath `root`, and that name.
int OpenParentAt(int root, std::string_view relative, std::string& name);
// Whether what is open at `held` stands at `name` in the open folder `folder` (itself, not a link
// to it): the same device and inode. A name checked so may be swapped right afterwards: removing
// or renaming by it again is safe only for what cannot hide another's data (an empty folder).
bool StandsAt(int folder, const std::string& name, int held);

// Reads the whole plain file open at `fd` from its start, refusing one of more than `most` bytes
// (0: no bound) before anything is read, and one that grows past them while it is read.
bool ReadAll(int fd, unsigned long long most, std::string& bytes);
// Writes `bytes` as the new content of `name` in the open folder: into a new file beside it,
// synced and renamed over the name, so that a link or a file of somebody else standing at the name
// is replaced, never written through, and a failure leaves what was there. The new file has the
// mode `mode` less the umask.
bool ReplaceAt(int folder, const std::string& name, std::string_view bytes, mode_t mode = 0666);
// Copies the plain file open at `in` (read from its start) to `name` in the open folder `to` as
// ReplaceAt writes, with its times. A source of more than `most` bytes (0: no bound) is refused
// with EFBIG, also one that grows past them while it is copied: the copy is then removed. The copy has the mode `mode`
// less the umask, never its source's: a set-uid file copied by its reader would otherwise run as
// the reader. The holes of a sparse file stay holes in the copy, which so takes no more room on
// the disk than its source. Without `sync` the copy is only started on its way to the disk, for a
// caller that syncs many copies at once.
bool CopyFileTo(int in, int to, const std::string& name, unsigned long long most = 0, bool sync = true, mode_t mode = 0666);

// Hands each name in an open folder but "." and ".." to `visit`, with its type as the folder says
// it (a DT_ value; DT_UNKNOWN where the file system does not say), in the folder's own order and
// keeping none, until `visit` answers false. A folder of more than `most` names (0: no bound), of
// whatever kind, fails with E2BIG at the first name past the bound, read no further: the names
// before it have been visited.
bool ForEachName(int folder, size_t most, const std::function<bool(const char* name, unsigned char type)>& visit);
// The names in an open folder, sorted, without "." and ".." and without links (unless keepLinks).
// A folder of more than `most` names (0: no bound; links count) fails with E2BIG and no names,
// read no further.
bool List(int folder, std::vector<std::string>& names, bool keepLinks = false, size_t most = 0);
// The mode of what stands at the name in the open folder, a link taken as itself; 0 when nothing.
unsigned ModeAt(int folder, const std::string& name);

// Renames `from` in the open folder `fromFolder` to `to` in `toFolder` only where nothing stands
// at `to` (EEXIST otherwise). A file system that refuses renameat2's flags (EINVAL or ENOSYS, as
// network file systems do) gets a look at `to` and a plain rename: safe only under a lock that
// keeps every other writer of those names away, which each caller holds.
bool RenameNoReplaceAt(int fromFolder, const std::string& from, int toFolder, const std::string& to);

// Deletes `name` in the open folder when it is a plain file, as a clean-up of leftovers of the
// caller's own making does: a link, a pipe, a folder or a device at the name is left as it is.
// False when nothing was deleted.
bool RemoveFileAt(int folder, const std::string& name);

// A socket's address that reaches `name` through the open folder itself, for binding and
// connecting, which have no call relative to a folder: valid in this process while the
// descriptor is open. Never a way to open a file: files are opened beneath the folder.
std::string PathThrough(int folder, std::string_view name);

// Opens the plain file `relative` beneath `root` for reading and writing in place, as OpenFileAt
// opens it for reading: never through a link, never waiting, checked with fstat to be a plain file.
int OpenFileToChangeAt(int root, std::string_view relative);

// A new content of `name` in an open folder, for writers that write through a descriptor of their
// own: a new file beside the name (mode `mode` less the umask) that Commit syncs and renames over
// the name, as ReplaceAt does. Without Commit the new file goes with the object; the name keeps
// what it held.
class Replacement {
public:
  Replacement(int folder, const std::string& name, mode_t mode = 0666);
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // The new file, open for reading and writing; -1 when it could not be made.
  int Get() const { return m_file.Get(); }
  bool Commit();

private:
  int m_folder { -1 };
  std::string m_name;
  std::string m_temporary;
  Descriptor m_file;
};

// Test seam: with `walk`, every open steps through the names one at a time, as on a kernel
// without openat2; without, the kernel's resolution is tried again.
void ResolveByWalking(bool walk);

}  // namespace beneath
#pragma GCC visibility pop
