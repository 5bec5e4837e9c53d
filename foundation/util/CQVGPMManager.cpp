#include "foundation/util/CQVGPMManager.h"

#include "foundation/util/CDPXTempFilename.h"
#include "foundation/util/CQVGPMLock.h"
#include "foundation/util/DPXFolderTree.h"
#include "foundation/util/DPXPath.h"
#include "foundation/util/DPXReplaceWhole.h"
#include "foundation/util/DPXStoreListing.h"
#include "platform/core/beneath.h"
#include "platform/core/fileapi.h"
#include "platform/core/paths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

IMPLEMENT_DYNAMIC(CQVGPMManager, CObject)

namespace {

constexpr LPCWSTR kForbidden = u"\\/:.()[]{}*?%&+-<>|\"";

// The folder of a working copy (the caller's own, in the temporary folder), opened, and the name
// in it.
struct EntryPlace {
  beneath::Descriptor root;
  std::string name;
};

bool Place(LPCWSTR entry, EntryPlace& place) {
  const std::string native = ResolvePath(entry);
  const size_t slash = native.rfind('/');
  if (native.empty() || slash == std::string::npos || slash + 1 == native.size()) return false;
  place.name = native.substr(slash + 1);
  place.root = beneath::Descriptor(beneath::OpenFolder(slash == 0 ? std::string("/") : native.substr(0, slash)));
  return static_cast<bool>(place.root);
}

// The last name of an entry's path.
std::string LastName(LPCWSTR path) {
  const std::string native = CString(path).ToUtf8();
  const size_t slash = native.find_last_of("/\\");
  return slash == std::string::npos ? native : native.substr(slash + 1);
}

int Duplicate(int fd) { return fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

}  // namespace

CQVGPMManager::RootHold::RootHold(CQVGPMManager& store, int from) : m_store(store), m_previous(store.m_nRoot) {
  if (from >= 0) {
    m_own.Reset(Duplicate(from));
  } else if (m_previous >= 0) {
    return;
  } else {
    const CString root = store.m_strRoot;
    m_own.Reset(beneath::OpenFolder(root.IsEmpty() ? std::string(".") : ResolvePath(root)));
  }
  store.m_nRoot = m_own.Get();
}

CQVGPMManager::CQVGPMManager(int kind) : m_nKind(kind) {}

int CQVGPMManager::MaximumLength() { return 20; }

BOOL CQVGPMManager::CheckID(LPCWSTR name) {
  CString id(name);
  id.Trim();
  if (id.IsEmpty() || id.GetLength() > MaximumLength()) return FALSE;
  for (WCHAR c : id.View()) {
    if (c < 0x20 || c == 0x7F) return FALSE;
  }
  return id.FindOneOf(kForbidden) < 0;
}

BOOL CQVGPMManager::NormalizeID(CString& name) {
  name.Trim();
  return CheckID(name);
}

CString CQVGPMManager::DottedExtension() const {
  CString extension = m_strExtension;
  extension.Trim();
  return extension.IsEmpty() ? extension : CString(u".") + extension;
}

CString CQVGPMManager::RootWithSeparator() const {
  CString root = m_strRoot;
  DPXAppendBackslash(root);
  return root;
}

BOOL CQVGPMManager::GetEntryName(int root, LPCWSTR name, std::string& entry) {
  CString id(name);
  if (!NormalizeID(id)) return FALSE;
  const CString wanted = id + DottedExtension();
  entry = wanted.ToUtf8();
  // An entry written in another case is the same entry: take its name as it is on disk, so that
  // every writer derives the same lock file from it.
  if (root < 0 || beneath::ModeAt(root, entry) != 0) return TRUE;
  // A root too full to be searched leaves the name as it is spelt.
  std::vector<std::string> names;
  beneath::List(root, names, true, DPXMostStoreNames(DPXStoreFolder::ids));
  for (const std::string& found : names) {
    if (CString::FromUtf8(found).CompareNoCase(wanted) != 0) continue;
    entry = found;
    break;
  }
  return TRUE;
}

BOOL CQVGPMManager::GetFullPath(LPCWSTR name, CString& path) {
  RootHold root(*this);
  std::string entry;
  if (!GetEntryName(root.Get(), name, entry)) return FALSE;
  path = RootWithSeparator() + CString::FromUtf8(entry);
  return TRUE;
}

BOOL CQVGPMManager::IDExist(LPCWSTR name) {
  if (!IsKnownKind()) return FALSE;
  return m_nKind == kindFile ? __IDExist_File(name) : __IDExist_Folder(name);
}

BOOL CQVGPMManager::__IDExist_File(LPCWSTR name) {
  RootHold root(*this);
  std::string entry;
  return root.Get() >= 0 && GetEntryName(root.Get(), name, entry) && S_ISREG(beneath::ModeAt(root.Get(), entry));
}

BOOL CQVGPMManager::__IDExist_Folder(LPCWSTR name) {
  RootHold root(*this);
  std::string entry;
  return root.Get() >= 0 && GetEntryName(root.Get(), name, entry) && S_ISDIR(beneath::ModeAt(root.Get(), entry));
}

BOOL CQVGPMManager::FindIDs(CDPXStringList& list, BOOL includeEmpty) {
  if (!IsKnownKind()) {
    list.RemoveAll();
    return FALSE;
  }
  return m_nKind == kindFile ? __FindIDs_File(list, includeEmpty) : __FindIDs_Folder(list, includeEmpty);
}

BOOL CQVGPMManager::__FindIDs_File(CDPXStringList& list, BOOL includeEmpty) { return FindEntries(list, includeEmpty, FALSE); }

BOOL CQVGPMManager::__FindIDs_Folder(CDPXStringList& list, BOOL includeEmpty) { return FindEntries(list, includeEmpty, TRUE); }

BOOL CQVGPMManager::FindEntries(CDPXStringList& list, BOOL includeEmpty, BOOL folders) {
  list.RemoveAll();
  RootHold root(*this);
  // A root that is not there holds no entries; one of more names than a store holds is refused.
  std::vector<std::string> names;
  if (root.Get() < 0) return TRUE;
  RecoverEntries(root.Get());
  if (!DPXListStoreFolder(root.Get(), DPXStoreFolder::ids, names)) return errno != E2BIG;
  const CString prefix = RootWithSeparator();
  for (const std::string& name : names) {
    // A link is no entry of the store, whatever it leads to (the listing leaves links out; one
    // swapped in since is no folder nor plain file either).
    const unsigned mode = beneath::ModeAt(root.Get(), name);
    if (folders ? !S_ISDIR(mode) : !S_ISREG(mode)) continue;
    CString title;
    if (EntryTitle(name, title) && OnFindID(title, prefix + CString::FromUtf8(name), includeEmpty)) list.Add(title);
  }
  return TRUE;
}

BOOL CQVGPMManager::EntryTitle(const std::string& name, CString& title) {
  // Only entries named as IDs with this store's extension: never a lock file, nor a stray or
  // temporary entry, which could not be opened by its listed name anyway.
  const CString extension = DottedExtension();
  const CString file = CString::FromUtf8(name);
  title = file;
  if (!extension.IsEmpty()) {
    const int stem = file.GetLength() - extension.GetLength();
    if (stem <= 0 || file.Mid(stem).CompareNoCase(extension) != 0) return FALSE;
    title = file.Left(stem);
  }
  CString id = title;
  return NormalizeID(id) && id == title;
}

void CQVGPMManager::RecoverEntries(int root, const std::string& locked) {
  std::map<std::string, std::vector<std::string>> leftovers;
  if (root < 0 || !DPXFindReplacementLeftovers(root, DPXStoreFolder::ids, leftovers)) return;
  for (const auto& [entry, names] : leftovers) {
    CString title;
    if (!EntryTitle(entry, title)) continue;
    // A write-back under way holds its entry's lock, and what it made is its own until it ends.
    CQVGPMLock lock;
    if (entry == locked || lock.LockFileAt(root, CString::FromUtf8(entry), 0)) DPXRecoverReplacement(root, entry, names);
  }
}

BOOL CQVGPMManager::OnFindID(LPCWSTR, LPCWSTR path, BOOL includeEmpty) {
  if (includeEmpty) return TRUE;
  RootHold root(*this);
  return !IsEmptyAt(root.Get(), LastName(path));
}

BOOL CQVGPMManager::IsEmpty(LPCWSTR path) {
  EntryPlace place;
  if (!Place(path, place)) return m_nKind != kindFile;
  return IsEmptyAt(place.root.Get(), place.name);
}

BOOL CQVGPMManager::IsEmptyAt(int root, const std::string& entry) {
  struct stat st;
  if (m_nKind == kindFile) return root >= 0 && ::fstatat(root, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
  // A folder that is not there (or is no folder) holds nothing; one name is enough to tell.
  beneath::Descriptor folder(root < 0 ? -1 : beneath::OpenFolderAt(root, entry));
  std::vector<std::string> names;
  return !folder || (beneath::List(folder.Get(), names, true, 1) && names.empty());
}

BOOL CQVGPMManager::Create(LPCWSTR name) {
  if (!IsKnownKind()) return FALSE;
  return m_nKind == kindFile ? __Create_File(name) : __Create_Folder(name);
}

BOOL CQVGPMManager::__Create_File(LPCWSTR name) { return CreateEntry(name, FALSE); }

BOOL CQVGPMManager::__Create_Folder(LPCWSTR name) { return CreateEntry(name, TRUE); }

BOOL CQVGPMManager::CreateEntry(LPCWSTR name, BOOL folder) {
  RootHold root(*this);
  std::string entry;
  if (root.Get() < 0 || !GetEntryName(root.Get(), name, entry) || beneath::ModeAt(root.Get(), entry) != 0) return FALSE;
  CQVGPMLock lock;
  if (!lock.LockFileAt(root.Get(), CString::FromUtf8(entry), 0)) return FALSE;
  RecoverEntries(root.Get(), entry);
  // Another writer may have made it before the lock was ours. A new entry or nothing: whatever
  // took the name meanwhile (a link to another user's file planted in a shared store) is neither
  // followed nor truncated.
  if (beneath::ModeAt(root.Get(), entry) != 0) return FALSE;
  if (folder) return ::mkdirat(root.Get(), entry.c_str(), 0777) == 0;
  const int fd = ::openat(root.Get(), entry.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  return fd >= 0 && ::close(fd) == 0;
}

BOOL CQVGPMManager::Delete(LPCWSTR name) {
  if (!IsKnownKind()) return FALSE;
  return m_nKind == kindFile ? __Delete_File(name) : __Delete_Folder(name);
}

BOOL CQVGPMManager::__Delete_File(LPCWSTR name) { return DeleteEntry(name, FALSE); }

BOOL CQVGPMManager::__Delete_Folder(LPCWSTR name) { return DeleteEntry(name, TRUE); }

BOOL CQVGPMManager::DeleteEntry(LPCWSTR name, BOOL folder) {
  RootHold root(*this);
  std::string entry;
  if (!GetEntryName(root.Get(), name, entry) || root.Get() < 0) return FALSE;
  CQVGPMLock lock;
  if (!lock.LockFileAt(root.Get(), CString::FromUtf8(entry), 0)) return FALSE;
  const int at = root.Get();
  RecoverEntries(at, entry);
  const unsigned mode = beneath::ModeAt(at, entry);
  if (folder) {
    // A link in a folder entry's place is deleted as itself; the folder it leads to is not entered.
    if (S_ISDIR(mode)) {
      DPXDeleteFolderTreeAt(at, entry.c_str());
    } else if (S_ISLNK(mode)) {
      ::unlinkat(at, entry.c_str(), 0);
    }
    return !S_ISDIR(beneath::ModeAt(at, entry));
  }
  if (mode != 0 && !S_ISDIR(mode)) ::unlinkat(at, entry.c_str(), 0);
  return !S_ISREG(beneath::ModeAt(at, entry));
}

BOOL CQVGPMManager::DeleteAll() {
  if (!IsKnownKind()) return FALSE;
  RootHold root(*this);
  CDPXStringList ids;
  if (!FindIDs(ids, TRUE)) return FALSE;
  CString id;
  for (int i = 0; ids.GetAtIndex(i, id); ++i) {
    if (m_nKind == kindFile) {
      __Delete_File(id);
    } else {
      __Delete_Folder(id);
    }
  }
  return TRUE;
}

BOOL CQVGPMManager::Open(LPCWSTR name, CQVGPMIO* io, BOOL readOnly) {
  if (!IsKnownKind()) return FALSE;
  return m_nKind == kindFile ? __Open_File(name, io, readOnly) : __Open_Folder(name, io, readOnly);
}

BOOL CQVGPMManager::__Open_File(LPCWSTR name, CQVGPMIO* io, BOOL readOnly) { return __Open_xxxx(name, io, readOnly); }

BOOL CQVGPMManager::__Open_Folder(LPCWSTR name, CQVGPMIO* io, BOOL readOnly) { return __Open_xxxx(name, io, readOnly); }

BOOL CQVGPMManager::__Open_xxxx(LPCWSTR name, CQVGPMIO* io, BOOL readOnly) {
  CString id(name);
  if (!NormalizeID(id)) return FALSE;
  if (!io || io->IsOpen()) return FALSE;
  RootHold root(*this);
  std::string entry;
  if (root.Get() < 0 || !GetEntryName(root.Get(), id, entry)) return FALSE;
  CString working;
  if (!CreateWorkingPath(working)) return FALSE;
  // Readers take no lock: they are never kept out, and they copy an entry that is only ever
  // replaced as a whole.
  BOOL opened = readOnly || io->m_lock.LockFileAt(root.Get(), CString::FromUtf8(entry), 0);
  if (opened) {
    RecoverEntries(root.Get(), readOnly ? std::string() : entry);
    io->m_strID = id;
    io->m_strWorkingPath = working;
    io->m_root.Reset(Duplicate(root.Get()));
    opened = io->m_root && CopyToWorkingPath(id, working) && io->Open(readOnly);
  }
  if (!opened) {
    io->m_lock.Unlock();
    io->m_root.Reset();
    io->m_strID.Empty();
    io->m_strWorkingPath.Empty();
    DeleteWorkingPath(working);
  }
  return opened;
}

BOOL CQVGPMManager::Close(LPCWSTR name, CQVGPMIO* io) {
  if (!IsKnownKind()) return FALSE;
  return m_nKind == kindFile ? __Close_File(name, io) : __Close_Folder(name, io);
}

BOOL CQVGPMManager::Discard(LPCWSTR name, CQVGPMIO* io) {
  if (!IsKnownKind()) return FALSE;
  return m_nKind == kindFile ? __Discard_File(name, io) : __Discard_Folder(name, io);
}

BOOL CQVGPMManager::__Close_File(LPCWSTR name, CQVGPMIO* io) { return __Close_xxxx(name, io, FALSE); }

BOOL CQVGPMManager::__Close_Folder(LPCWSTR name, CQVGPMIO* io) { return __Close_xxxx(name, io, FALSE); }

BOOL CQVGPMManager::__Discard_File(LPCWSTR name, CQVGPMIO* io) { return __Close_xxxx(name, io, TRUE); }

BOOL CQVGPMManager::__Discard_Folder(LPCWSTR name, CQVGPMIO* io) { return __Close_xxxx(name, io, TRUE); }

BOOL CQVGPMManager::__Close_xxxx(LPCWSTR name, CQVGPMIO* io, BOOL discard) {
  BOOL readOnly = FALSE;
  if (!io || !io->IsOpen(readOnly)) return FALSE;
  // The copy goes back into the ID it was taken from, in the root it was taken from, under that
  // ID's lock, and nowhere else.
  CString id(name);
  if (NormalizeID(id) && id.CompareNoCase(io->m_strID) != 0) return FALSE;
  io->Close(discard);
  BOOL result = TRUE;
  if (!discard && !readOnly) {
    RootHold root(*this, io->m_root.Get());
    std::string entry;
    if (root.Get() >= 0 && GetEntryName(root.Get(), io->m_strID, entry)) RecoverEntries(root.Get(), entry);
    result = root.Get() >= 0 && CopyFromWorkingPath(io->m_strID, io->m_strWorkingPath);
  }
  DeleteWorkingPath(io->m_strWorkingPath);
  io->m_strID.Empty();
  io->m_strWorkingPath.Empty();
  io->m_lock.Unlock();
  io->m_root.Reset();
  return result;
}

int CQVGPMManager::IDList_Refresh() {
  if (FindIDs(m_list, FALSE)) {
    m_list.Sort(1, FALSE);
  } else {
    m_list.RemoveAll();
  }
  return m_list.GetCount();
}

BOOL CQVGPMManager::IDList_Get(int index, CString& name) const { return m_list.GetAtIndex(index, name); }

BOOL CQVGPMManager::CreateWorkingPath(CString& path) {
  CDPXTempFilename name;
  if (!name.Create(path)) return FALSE;
  name.Detach();
  return TRUE;
}

void CQVGPMManager::DeleteWorkingPath(LPCWSTR path) {
  DPXDeleteFolderTree(path);
  DeleteFileW(path);
}

BOOL CQVGPMManager::CopyToWorkingPath(LPCWSTR name, LPCWSTR workingPath) {
  RootHold root(*this);
  std::string entry;
  EntryPlace working;
  if (!IsKnownKind() || root.Get() < 0 || !GetEntryName(root.Get(), name, entry)) return FALSE;
  // The entry is opened once, beneath the root and never through a link, and copied from what was
  // opened: a name swapped for a link at any moment leads nowhere else. An entry that is no plain
  // file or real folder, or larger than its bounds, is not copied. The copy is the caller's alone.
  if (m_nKind == kindFile) {
    beneath::Descriptor in(beneath::OpenFileAt(root.Get(), entry, m_nMostEntryBytes));
    // The copy replaces the working file as a whole; nothing is removed first.
    return in && Place(workingPath, working) &&
           beneath::CopyFileTo(in.Get(), working.root.Get(), working.name, m_nMostEntryBytes, true, 0600);
  }
  beneath::Descriptor in(beneath::OpenFolderAt(root.Get(), entry));
  if (!in && errno != ENOENT) return FALSE;
  // The working folder is made afresh where the working file was; making it fails when anything
  // took the name meanwhile, so nothing is ever copied through somebody else's link.
  DeleteWorkingPath(workingPath);
  if (!Place(workingPath, working) || ::mkdirat(working.root.Get(), working.name.c_str(), 0700) != 0) return FALSE;
  if (!in) return TRUE;
  beneath::Descriptor into(beneath::OpenFolderAt(working.root.Get(), working.name));
  DPXFolderCopyBounds bounds;
  bounds.mostFileBytes = m_nMostEntryBytes;
  bounds.mostTotalBytes = m_nMostEntryTotalBytes;
  bounds.mostNames = m_nMostEntryNames;
  bounds.fileMode = 0600;
  bounds.folderMode = 0700;
  return into && DPXCopyFolderContents(in.Get(), into.Get(), bounds);
}

BOOL CQVGPMManager::CopyFromWorkingPath(LPCWSTR name, LPCWSTR workingPath) {
  RootHold root(*this);
  std::string entry;
  if (!IsKnownKind() || root.Get() < 0 || !GetEntryName(root.Get(), name, entry)) return FALSE;
  return m_nKind == kindFile ? CopyFromWorkingFile(root.Get(), entry, workingPath) : CopyFromWorkingFolder(root.Get(), entry, workingPath);
}

BOOL CQVGPMManager::CopyFromWorkingFile(int root, const std::string& entry, LPCWSTR workingPath) {
  EntryPlace working;
  if (!Place(workingPath, working)) return FALSE;
  beneath::Descriptor in(beneath::OpenFileAt(working.root.Get(), working.name));
  // The copy replaces the entry whole (a link planted at its name included, never followed), so a
  // failure leaves the old entry. It is a new file of the store's, whatever the working copy's mode.
  return in && beneath::CopyFileTo(in.Get(), root, entry, 0, true, 0666);
}

BOOL CQVGPMManager::CopyFromWorkingFolder(int root, const std::string& entry, LPCWSTR workingPath) {
  EntryPlace working;
  if (!Place(workingPath, working)) return FALSE;
  beneath::Descriptor from(beneath::OpenFolderAt(working.root.Get(), working.name));
  if (!from) return FALSE;
  // The new folder is built beside the entry and put in its place as a whole; the old entry is
  // held before, so that what goes afterwards is that folder, through its descriptor, never
  // whatever somebody puts at a name beside it meanwhile.
  std::string staging;
  const beneath::Descriptor into(DPXMakeReplacementFolder(root, entry, staging));
  if (!into) return FALSE;
  // The store's own modes for everything made (the defaults of the bounds), and no bound: the
  // working copy is the caller's.
  if (!DPXCopyFolderContents(from.Get(), into.Get())) {
    DPXDeleteHeldFolderTreeAt(root, staging.c_str(), into.Get());
    return FALSE;
  }
  const beneath::Descriptor old(beneath::OpenFolderAt(root, entry));
  return DPXReplaceWholeAt(root, staging, into.Get(), entry, old.Get());
}
