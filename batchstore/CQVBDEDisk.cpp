#include "batchstore/CQVBDEDisk.h"

#include "batchstore/CQVBDEHelper.h"
#include "foundation/util/DPXFolderTree.h"
#include "foundation/util/DPXReplaceWhole.h"
#include "foundation/util/DPXStoreListing.h"
#include "platform/core/CAtomicFile.h"
#include "platform/core/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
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

// A real folder: a link to one is no entry of the store.
bool IsFolderEntry(int dirFd, const char* name, unsigned char type) {
  if (type != DT_UNKNOWN) return type == DT_DIR;
  struct stat st;
  return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// A plain file: neither a folder nor a link, a pipe or a device.
bool IsFileEntry(int dirFd, const char* name, unsigned char type) {
  if (type != DT_UNKNOWN) return type == DT_REG;
  struct stat st;
  return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// What the folder `relative` below a batch folder holds: documents in the batch folder, pages in
// a document's, images in a page's.
DPXStoreFolder KindBelow(const std::string& relative) {
  if (relative.empty()) return DPXStoreFolder::documents;
  return relative.find('/') == std::string::npos ? DPXStoreFolder::pages : DPXStoreFolder::images;
}

// The IDs `accept` finds in the folder `relative` below the batch folder, sorted, each once; none
// and FALSE for a folder of more names than its kind holds.
template <typename Accept>
BOOL ListIDs(int batch, const std::string& relative, std::vector<ULONG>& ids, Accept accept) {
  ids.clear();
  const beneath::Descriptor folder(batch < 0 ? -1 : beneath::OpenFolderAt(batch, relative));
  const bool listed = folder && DPXWalkStoreFolder(folder.Get(), KindBelow(relative), [&](const char* name, unsigned char type) {
    if (ULONG id = accept(folder.Get(), name, type)) ids.push_back(id);
    return true;
  });
  if (!listed) {
    ids.clear();
    return FALSE;
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return TRUE;
}

}  // namespace

BOOL __CQVBDEDisk::ListFolderIDs(int batch, const std::string& relative, std::vector<ULONG>& ids) {
  return ListIDs(batch, relative, ids, [](int dirFd, const char* name, unsigned char type) -> ULONG {
    ULONG id = IDOfName(name, std::strlen(name));
    return id && IsFolderEntry(dirFd, name, type) ? id : 0;
  });
}

BOOL __CQVBDEDisk::ListImageIDs(int batch, const std::string& relative, std::vector<ULONG>& ids) {
  return ListIDs(batch, relative, ids, [](int dirFd, const char* name, unsigned char type) -> ULONG {
    size_t length = std::strlen(name);
    if (length != 12 || ::strcasecmp(name + 8, ".tif") != 0) return 0;
    ULONG id = IDOfName(name, 8);
    return id && IsFileEntry(dirFd, name, type) ? id : 0;
  });
}

BOOL __CQVBDEDisk::ListEntryIDs(int batch, const std::string& relative, std::vector<ULONG>& ids) {
  return ListIDs(batch, relative, ids, [](int, const char* name, unsigned char) -> ULONG {
    return std::strlen(name) > 9 && name[8] == '.' ? IDOfName(name, 8) : 0;
  });
}

BOOL __CQVBDEDisk::ListEntryFiles(int batch, const std::string& stem, std::vector<std::string>& names) {
  names.clear();
  std::string stemName;
  Descriptor folder(batch < 0 ? -1 : beneath::OpenParentAt(batch, stem, stemName));
  if (!folder) return errno == ENOENT ? TRUE : FALSE;
  return ListEntryFilesAt(folder.Get(), stemName, names);
}

BOOL __CQVBDEDisk::ListEntryFilesAt(int folder, const std::string& stemName, std::vector<std::string>& names) {
  const std::string prefix = stemName + ".";
  if (!DPXListStoreFolder(folder, DPXStoreFolder::images, names, true)) return FALSE;
  // The stem is digits, so comparing it without regard to case changes nothing; the whole prefix
  // is compared so that "0000000" never matches "00000001.tif".
  std::erase_if(names, [&](const std::string& name) { return ::strncasecmp(name.c_str(), prefix.c_str(), prefix.size()) != 0; });
  return TRUE;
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

BOOL __CQVBDEDisk::IsFolderAt(int folder, const std::string& name) { return S_ISDIR(ModeAt(folder, name)); }

unsigned __CQVBDEDisk::ModeBelow(int batch, const std::string& relative) {
  std::string name;
  Descriptor folder(batch < 0 ? -1 : beneath::OpenParentAt(batch, relative, name));
  if (!folder) return errno == ELOOP || errno == ENOTDIR ? S_IFLNK : 0;
  return ModeAt(folder.Get(), name);
}

std::string __CQVBDEDisk::FindName(int folder, const std::string& name) {
  if (ModeAt(folder, name)) return name;
  // A folder too full to be searched leaves the name as it is spelt.
  std::vector<std::string> names;
  if (!beneath::List(folder, names, true, DPXMostStoreNames(DPXStoreFolder::batches))) return name;
  const std::u16string wanted = FoldedName(name);
  // The listing is sorted: the first match is the first in byte order.
  for (const std::string& candidate : names)
    if (FoldedName(candidate) == wanted) return candidate;
  return name;
}

void __CQVBDEDisk::RemoveTreeAt(int folder, const std::string& name) { DPXDeleteFolderTreeAt(folder, name.c_str()); }

BOOL __CQVBDEDisk::RemoveTreeAt(int folder, const std::string& name, int held) {
  return DPXDeleteHeldFolderTreeAt(folder, name.c_str(), held);
}

BOOL __CQVBDEDisk::MakeFolderBelow(int batch, const std::string& relative) {
  std::string name;
  Descriptor parent(batch < 0 ? -1 : beneath::OpenParentAt(batch, relative, name));
  return parent && ::mkdirat(parent.Get(), name.c_str(), 0777) == 0;
}

namespace {
// The mark of a write under way in a batch folder: no ID, no file of the store.
constexpr char kWriteMark[] = ".write-under-way";
}  // namespace

void __CQVBDEDisk::RemoveLeftoversIn(int folder) {
  CAtomicFile::RemoveLeftoversAt(folder);
  std::vector<std::string> names;
  if (!DPXListStoreFolder(folder, DPXStoreFolder::images, names)) return;
  for (const std::string& name : names) {
    std::string file;
    if (DPXReplacementLeftoverOf(name, file) != DPXReplacementLeftover::temporary) continue;
    const size_t dot = file.find('.');
    const std::string_view kind = dot == std::string::npos ? std::string_view() : std::string_view(file).substr(dot);
    if (dot == 8 && NameID(file.substr(0, 8)) && (kind == ".tif" || kind == ".preview" || kind == ".thumb"))
      beneath::RemoveFileAt(folder, name);
  }
}

void __CQVBDEDisk::RemoveLeftoversOfDeadWrites(int batch) {
  if (!S_ISREG(ModeAt(batch, kWriteMark))) return;
  RemoveLeftoversIn(batch);
  std::vector<ULONG> documents, pages;
  ListFolderIDs(batch, "", documents);
  for (ULONG document : documents) {
    const std::string documentName = Name(document);
    if (const Descriptor folder(beneath::OpenFolderAt(batch, documentName)); folder) RemoveLeftoversIn(folder.Get());
    ListFolderIDs(batch, documentName, pages);
    for (ULONG page : pages)
      if (const Descriptor folder(beneath::OpenFolderAt(batch, Join(documentName, Name(page)))); folder) RemoveLeftoversIn(folder.Get());
  }
  beneath::RemoveFileAt(batch, kWriteMark);
}

__CQVBDEDisk::WriteMark::WriteMark(int batch) : m_batch(batch) {
  // Never through a link, never waiting for a pipe; a mark somebody else left is taken as it is.
  const int fd = ::openat(batch, kWriteMark, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  m_made = fd >= 0;
  if (fd >= 0) ::close(fd);
}

__CQVBDEDisk::WriteMark::~WriteMark() {
  if (m_made) beneath::RemoveFileAt(m_batch, kWriteMark);
}

// ---- the batch held for a call -------------------------------------------------------------------

BOOL CQVBDEBatchFolder::Open(const std::string& rootPath, const std::string& batchName) {
  folder.Reset();
  name.clear();
  root.Reset(rootPath.empty() ? -1 : beneath::OpenFolder(ResolveNativePath(rootPath)));
  if (!root) return FALSE;
  if (batchName.empty() || batchName.find('/') != std::string::npos) {
    errno = EINVAL;
    return FALSE;
  }
  name = __CQVBDEDisk::FindName(root.Get(), batchName);
  folder.Reset(beneath::OpenFolderAt(root.Get(), name));
  return static_cast<bool>(folder);
}

BOOL CQVBDEBatchFolder::Reopen() {
  folder.Reset(root && !name.empty() ? beneath::OpenFolderAt(root.Get(), name) : -1);
  return static_cast<bool>(folder);
}

BOOL CQVBDEBatchFolder::Stands(const std::string& entry) const {
  return root && folder && beneath::StandsAt(root.Get(), entry, folder.Get());
}
