#include "foundation/util/CQVGPMManager.h"

#include "foundation/util/CDPXTempFilename.h"
#include "foundation/util/DPXFolderTree.h"
#include "foundation/util/DPXPath.h"
#include "platform/core/CFileFind.h"
#include "platform/core/beneath.h"
#include "platform/core/fileapi.h"
#include "platform/core/paths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

IMPLEMENT_DYNAMIC(CQVGPMManager, CObject)

namespace {

constexpr LPCWSTR kForbidden = u"\\/:.()[]{}*?%&+-<>|\"";

// The folder of an entry (the root, the caller's) or of a working copy, opened, and the name in it.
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

}  // namespace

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

BOOL CQVGPMManager::GetFullPath(LPCWSTR name, CString& path) {
  CString id(name);
  if (!NormalizeID(id)) return FALSE;
  CString root = m_strRoot;
  DPXAppendBackslash(root);
  const CString wanted = id + DottedExtension();
  path = root + wanted;
  // An entry written in another case is the same entry: take its name as it is on disk, so that
  // every writer derives the same lock file from it.
  CFileFind find;
  BOOL more = find.FindFile(path);
  while (more) {
    more = find.FindNextFile();
    const CString found = find.GetFileName();
    if (found.CompareNoCase(wanted) != 0) continue;
    path = root + found;
    if (found == wanted) break;
  }
  return TRUE;
}

BOOL CQVGPMManager::IDExist(LPCWSTR name) {
  if (!IsKnownKind()) return FALSE;
  return m_nKind == kindFile ? __IDExist_File(name) : __IDExist_Folder(name);
}

BOOL CQVGPMManager::__IDExist_File(LPCWSTR name) {
  CString path;
  return GetFullPath(name, path) && DPXFileExists(path);
}

BOOL CQVGPMManager::__IDExist_Folder(LPCWSTR name) {
  CString path;
  return GetFullPath(name, path) && DPXFolderExists(path);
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
  CString root = m_strRoot;
  DPXAppendBackslash(root);
  const CString extension = DottedExtension();
  CFileFind find;
  BOOL more = find.FindFile(root + (extension.IsEmpty() ? CString(u"*.*") : CString(u"*") + extension));
  while (more) {
    more = find.FindNextFile();
    // A link is no entry of the store, whatever it leads to.
    if (find.IsDots() || find.IsSymbolicLink() || (find.IsDirectory() ? !folders : folders)) continue;
    // Only entries named as IDs with this store's extension: never a lock file, nor a stray or
    // temporary entry, which could not be opened by its listed name anyway.
    const CString title = find.GetFileTitle();
    CString id = title;
    if (!NormalizeID(id) || id != title || find.GetFileName().CompareNoCase(title + extension) != 0) continue;
    if (OnFindID(title, find.GetFilePath(), includeEmpty)) list.Add(title);
  }
  return TRUE;
}

BOOL CQVGPMManager::OnFindID(LPCWSTR title, LPCWSTR path, BOOL includeEmpty) {
  return includeEmpty || !IsEmpty(path);
}

BOOL CQVGPMManager::IsEmpty(LPCWSTR path) {
  if (m_nKind == kindFile) {
    CFileStatus status;
    return CFile::GetStatus(path, status) && status.m_size == 0;
  }
  CFileFind find;
  BOOL more = find.FindFile(CString(path) + u"/*.*");
  while (more) {
    more = find.FindNextFile();
    if (!find.IsDots()) return FALSE;
  }
  return TRUE;
}

BOOL CQVGPMManager::Create(LPCWSTR name) {
  if (!IsKnownKind()) return FALSE;
  return m_nKind == kindFile ? __Create_File(name) : __Create_Folder(name);
}

BOOL CQVGPMManager::__Create_File(LPCWSTR name) { return CreateEntry(name, FALSE); }

BOOL CQVGPMManager::__Create_Folder(LPCWSTR name) { return CreateEntry(name, TRUE); }

BOOL CQVGPMManager::CreateEntry(LPCWSTR name, BOOL folder) {
  CString path;
  if (!GetFullPath(name, path) || DPXFileExists(path) || DPXFolderExists(path)) return FALSE;
  CQVGPMLock lock;
  if (!lock.LockFile(path, 0)) return FALSE;
  // Another writer may have made it before the lock was ours.
  if (DPXFileExists(path) || DPXFolderExists(path)) return FALSE;
  if (folder) return CreateDirectoryW(path, nullptr);
  // A new file or nothing: whatever took the name meanwhile (a link to another user's file
  // planted in a shared store) is neither followed nor truncated.
  const std::string native = ResolvePath(path);
  const int fd = native.empty() ? -1 : ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  return fd >= 0 && ::close(fd) == 0;
}

BOOL CQVGPMManager::Delete(LPCWSTR name) {
  if (!IsKnownKind()) return FALSE;
  return m_nKind == kindFile ? __Delete_File(name) : __Delete_Folder(name);
}

BOOL CQVGPMManager::__Delete_File(LPCWSTR name) { return DeleteEntry(name, FALSE); }

BOOL CQVGPMManager::__Delete_Folder(LPCWSTR name) { return DeleteEntry(name, TRUE); }

BOOL CQVGPMManager::DeleteEntry(LPCWSTR name, BOOL folder) {
  CString path;
  if (!GetFullPath(name, path)) return FALSE;
  CQVGPMLock lock;
  if (!lock.LockFile(path, 0)) return FALSE;
  if (folder) {
    DPXDeleteFolderTree(path);
    return !DPXFolderExists(path);
  }
  DeleteFileW(path);
  return !DPXFileExists(path);
}

