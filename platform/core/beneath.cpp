#include "platform/core/beneath.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <limits>

namespace beneath {

namespace {

// Whether the kernel resolves beneath a folder itself; learnt from the first call.
std::atomic<int> g_kernelResolves { -1 };

// Every name plain: no empty, "." or ".." name and no absolute path.
bool IsPlain(std::string_view relative) {
  if (!relative.empty() && relative.front() == '/') return false;
  for (size_t start = 0; start <= relative.size();) {
    const size_t end = std::min(relative.find('/', start), relative.size());
    const std::string_view name = relative.substr(start, end - start);
    if (name.empty() || name == "." || name == "..") return false;
    start = end + 1;
  }
  return true;
}

int Retry(int (*open)(int, const char*, int, mode_t), int at, const char* name, int flags, mode_t mode) {
  int fd;
  do {
    fd = open(at, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int PlainOpenAt(int at, const char* name, int flags, mode_t mode) { return ::openat(at, name, flags, mode); }

int KernelOpenAt(int at, const char* name, int flags, mode_t mode) {
  struct open_how how {};
  how.flags = static_cast<unsigned long long>(flags);
  how.mode = mode;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, at, name, &how, sizeof how));
}

// Opens `relative` (plain, not empty) beneath `root` with `flags` for its last name.
int OpenBeneath(int root, std::string_view relative, int flags) {
  flags |= O_CLOEXEC | O_NOFOLLOW;
  const std::string path(relative);
  if (g_kernelResolves.load(std::memory_order_relaxed) != 0) {
    const int fd = Retry(KernelOpenAt, root, path.c_str(), flags, 0);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != E2BIG)) {
      g_kernelResolves.store(1, std::memory_order_relaxed);
      // The kernel names a link on the way ELOOP, and one at the end opened as a folder ENOTDIR:
      // told as a link too (the look only chooses the error).
      struct stat st;
      if (fd < 0 && errno == ENOTDIR && ::fstatat(root, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) errno = ELOOP;
      return fd;
    }
    // Without the call (an old kernel, a filter that forbids it) every name is opened in turn.
    g_kernelResolves.store(0, std::memory_order_relaxed);
  }
  Descriptor folder;
  int at = root;
  // A link opened as a folder fails with ENOTDIR; it is told as the link it is, as the kernel's
  // resolution tells it.
  const auto opened = [&at](const std::string& name, int nameFlags) {
    const int fd = Retry(PlainOpenAt, at, name.c_str(), nameFlags, 0);
    if (fd < 0 && errno == ENOTDIR && S_ISLNK(ModeAt(at, name))) errno = ELOOP;
    return fd;
  };
  for (size_t start = 0;;) {
    const size_t end = std::min(relative.find('/', start), relative.size());
    const std::string name(relative.substr(start, end - start));
    if (end == relative.size()) return opened(name, flags);
    folder.Reset(opened(name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) return -1;
    at = folder.Get();
    start = end + 1;
  }
}

// The descriptor when it is open on an entry of the kind `wanted` (S_IFREG or S_IFDIR); closed
// and -1 otherwise.
int Checked(int fd, mode_t wanted) {
  if (fd < 0) return -1;
  struct stat st;
  int failure = ::fstat(fd, &st) != 0 ? errno : 0;
  if (!failure && (st.st_mode & S_IFMT) != wanted) failure = S_ISDIR(st.st_mode) ? EISDIR : wanted == S_IFDIR ? ENOTDIR : EINVAL;
  if (!failure) return fd;
  ::close(fd);
  errno = failure;
  return -1;
}

// The status of the plain file open at `fd` when it holds at most `most` bytes (0: no bound);
// false otherwise, with errno saying why (EISDIR, EINVAL for a pipe or device, EFBIG).
bool StatPlainFile(int fd, unsigned long long most, struct stat& st) {
  if (::fstat(fd, &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  if (most && static_cast<unsigned long long>(st.st_size) > most) {
    errno = EFBIG;
    return false;
  }
  return true;
}

// Writes all of `bytes` at `at` in the file open at `fd`.
bool WriteAllAt(int fd, std::string_view bytes, off_t at) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
    at += n;
  }
  return true;
}

// Copies the data of the file open at `in` into the new file open at `out`, run by run as the file
// system reports them (SEEK_DATA, SEEK_HOLE), so that the holes of a sparse file stay holes and its
// copy takes no more room than it; without that report the file is read whole. The copy is never
// made larger than `most` bytes (0: no bound), else EFBIG: each byte written counts at its offset,
// so a source that a writer grows far out while it is copied (a hole, then a few bytes) is refused,
// not copied at its new size however few bytes are read. The copy ends at the source's size,
// `size` when the copy began unless the source shrank meanwhile, and never before the last byte
// copied.
bool CopyData(int in, int out, off_t size, unsigned long long most) {
  char buffer[1 << 16];
  off_t end = 0;  // where the bytes copied so far end
  for (off_t at = 0;;) {
    off_t data = ::lseek(in, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // holes only, to the end
    if (data < 0 && errno != EINVAL) return false;
    const bool runs = data >= 0;
    if (!runs) data = at;
    off_t hole = runs ? ::lseek(in, data, SEEK_HOLE) : -1;
    // A run that a writer turned into a hole meanwhile is read to the end rather than looked up
    // again, so that every turn of the loop moves on.
    if (hole <= data) hole = std::numeric_limits<off_t>::max();
    for (at = data; at < hole;) {
      const size_t want = static_cast<size_t>(std::min<unsigned long long>(sizeof buffer, static_cast<unsigned long long>(hole - at)));
      const ssize_t n = ::pread(in, buffer, want, at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;
      if (most && static_cast<unsigned long long>(at + n) > most) {
        errno = EFBIG;
        return false;
      }
      if (!WriteAllAt(out, std::string_view(buffer, static_cast<size_t>(n)), at)) return false;
      at += n;
      end = at;
    }
    if (at < hole) break;  // the end of the file came before the run's
  }
  struct stat now;
  if (::fstat(in, &now) != 0) return false;
  return ::ftruncate(out, std::max(end, std::min(size, now.st_size))) == 0;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A new file of its own in the folder, under a name that starts with a dot and that nobody else
// uses; never through a link.
int CreateTemporaryAt(int folder, const std::string& name, mode_t mode, std::string& temporary) {
  static std::atomic<unsigned> counter { 0 };
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%d.%u.tmp", static_cast<int>(::getpid()), counter++);
    temporary = "." + name.substr(0, 160) + suffix;
    const int fd = Retry(PlainOpenAt, folder, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Puts the written temporary file in place of the name; deletes it on failure.
bool Commit(int folder, Descriptor& out, const std::string& temporary, const std::string& name, bool written, bool sync = true) {
  if (sync) {
    written = written && ::fsync(out.Get()) == 0;
  } else if (written) {
    ::sync_file_range(out.Get(), 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  written = ::close(out.Release()) == 0 && written;
  if (written && ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0) {
    if (sync) ::fsync(folder);
    return true;
  }
  const int failure = errno;
  ::unlinkat(folder, temporary.c_str(), 0);
  errno = failure;
  return false;
}

}  // namespace

void Descriptor::Reset(int fd) {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = fd;
}

int OpenFolder(const std::string& native) {
  return Checked(Retry(PlainOpenAt, AT_FDCWD, native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0), S_IFDIR);
}

int OpenFolderAt(int root, std::string_view relative) {
  if (relative.empty()) return Checked(Retry(PlainOpenAt, root, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0), S_IFDIR);
  if (!IsPlain(relative)) {
    errno = EINVAL;
    return -1;
  }
  return Checked(OpenBeneath(root, relative, O_RDONLY | O_DIRECTORY), S_IFDIR);
}

int OpenFileAt(int root, std::string_view relative, unsigned long long most) {
  if (relative.empty() || !IsPlain(relative)) {
    errno = EINVAL;
    return -1;
  }
  // Never waiting: a pipe's open would wait for a writer for ever.
  const int fd = Checked(OpenBeneath(root, relative, O_RDONLY | O_NONBLOCK), S_IFREG);
  struct stat st;
  if (fd < 0 || most == 0 || StatPlainFile(fd, most, st)) return fd;
  const int failure = errno;
  ::close(fd);
  errno = failure;
  return -1;
}

int OpenParentAt(int root, std::string_view relative, std::string& name) {
  const size_t slash = relative.rfind('/');
  name = std::string(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
  if (name.empty() || name == "." || name == "..") {
    errno = EINVAL;
    return -1;
  }
  return OpenFolderAt(root, slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash));
}

bool StandsAt(int folder, const std::string& name, int held) {
  struct stat open {}, named {};
  return held >= 0 && ::fstat(held, &open) == 0 && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool ReadAll(int fd, unsigned long long most, std::string& bytes) {
  bytes.clear();
  struct stat st;
  if (!StatPlainFile(fd, most, st)) return false;
  const unsigned long long size = static_cast<unsigned long long>(st.st_size);
  bytes.reserve(static_cast<size_t>(size));
  char buffer[1 << 16];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (most && bytes.size() + static_cast<size_t>(n) > most) {
      bytes.clear();
      errno = EFBIG;
      return false;
    }
    bytes.append(buffer, static_cast<size_t>(n));
    at += n;
  }
}

bool ReplaceAt(int folder, const std::string& name, std::string_view bytes, mode_t mode) {
  std::string temporary;
  Descriptor out(CreateTemporaryAt(folder, name, mode, temporary));
  if (!out) return false;
  return Commit(folder, out, temporary, name, WriteAll(out.Get(), bytes));
}

bool CopyFileTo(int in, int to, const std::string& name, unsigned long long most, bool sync, mode_t mode) {
  struct stat st;
  if (!StatPlainFile(in, most, st)) return false;
  std::string temporary;
  Descriptor out(CreateTemporaryAt(to, name, mode & 0777, temporary));
  if (!out) return false;
  bool written = CopyData(in, out.Get(), st.st_size, most);
  const struct timespec times[2] = { st.st_atim, st.st_mtim };
  written = written && ::futimens(out.Get(), times) == 0;
  return Commit(to, out, temporary, name, written, sync);
}

bool ForEachName(int folder, size_t most, const std::function<bool(const char* name, unsigned char type)>& visit) {
  // The walk takes a descriptor of its own, which closedir closes.
  const int own = Retry(PlainOpenAt, folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  DIR* dir = own < 0 ? nullptr : ::fdopendir(own);
  if (!dir) {
    if (own >= 0) ::close(own);
    return false;
  }
  size_t seen = 0;
  int failed = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      failed = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (most && seen++ == most) {
      failed = E2BIG;
      break;
    }
    if (!visit(entry->d_name, entry->d_type)) break;
  }
  ::closedir(dir);
  errno = failed;
  return failed == 0;
}

bool List(int folder, std::vector<std::string>& names, bool keepLinks, size_t most) {
  names.clear();
  const bool listed = ForEachName(folder, most, [&](const char* name, unsigned char type) {
    if (keepLinks || !(type == DT_LNK || (type == DT_UNKNOWN && S_ISLNK(ModeAt(folder, name))))) names.emplace_back(name);
    return true;
  });
  if (!listed) {
    names.clear();
    return false;
  }
  std::sort(names.begin(), names.end());
  return true;
}

unsigned ModeAt(int folder, const std::string& name) {
  struct stat st;
  return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? st.st_mode : 0;
}

bool RenameNoReplaceAt(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
  if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (ModeAt(toFolder, to)) {
    errno = EEXIST;
    return false;
  }
  return ::renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0;
}

bool RemoveFileAt(int folder, const std::string& name) {
  return S_ISREG(ModeAt(folder, name)) && ::unlinkat(folder, name.c_str(), 0) == 0;
}

std::string PathThrough(int folder, std::string_view name) {
  std::string path = "/proc/self/fd/" + std::to_string(folder);
  if (!name.empty()) path += "/" + std::string(name);
  return path;
}

int OpenFileToChangeAt(int root, std::string_view relative) {
  if (relative.empty() || !IsPlain(relative)) {
    errno = EINVAL;
    return -1;
  }
  return Checked(OpenBeneath(root, relative, O_RDWR | O_NONBLOCK), S_IFREG);
}

Replacement::Replacement(int folder, const std::string& name, mode_t mode) : m_folder(folder), m_name(name) {
  m_file.Reset(CreateTemporaryAt(folder, name, mode, m_temporary));
}

Replacement::~Replacement() {
  if (!m_file) return;
  m_file.Reset();
  ::unlinkat(m_folder, m_temporary.c_str(), 0);
}

bool Replacement::Commit() {
  if (!m_file) {
    errno = EBADF;
    return false;
  }
  return beneath::Commit(m_folder, m_file, m_temporary, m_name, true);
}

void ResolveByWalking(bool walk) { g_kernelResolves.store(walk ? 0 : -1, std::memory_order_relaxed); }

}  // namespace beneath
