#include "framework/layouts/CQVSCLManager.h"

#include "foundation/util/CQVGPMLock.h"
#include "foundation/util/DPXFolderTree.h"
#include "foundation/util/DPXPath.h"
#include "framework/layouts/CQVSCLItem.h"
#include "platform/core/beneath.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

IMPLEMENT_DYNAMIC(CQVSCLManager, CQVGPMManager)

CQVSCLManager::CQVSCLManager() : CQVGPMManager(kindFolder) {
  SetMostEntryBytes(kMostFileBytes);
  SetMostEntryTotal(kMostLayoutBytes, kMostLayoutNames);
}

BOOL CQVSCLManager::IDList_GetDisplayName(int index, CString& name) {
  name.Empty();
  CString id;
  if (!IDList_Get(index, id)) return FALSE;
  CQVSCLItem item;
  if (!Open(id, &item, TRUE)) return FALSE;
  item.Get_DisplayName(name);
  Close(id, &item);
  return !name.IsEmpty();
}

BOOL CQVSCLManager::DeleteIfEmpty(LPCWSTR id) {
  RootHold root(*this);
  std::string entry;
  if (root.Get() < 0 || !GetEntryName(root.Get(), id, entry)) return FALSE;
  CQVGPMLock lock;
  if (!lock.LockFileAt(root.Get(), CString::FromUtf8(entry), 0) || !S_ISDIR(beneath::ModeAt(root.Get(), entry)) ||
      !IsEmptyAt(root.Get(), entry))
    return FALSE;
  return DeleteOutOfPlace(root.Get(), entry);
}

BOOL CQVSCLManager::__Delete_Folder(LPCWSTR name) {
  RootHold root(*this);
  std::string entry;
  if (root.Get() < 0 || !GetEntryName(root.Get(), name, entry)) return FALSE;
  CQVGPMLock lock;
  if (!lock.LockFileAt(root.Get(), CString::FromUtf8(entry), 0)) return FALSE;
  const unsigned mode = beneath::ModeAt(root.Get(), entry);
  // A link in a layout's place goes as itself; what it leads to is never entered.
  if (S_ISLNK(mode)) ::unlinkat(root.Get(), entry.c_str(), 0);
  return !S_ISDIR(mode) || DeleteOutOfPlace(root.Get(), entry);
}

BOOL CQVSCLManager::DeleteOutOfPlace(int root, const std::string& entry) {
  // A name with a dot is never an ID; it is taken only where nothing stands, so that neither a
  // folder nor a link somebody put there is replaced.
  static std::atomic<unsigned> counter { 0 };
  // The layout is held before it is moved aside: what is deleted is that folder, through the
  // descriptor, never whatever somebody puts at the aside name meanwhile.
  const beneath::Descriptor held(beneath::OpenFolderAt(root, entry));
  if (!held) return FALSE;
  std::string gone;
  bool moved = false;
  for (int attempt = 0; !moved && attempt < 100; ++attempt) {
    gone = ".dl" + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".del";
    moved = beneath::RenameNoReplaceAt(root, entry, root, gone);
    if (!moved && errno != EEXIST) break;
  }
  if (moved) DPXDeleteHeldFolderTreeAt(root, gone.c_str(), held.Get());
  return moved && !S_ISDIR(beneath::ModeAt(root, entry));
}

namespace {
// What changes when a folder is swapped or deleted at its path: the folder itself, or a file in it.
// The entry itself is looked at, not what a link there leads to.
struct FolderMark {
  bool there = false;
  bool link = false;
  dev_t device {};
  ino_t inode {};
  struct timespec changed {};
  bool operator==(const FolderMark& o) const {
    return there == o.there && (!there || (link == o.link && device == o.device && inode == o.inode &&
                                           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec));
  }
};

FolderMark MarkOf(int root, const std::string& entry) {
  FolderMark mark;
  struct stat st {};
  if (root < 0 || ::fstatat(root, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return mark;
  mark.there = true;
  mark.link = S_ISLNK(st.st_mode);
  mark.device = st.st_dev;
  mark.inode = st.st_ino;
  mark.changed = st.st_mtim;
  return mark;
}
}  // namespace

BOOL CQVSCLManager::CheckLayoutFiles(int root, const std::string& entry) {
  // A layout folder that does not open is the store's to refuse; a file not there is a layout
  // without it yet.
  const beneath::Descriptor layout(beneath::OpenFolderAt(root, entry));
  for (const char* file : { "profile", "dockstate" }) {
    if (!layout || !beneath::ModeAt(layout.Get(), file) || beneath::Descriptor(beneath::OpenFileAt(layout.Get(), file, kMostFileBytes)))
      continue;
    m_nOpenError = errno;
    GetRootDir(m_strOpenErrorFile);
    DPXAppendBackslash(m_strOpenErrorFile);
    m_strOpenErrorFile += CString::FromUtf8(entry.c_str()) + u"/" + CString::FromUtf8(file);
    return FALSE;
  }
  return TRUE;
}

BOOL CQVSCLManager::__Open_Folder(LPCWSTR name, CQVGPMIO* io, BOOL readOnly) {
  m_nOpenError = 0;
  m_strOpenErrorFile.Empty();
  RootHold root(*this);
  std::string entry;
  if (!io || root.Get() < 0 || !GetEntryName(root.Get(), name, entry) || !CheckLayoutFiles(root.Get(), entry)) return FALSE;
  // The store copies the layout from the folder it opened, never through a link. The marks before
  // and after the copy tell when a writer's swap or a deletion overtook the copy meanwhile.
  for (int attempt = 0; attempt < 50; ++attempt) {
    const FolderMark before = MarkOf(root.Get(), entry);
    if (!CQVGPMManager::__Open_Folder(name, io, readOnly)) return FALSE;
    if (MarkOf(root.Get(), entry) == before) return TRUE;
    Discard(name, io);
  }
  return FALSE;
}