BOOL CQVGPMManager::DeleteAll() {
  if (!IsKnownKind()) return FALSE;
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
  CString path;
  if (!NormalizeID(id) || !GetFullPath(id, path)) return FALSE;
  if (!io || io->IsOpen()) return FALSE;
  CString working;
  if (!CreateWorkingPath(working)) return FALSE;
  // Readers take no lock: they are never kept out, and they copy an entry that is only ever
  // replaced as a whole.
  BOOL opened = readOnly || io->m_lock.LockFile(path, 0);
  if (opened) {
    io->m_strID = id;
    io->m_strWorkingPath = working;
    opened = CopyToWorkingPath(id, working) && io->Open(readOnly);
  }
  if (!opened) {
    io->m_lock.Unlock();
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
  // The copy goes back into the ID it was taken from, under that ID's lock, and nowhere else.
  CString id(name);
  if (NormalizeID(id) && id.CompareNoCase(io->m_strID) != 0) return FALSE;
  io->Close(discard);
  const BOOL result = (discard || readOnly) ? TRUE : CopyFromWorkingPath(io->m_strID, io->m_strWorkingPath);
  DeleteWorkingPath(io->m_strWorkingPath);
  io->m_strID.Empty();
  io->m_strWorkingPath.Empty();
  io->m_lock.Unlock();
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
  CString path;
  EntryPlace entry, working;
  if (!IsKnownKind() || !GetFullPath(name, path) || !Place(path, entry)) return FALSE;
  // The entry is opened once, beneath the root and never through a link, and copied from what was
  // opened: a name swapped for a link at any moment leads nowhere else. An entry that is no plain
  // file or real folder, or larger than the bound, is not copied.
  if (m_nKind == kindFile) {
    beneath::Descriptor in(beneath::OpenFileAt(entry.root.Get(), entry.name, m_nMostEntryBytes));
    // The copy replaces the working file as a whole; nothing is removed first.
    return in && Place(workingPath, working) &&
           beneath::CopyFileTo(in.Get(), working.root.Get(), working.name, m_nMostEntryBytes);
  }
  beneath::Descriptor in(beneath::OpenFolderAt(entry.root.Get(), entry.name));
  if (!in && errno != ENOENT) return FALSE;
  // The working folder is made afresh where the working file was; making it fails when anything
  // took the name meanwhile, so nothing is ever copied through somebody else's link.
  DeleteWorkingPath(workingPath);
  if (!Place(workingPath, working) || ::mkdirat(working.root.Get(), working.name.c_str(), 0700) != 0) return FALSE;
  if (!in) return TRUE;
  beneath::Descriptor into(beneath::OpenFolderAt(working.root.Get(), working.name));
  return into && DPXCopyFolderContents(in.Get(), into.Get(), m_nMostEntryBytes);
}

BOOL CQVGPMManager::CopyFromWorkingPath(LPCWSTR name, LPCWSTR workingPath) {
  CString path;
  if (!IsKnownKind() || !GetFullPath(name, path)) return FALSE;
  return m_nKind == kindFile ? CopyFromWorkingFile(path, workingPath) : CopyFromWorkingFolder(path, workingPath);
}

BOOL CQVGPMManager::CopyFromWorkingFile(LPCWSTR entry, LPCWSTR workingPath) {
  EntryPlace place, working;
  if (!Place(entry, place) || !Place(workingPath, working)) return FALSE;
  beneath::Descriptor in(beneath::OpenFileAt(working.root.Get(), working.name));
  // The copy replaces the entry whole (a link planted at its name included, never followed), so a
  // failure leaves the old entry.
  return in && beneath::CopyFileTo(in.Get(), place.root.Get(), place.name);
}

BOOL CQVGPMManager::CopyFromWorkingFolder(LPCWSTR entry, LPCWSTR workingPath) {
  EntryPlace place, working;
  if (!Place(entry, place) || !Place(workingPath, working)) return FALSE;
  beneath::Descriptor from(beneath::OpenFolderAt(working.root.Get(), working.name));
  if (!from) return FALSE;
  // The new folder is built beside the entry, then swapped in by two renames in the open root;
  // until the second one has succeeded the old entry is kept (and put back when it fails).
  const int root = place.root.Get();
  const std::string stem = "." + place.name + "." + std::to_string(::getpid()) + "." + std::to_string(reinterpret_cast<uintptr_t>(this));
  const std::string staging = stem + ".new", previous = stem + ".old";
  DPXDeleteFolderTreeAt(root, staging.c_str());
  DPXDeleteFolderTreeAt(root, previous.c_str());
  // The staging folder must be new: copying into whatever took its name (a link planted in the
  // shared root) would write into another folder.
  if (::mkdirat(root, staging.c_str(), 0777) != 0) return FALSE;
  beneath::Descriptor into(beneath::OpenFolderAt(root, staging));
  BOOL replaced = into && DPXCopyFolderContents(from.Get(), into.Get());
  const bool hadEntry = S_ISDIR(beneath::ModeAt(root, place.name));
  if (replaced && hadEntry) replaced = ::renameat(root, place.name.c_str(), root, previous.c_str()) == 0;
  if (replaced) {
    replaced = ::renameat(root, staging.c_str(), root, place.name.c_str()) == 0;
    if (!replaced && hadEntry) ::renameat(root, previous.c_str(), root, place.name.c_str());
  }
  DPXDeleteFolderTreeAt(root, (replaced ? previous : staging).c_str());
  return replaced;
}
