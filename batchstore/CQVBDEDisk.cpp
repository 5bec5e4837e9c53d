#include "batchstore/CQVBDEDisk.h"

#include "batchstore/CQVBDEHelper.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

namespace {

// The ID of an eight-digit name, 0 when it is no ID text.
ULONG IDOfName(const char* name, size_t length) {
  if (length != 8) return 0;
  ULONG id = 0;
  for (size_t i = 0; i < 8; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    id = id * 10 + static_cast<ULONG>(name[i] - '0');
  }
  return CQVBDEHelper::IsValidID(id) ? id : 0;
}

bool IsFolderEntry(int dirFd, const dirent* entry) {
  if (entry->d_type == DT_DIR) return true;
  if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return false;
  struct stat st;
  return ::fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

template <typename Accept>
BOOL ListIDs(const std::string& folder, std::vector<ULONG>& ids, Accept accept) {
  ids.clear();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return FALSE;
  while (const dirent* entry = ::readdir(dir))
    if (ULONG id = accept(::dirfd(dir), entry)) ids.push_back(id);
  ::closedir(dir);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return TRUE;
}

// The names in an open folder that `keep` takes, sorted; never "." or "..".
template <typename Keep>
BOOL NamesIn(int folder, std::vector<std::string>& names, Keep keep) {
  names.clear();
  // The listing takes a descriptor of its own, which closedir closes.
  const int own = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = own < 0 ? nullptr : ::fdopendir(own);
  if (!dir) {
    if (own >= 0) ::close(own);
    return FALSE;
  }
  while (const dirent* entry = ::readdir(dir))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 && keep(entry->d_name))
      names.emplace_back(entry->d_name);
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return TRUE;
}

}  // namespace

BOOL __CQVBDEDisk::ListFolderIDs(const std::string& folder, std::vector<ULONG>& ids) {
  return ListIDs(folder, ids, [](int dirFd, const dirent* entry) -> ULONG {
    ULONG id = IDOfName(entry->d_name, std::strlen(entry->d_name));
    return id && IsFolderEntry(dirFd, entry) ? id : 0;
  });
}

BOOL __CQVBDEDisk::ListImageIDs(const std::string& folder, std::vector<ULONG>& ids) {
  return ListIDs(folder, ids, [](int dirFd, const dirent* entry) -> ULONG {
    size_t length = std::strlen(entry->d_name);
    if (length != 12 || ::strcasecmp(entry->d_name + 8, ".tif") != 0) return 0;
    ULONG id = IDOfName(entry->d_name, 8);
    return id && !IsFolderEntry(dirFd, entry) ? id : 0;
  });
}

BOOL __CQVBDEDisk::ListEntryIDs(const std::string& folder, std::vector<ULONG>& ids) {
  return ListIDs(folder, ids, [](int, const dirent* entry) -> ULONG {
    return std::strlen(entry->d_name) > 9 && entry->d_name[8] == '.' ? IDOfName(entry->d_name, 8) : 0;
  });
}

BOOL __CQVBDEDisk::ListEntryFiles(const std::string& stem, std::vector<std::string>& names) {
  names.clear();
  size_t slash = stem.rfind('/');
  std::string folder = slash == std::string::npos ? "." : stem.substr(0, slash);
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return errno == ENOENT ? TRUE : FALSE;
  return ListEntryFilesAt(dir.Get(), slash == std::string::npos ? stem : stem.substr(slash + 1), names);
}

BOOL __CQVBDEDisk::ListNamesAt(int folder, std::vector<std::string>& names) {
  return NamesIn(folder, names, [](const char*) { return true; });
}

BOOL __CQVBDEDisk::ListEntryFilesAt(int folder, const std::string& stemName, std::vector<std::string>& names) {
  const std::string prefix = stemName + ".";
  // The stem is digits, so comparing it without regard to case changes nothing; the whole prefix
  // is compared so that "0000000" never matches "00000001.tif".
  return NamesIn(folder, names, [&](const char* name) { return ::strncasecmp(name, prefix.c_str(), prefix.size()) == 0; });
}

BOOL __CQVBDEDisk::RenameNoReplace(const std::string& from, const std::string& to) {
  return RenameNoReplaceAt(AT_FDCWD, from, AT_FDCWD, to);
}

BOOL __CQVBDEDisk::RenameNoReplaceAt(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
  if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
  if (errno != EINVAL && errno != ENOSYS) return FALSE;
  // A file system without the flag: the batch's lock keeps other writers of the store away.
  if (ModeAt(toFolder, to)) {
    errno = EEXIST;
    return FALSE;
  }
  return ::renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0;
}

BOOL __CQVBDEDisk::Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

BOOL __CQVBDEDisk::IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string __CQVBDEDisk::Name(ULONG id) {
  char text[16];
  std::snprintf(text, sizeof text, "%08u", static_cast<unsigned>(id));
  return text;
}

ULONG __CQVBDEDisk::NameID(const std::string& name) { return IDOfName(name.c_str(), name.size()); }

BOOL __CQVBDEDisk::EntryID(LPCWSTR name, ULONG& id) {
  CString text(name ? name : u"");
  return CQVBDEHelper::ID(text.Trim(), id);
}

void __CQVBDEDisk::Descriptor::Reset() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

int __CQVBDEDisk::OpenBelow(int base, const std::string& relative) {
  Descriptor folder(::openat(base, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (size_t start = 0; folder && start < relative.size();) {
    const size_t end = std::min(relative.find('/', start), relative.size());
    const std::string name = relative.substr(start, end - start);
    if (name.empty() || name == "." || name == "..") {
      errno = EINVAL;
      return -1;
    }
    // O_NOFOLLOW refuses a link as the last name of the open, and each open has one name.
    folder = Descriptor(::openat(folder.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    start = end + 1;
  }
  return folder.Release();
}

unsigned __CQVBDEDisk::ModeAt(int folder, const std::string& name) {
  struct stat st;
  return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? st.st_mode : 0;
}

BOOL __CQVBDEDisk::IsFolderAt(int folder, const std::string& name) { return S_ISDIR(ModeAt(folder, name)); }

void __CQVBDEDisk::RemoveTreeAt(int folder, const std::string& name) {
  if (!IsFolderAt(folder, name)) {
    ::unlinkat(folder, name.c_str(), 0);
    return;
  }
  // Opened without following a link, so a folder swapped for a link meanwhile is never entered.
  Descriptor inner(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  std::vector<std::string> names;
  if (inner && ListNamesAt(inner.Get(), names))
    for (const std::string& innerName : names) RemoveTreeAt(inner.Get(), innerName);
  ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
}

BOOL __CQVBDEDisk::MakeFolderBelow(const std::string& batch, const std::string& relative) {
  Descriptor root(::open(batch.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root) return FALSE;
  const size_t slash = relative.rfind('/');
  Descriptor parent(OpenBelow(root.Get(), slash == std::string::npos ? std::string() : relative.substr(0, slash)));
  return parent && ::mkdirat(parent.Get(), relative.substr(slash == std::string::npos ? 0 : slash + 1).c_str(), 0777) == 0;
}
