// The batch store's folder tree: paths, batches, lists of IDs read from the disk, creating,
// deleting and moving single entries (the primitives the public operations and derived stores
// share), document types, info files and index data. Renumbering is in CQVBDEFSRenumber.cpp,
// image content in CQVBDEFSImages.cpp.
#include "batchstore/CQVBDEFS.h"

#include "batchstore/CQVBDEDisk.h"
#include "batchstore/CQVBDEIndexFormat.h"
#include "batchstore/CQVBDEIndexItem.h"
#include "batchstore/CQVBDEInfoFormat.h"
#include "batchstore/CQVBDEJournal.h"
#include "foundation/util/CDPXStringList.h"
#include "foundation/util/CQVGPMLock.h"
#include "foundation/util/DPXFolderTree.h"
#include "foundation/util/DPXPath.h"
#include "platform/core/beneath.h"
#include "platform/core/paths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNCREATE(CQVBDEFS, CObject)

namespace {

// How long a call waits for another process to finish its work on the same batch.
constexpr DWORD kBatchLockTimeout = 60000;

BOOL FillList(const std::vector<ULONG>& ids, CQVBDEIDList& list) {
  if (!list.SetSize(static_cast<int>(ids.size()))) return FALSE;
  for (size_t i = 0; i < ids.size(); ++i) list.SetAt(static_cast<int>(i), ids[i]);
  return TRUE;
}


// The native spelling of a path, without a final '/': compared with other paths, never opened.
std::string NativeFolder(LPCWSTR path) {
  std::string native = PathToNative(path);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  return native;
}

// The batch a store call works on, so that the primitives it calls join its lock and record.
struct ActiveBatch {
  const CQVBDEBatchFolder* held { nullptr };
  CQVBDEJournal* journal { nullptr };
};
thread_local ActiveBatch t_active;

std::string FolderAbove(const std::string& folder) {
  size_t slash = folder.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string() : folder.substr(0, slash);
}

std::string LastName(const std::string& folder) { return folder.substr(folder.rfind('/') + 1); }

// Opens the batch folder at the path: the folder above it is its job root.
BOOL HoldBatchAt(const std::string& batch, CQVBDEBatchFolder& held) {
  held.path = batch;
  return held.Open(FolderAbove(batch), LastName(batch));
}

// A batch folder is not named like an ID, or holds a batch's own files.
bool IsBatchFolder(const CQVBDEBatchFolder& held) {
  if (!__CQVBDEDisk::NameID(LastName(held.path))) return true;
  for (const char* own : { "batch.info", CQVBDEJournal::kRecordName, CQVBDEJournal::kTrashName })
    if (__CQVBDEDisk::ModeAt(held.folder.Get(), own)) return true;
  return false;
}

// Opens the batch folder of a parent given without a store call: a page folder's grandparent; for
// folders the parent itself or, when that is a document folder, the batch above it. FALSE when
// neither is a batch folder (a page folder holds no folders), or when the batch's name is a link
// or no folder (errno ELOOP, ENOTDIR).
BOOL HoldBatchOf(const std::string& parent, bool images, CQVBDEBatchFolder& held) {
  if (images) return HoldBatchAt(FolderAbove(FolderAbove(parent)), held);
  if (!__CQVBDEDisk::NameID(LastName(parent))) return HoldBatchAt(parent, held);
  if (HoldBatchAt(parent, held) && IsBatchFolder(held)) return TRUE;
  if (HoldBatchAt(FolderAbove(parent), held) && IsBatchFolder(held)) return TRUE;
  held.folder.Reset();
  return FALSE;
}

// The folder relative to the batch: "" for the batch, then ID-named folders only, one level for
// the parent of pages, two for the parent of images.
BOOL RelativeParent(const std::string& batch, const std::string& folder, bool images, std::string& relative) {
  if (folder == batch) {
    relative.clear();
  } else if (folder.size() > batch.size() && folder.compare(0, batch.size(), batch) == 0 && folder[batch.size()] == '/') {
    relative = folder.substr(batch.size() + 1);
  } else {
    return FALSE;
  }
  size_t depth = 0;
  for (size_t start = 0; !relative.empty() && start <= relative.size(); ++depth) {
    size_t end = std::min(relative.find('/', start), relative.size());
    if (!__CQVBDEDisk::NameID(relative.substr(start, end - start))) return FALSE;
    start = end + 1;
  }
  return images ? depth == 2 : depth <= 1;
}

// The IDs of a parent folder's ID-named sub-folders or images; FALSE for a blank parent or a
// folder that cannot be read. The folder is reached from its batch folder (the store call's, else
// the one it lies in, opened beneath its job root) without following a link; a batch whose name
// is a link is not read. A folder outside any batch is the caller's, listed as it stands.
BOOL ReadIDs(LPCWSTR parent, bool images, std::vector<ULONG>& ids) {
  ids.clear();
  CString text(parent ? parent : u"");
  DPXAppendBackslash(text);
  if (text.IsEmpty()) return FALSE;
  const std::string folder = NativeFolder(text);
  const auto list = [&](int batch, const std::string& relative) {
    return images ? __CQVBDEDisk::ListImageIDs(batch, relative, ids) : __CQVBDEDisk::ListFolderIDs(batch, relative, ids);
  };
  std::string relative;
  if (t_active.held && RelativeParent(t_active.held->path, folder, images, relative)) return list(t_active.held->folder.Get(), relative);
  CQVBDEBatchFolder held;
  if (HoldBatchOf(folder, images, held)) return RelativeParent(held.path, folder, images, relative) && list(held.folder.Get(), relative);
  if (errno == ELOOP || errno == ENOTDIR) return FALSE;
  beneath::Descriptor plain(beneath::OpenFolder(ResolveNativePath(folder)));
  return list(plain.Get(), "");
}

// low 100000000 and high 0 when nothing is found, also when the folder cannot be read; FALSE only
// for a blank parent.
BOOL ReadRange(LPCWSTR parent, bool images, ULONG& low, ULONG& high) {
  if (CString(parent ? parent : u"").Trim().IsEmpty()) return FALSE;
  std::vector<ULONG> ids;
  errno = 0;
  if (!ReadIDs(parent, images, ids) && errno == E2BIG) return FALSE;
  low = ids.empty() ? 100000000 : ids.front();
  high = ids.empty() ? 0 : ids.back();
  return TRUE;
}

}  // namespace

// ---- paths ---------------------------------------------------------------------------------------

BOOL CQVBDEFS::GetDir(CString& out, ULONG document, ULONG page, ULONG image) {
  out.Empty();
  CString root, batch;
  if (!m_helper.GetJobRootDir(root) || !m_helper.GetActiveBatch(batch)) return FALSE;
  DPXAppendBackslash(root);
  batch.Trim();
  if (root.IsEmpty() || !IsValidBatchName(batch)) return FALSE;
  out = root + batch;
  if (CString id; CQVBDEHelper::ID(document, id)) {
    out += u"/" + id;
    if (CQVBDEHelper::ID(page, id)) {
      out += u"/" + id;
      if (CQVBDEHelper::ID(image, id)) out += u"/" + id;
    }
  }
  return TRUE;
}

BOOL CQVBDEFS::GetBatchDir(CString& out) { return GetDir(out); }

BOOL CQVBDEFS::GetBatchInfoFilePath(CString& out) {
  if (!GetDir(out)) return FALSE;
  out += u"/batch.info";
  return TRUE;
}

BOOL CQVBDEFS::GetBatchIndexFilePath(CString& out, int n) {
  out.Empty();
  if (n < 0 || !GetDir(out)) return FALSE;
  out.AppendFormat(u"/batch.%d.index", n);
  return TRUE;
}

BOOL CQVBDEFS::GetDocDir(CString& out, ULONG document) {
  out.Empty();
  return CQVBDEHelper::IsValidID(document) && GetDir(out, document);
}

BOOL CQVBDEFS::GetDocumentInfoFilePath(CString& out, ULONG document) {
  if (!GetDocDir(out, document)) return FALSE;
  out += u"/document.info";
  return TRUE;
}

BOOL CQVBDEFS::GetDocumentIndexFilePath(CString& out, ULONG document, int n) {
  out.Empty();
  if (n < 0 || !GetDocDir(out, document)) return FALSE;
  out.AppendFormat(u"/document.%d.index", n);
  return TRUE;
}

BOOL CQVBDEFS::GetPageDir(CString& out, ULONG document, ULONG page) {
  out.Empty();
  return CQVBDEHelper::IsValidID(document) && CQVBDEHelper::IsValidID(page) && GetDir(out, document, page);
}

BOOL CQVBDEFS::GetImageDir(CString& out, ULONG document, ULONG page, ULONG image) {
  out.Empty();
  return CQVBDEHelper::IsValidID(document) && CQVBDEHelper::IsValidID(page) && CQVBDEHelper::IsValidID(image) &&
         GetDir(out, document, page, image);
}

#define QV_IMAGE_PATH(Name, extension)                                                   \
  BOOL CQVBDEFS::Name(CString& out, ULONG document, ULONG page, ULONG image) {           \
    if (!GetImageDir(out, document, page, image)) return FALSE;                          \
    out += extension;                                                                    \
    return TRUE;                                                                         \
  }
QV_IMAGE_PATH(GetImageFilePath, u".tif")
QV_IMAGE_PATH(GetPreviewImageFilePath, u".preview")
QV_IMAGE_PATH(GetThumbImageFilePath, u".thumb")
QV_IMAGE_PATH(GetImageInfoFilePath, u".info")
QV_IMAGE_PATH(GetImageRemarksFilePath, u".remarks")
QV_IMAGE_PATH(GetImageVoiceRemarksFilePath, u".voiceremarks")
#undef QV_IMAGE_PATH

BOOL CQVBDEFS::MakeDir(CString& out, LPCWSTR parent, LPCWSTR name) {
  out = parent ? parent : u"";
  DPXAppendBackslash(out);
  CString trimmed(name ? name : u"");
  trimmed.Trim();
  if (out.IsEmpty() || trimmed.IsEmpty()) return FALSE;
  out += trimmed;
  return TRUE;
}

BOOL CQVBDEFS::MakeDir(CString& out, LPCWSTR parent, ULONG id) {
  CString name;
  return CQVBDEHelper::ID(id, name) && MakeDir(out, parent, name);
}

// ---- the batch's lock and intent record ----------------------------------------------------------

BOOL CQVBDEFS::HoldBatch(CQVBDEBatchFolder& held) {
  CString dir, root, batch;
  if (!GetBatchDir(dir) || !m_helper.GetJobRootDir(root) || !m_helper.GetActiveBatch(batch)) {
    errno = EINVAL;
    return FALSE;
  }
  held.path = NativeFolder(dir);
  return held.Open(NativeFolder(root), PathToNative(batch.Trim()));
}

BOOL CQVBDEFS::IsMissingBatch() {
  CQVBDEBatchFolder held;
  // Also when the job root itself is missing.
  return !HoldBatch(held) && errno == ENOENT;
}

BOOL CQVBDEFS::OpenInBatch(const CString& path, beneath::Descriptor& folder, std::string& name) {
  folder.Reset();
  CString dir;
  const std::string file = NativeFolder(path);
  const std::string batch = GetBatchDir(dir) ? NativeFolder(dir) : std::string();
  if (batch.empty() || file.size() <= batch.size() + 1 || file.compare(0, batch.size(), batch) != 0 || file[batch.size()] != '/') {
    errno = EINVAL;
    return FALSE;
  }
  // Inside a call on this batch, the folder it holds; otherwise one opened for this call.
  CQVBDEBatchFolder own;
  const CQVBDEBatchFolder* held = t_active.held && t_active.held->path == batch ? t_active.held : nullptr;
  if (!held) {
    if (!HoldBatch(own)) return FALSE;
    held = &own;
  }
  folder.Reset(beneath::OpenParentAt(held->folder.Get(), file.substr(batch.size() + 1), name));
  return static_cast<bool>(folder);
}

BOOL CQVBDEFS::WithBatch(const std::function<BOOL(const std::string&, CQVBDEJournal&)>& work) {
  CQVBDEBatchFolder held;
  return HoldBatch(held) && Locked(held, [&](CQVBDEJournal& journal) { return work(held.path, journal); });
}

BOOL CQVBDEFS::WithFolderOf(const CString& path, const FileWork& work) {
  return WithBatch([&](const std::string&, CQVBDEJournal&) -> BOOL {
    beneath::Descriptor folder;
    std::string name;
    if (!OpenInBatch(path, folder, name)) return FALSE;
    const __CQVBDEDisk::WriteMark mark(t_active.held->folder.Get());
    return work(folder.Get(), name);
  });
}

BOOL CQVBDEFS::ReadBatch(const std::function<BOOL()>& read) {
  CQVBDEBatchFolder held;
  return HoldBatch(held) && Locked(held, [&](CQVBDEJournal&) { return read(); }, true);
}

BOOL CQVBDEFS::Locked(CQVBDEBatchFolder& held, const std::function<BOOL(CQVBDEJournal&)>& work, bool reading) {
  BOOL result = FALSE;
  DWORD error = ERROR_SUCCESS;
  {
    CQVGPMLock lock;
    // The lock file lies in the job root held open, whatever the root's path leads to by now.
    if (!held.folder || !lock.SetLockFileAt(held.root.Get(), CString::FromUtf8(held.name + ".lck"))) return FALSE;
    if (!lock.Lock(0)) {
      // A reader who may not make the lock file (a published or read-only store) reads the batch
      // as it stands, unless an interrupted change waits in it for a writer to finish it.
      if (reading && GetLastError() == ERROR_ACCESS_DENIED) {
        CQVBDEJournal journal(held.folder.Get());
        return !__CQVBDEDisk::ModeAt(held.folder.Get(), CQVBDEJournal::kRecordName) && work(journal);
      }
      if (!lock.Lock(kBatchLockTimeout)) return FALSE;
    }
    // The lock stands for the batch's name: the call acts on the folder at that name now, opened
    // once the lock is taken, never on the one it opened before it waited (which may have been
    // renamed, deleted or swapped for something else meanwhile).
    if (!held.Reopen()) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return FALSE;
    }
    CQVBDEJournal journal(held.folder.Get());
    // Put back also when the work throws, so that the thread never points at a gone call's batch.
    struct Restore {
      ActiveBatch outer { t_active };
      ~Restore() { t_active = outer; }
    } restore;
    t_active = { &held, &journal };
    result = journal.Recover();
    if (result) __CQVBDEDisk::RemoveLeftoversOfDeadWrites(held.folder.Get());
    result = result && work(journal);
    error = GetLastError();
  }
  // Releasing the lock does not hide why the call failed (a damaged intent record, for one).
  SetLastError(error);
  return result;
}

BOOL CQVBDEFS::InBatch(std::initializer_list<LPCWSTR> parents, bool images, const PrimitiveWork& work) {
  std::vector<std::string> folders;
  for (LPCWSTR parent : parents) {
    CString text(parent ? parent : u"");
    if (text.Trim().IsEmpty()) return FALSE;
    folders.push_back(NativeFolder(text));
  }
  auto run = [&](const CQVBDEBatchFolder& held, CQVBDEJournal& journal) -> BOOL {
    std::vector<std::string> relative(folders.size());
    for (size_t i = 0; i < folders.size(); ++i) {
      if (!RelativeParent(held.path, folders[i], images, relative[i])) return FALSE;
      // A document never becomes a page or the other way round.
      if (relative[i].empty() != relative[0].empty()) return FALSE;
    }
    return work(held.folder.Get(), journal, relative);
  };
  if (t_active.held) return run(*t_active.held, *t_active.journal);
  CQVBDEBatchFolder held;
  return !folders.empty() && HoldBatchOf(folders.front(), images, held) &&
         Locked(held, [&](CQVBDEJournal& journal) { return run(held, journal); });
}

// ---- batches ---------------------------------------------------------------------------------------

BOOL CQVBDEFS::IsValidBatchName(LPCWSTR name) {
  CString text(name ? name : u"");
  text.Trim();
  if (text.IsEmpty() || text.FindOneOf(u"\\/.*?") >= 0) return FALSE;
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] < u' ' || text[i] == u'\x7f') return FALSE;
  return TRUE;
}

BOOL CQVBDEFS::GetBatchList(CDPXStringList& names) {
  names.RemoveAll();
  names.SetSortOrder(0, FALSE);
  CString root;
  if (!m_helper.GetJobRootDir(root) || CString(root).Trim().IsEmpty()) return FALSE;
  // The job root held open is listed; a link among its names leads to no batch.
  beneath::Descriptor folder(beneath::OpenFolder(ResolveNativePath(NativeFolder(root))));
  std::vector<std::string> entries;
  if (!folder) return TRUE;
  if (!DPXListStoreFolder(folder.Get(), DPXStoreFolder::batches, entries)) return errno != E2BIG;
  for (const std::string& entry : entries) {
    if (!S_ISDIR(beneath::ModeAt(folder.Get(), entry))) continue;
    // Only what the other calls take: they trim a name, so a folder with blanks around its name
    // is out of their reach.
    const CString name = PathFromNative(entry);
    if (!IsValidBatchName(name) || CString(name).Trim() != name) continue;
    if (!names.Add(name)) return FALSE;
  }
  return TRUE;
}

BOOL CQVBDEFS::CreateBatch(LPCWSTR name) {
  CQVBDEFS store;
  CString root;
  m_helper.GetJobRootDir(root);
  store.GetHelper().SetJobRootDir(root);
  store.GetHelper().SetActiveBatch(name);
  // Nothing may stand at the name, in any case: neither a batch nor a link or file.
  CQVBDEBatchFolder held;
  if (store.HoldBatch(held) || !held.root || errno != ENOENT) return FALSE;
  if (::mkdirat(held.root.Get(), held.name.c_str(), 0777) != 0) return FALSE;
  // An empty batch file marks the folder as a batch, also for a derived store's direct calls,
  // which would otherwise take a batch named like an ID for a document.
  held.folder.Reset(beneath::OpenFolderAt(held.root.Get(), held.name));
  const int fd = held.folder ? ::openat(held.folder.Get(), "batch.info", O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666) : -1;
  if (fd < 0) {
    ::unlinkat(held.root.Get(), held.name.c_str(), AT_REMOVEDIR);
    return FALSE;
  }
  ::close(fd);
  return TRUE;
}

BOOL CQVBDEFS::DeleteBatch(LPCWSTR name) {
  CQVBDEFS store;
  CString root, dir;
  m_helper.GetJobRootDir(root);
  store.GetHelper().SetJobRootDir(root);
  store.GetHelper().SetActiveBatch(name);
  if (!store.GetBatchDir(dir)) return FALSE;
  CQVBDEBatchFolder held;
  // A batch that is not there is deleted; a link or a file at its name is none of the store's.
  if (!store.HoldBatch(held)) return errno == ENOENT;
  return Locked(held, [&](CQVBDEJournal&) -> BOOL {
    // Out of sight at once, then deleted: a batch is never left half there under its name. What
    // is deleted is the folder held, found under its new name; anything else put in its place
    // meanwhile goes back. The aside name is a fresh one each time: one that a delete left behind
    // (a neighbour's entry kept it) never blocks the next.
    static std::atomic<unsigned> counter { 0 };
    const int root = held.root.Get();
    std::string doomed;
    BOOL aside = FALSE;
    for (int attempt = 0; !aside && attempt < 100; ++attempt) {
      doomed = held.name + ".deleted-" + std::to_string(::getpid()) + "." + std::to_string(counter++);
      aside = __CQVBDEDisk::RenameNoReplaceAt(root, held.name, root, doomed);
      if (!aside && errno != EEXIST) return FALSE;
    }
    if (!aside) return FALSE;
    if (!held.Stands(doomed)) {
      __CQVBDEDisk::RenameNoReplaceAt(root, doomed, root, held.name);
      return FALSE;
    }
    // Removed through the folder held: what anybody puts at the aside name after the check stays.
    // Whatever is left (an entry dropped into the folder while it was emptied, the folder moved
    // elsewhere) makes the delete fail.
    return __CQVBDEDisk::RemoveTreeAt(root, doomed, held.folder.Get());
  });
}

BOOL CQVBDEFS::RenameBatch(LPCWSTR oldName, LPCWSTR newName) {
  CString from(oldName ? oldName : u""), to(newName ? newName : u"");
  from.Trim();
  to.Trim();
  if (!IsValidBatchName(from) || !IsValidBatchName(to)) return FALSE;
  if (from.CompareNoCase(to) == 0) return TRUE;
  CQVBDEFS source;
  CString root;
  m_helper.GetJobRootDir(root);
  source.GetHelper().SetJobRootDir(root);
  source.GetHelper().SetActiveBatch(from);
  CQVBDEBatchFolder held;
  return source.HoldBatch(held) && Locked(held, [&](CQVBDEJournal&) -> BOOL {
    // A name taken in another case is taken.
    const std::string target = __CQVBDEDisk::FindName(held.root.Get(), PathToNative(to));
    return __CQVBDEDisk::RenameNoReplaceAt(held.root.Get(), held.name, held.root.Get(), target);
  });
}

// ---- lists and ranges ----------------------------------------------------------------------------

BOOL CQVBDEFS::GetListFromFolders(LPCWSTR parent, CQVBDEIDList& list) {
  std::vector<ULONG> ids;
  list.SetSize(0);
  return ReadIDs(parent, false, ids) && FillList(ids, list);
}

BOOL CQVBDEFS::GetListFromImages(LPCWSTR parent, CQVBDEIDList& list) {
  std::vector<ULONG> ids;
  list.SetSize(0);
  return ReadIDs(parent, true, ids) && FillList(ids, list);
}

BOOL CQVBDEFS::GetRangeFromFolders(LPCWSTR parent, ULONG& low, ULONG& high) { return ReadRange(parent, false, low, high); }

BOOL CQVBDEFS::GetRangeFromImages(LPCWSTR parent, ULONG& low, ULONG& high) { return ReadRange(parent, true, low, high); }

BOOL CQVBDEFS::GetDocumentList(CQVBDEIDList& list) {
  CString dir;
  if (!GetBatchDir(dir)) return FALSE;
  if (IsMissingBatch()) return list.SetSize(0);
  return ReadBatch([&] { return GetListFromFolders(dir, list); });
}

BOOL CQVBDEFS::GetDocumentRange(ULONG& low, ULONG& high) {
  CString dir;
  if (!GetBatchDir(dir)) return FALSE;
  if (IsMissingBatch()) return GetRangeFromFolders(dir, low, high);
  return ReadBatch([&] { return GetRangeFromFolders(dir, low, high); });
}

BOOL CQVBDEFS::GetPageList(ULONG document, CQVBDEIDList& list) {
  CString dir;
  return GetDocDir(dir, document) && ReadBatch([&] { return GetListFromFolders(dir, list); });
}

BOOL CQVBDEFS::GetPageRange(ULONG document, ULONG& low, ULONG& high) {
  CString dir;
  return GetDocDir(dir, document) && ReadBatch([&] { return GetRangeFromFolders(dir, low, high); });
}

BOOL CQVBDEFS::GetImageList(ULONG document, ULONG page, CQVBDEIDList& list) {
  CString dir;
  return GetPageDir(dir, document, page) && ReadBatch([&] { return GetListFromImages(dir, list); });
}

BOOL CQVBDEFS::GetImageRange(ULONG document, ULONG page, ULONG& low, ULONG& high) {
  CString dir;
  return GetPageDir(dir, document, page) && ReadBatch([&] { return GetRangeFromImages(dir, low, high); });
}

// ---- single entries --------------------------------------------------------------------------------

BOOL CQVBDEFS::CreateFolder(LPCWSTR parent, LPCWSTR name) {
  ULONG id = 0;
  auto work = [&](int batch, CQVBDEJournal&, const Parents& at) -> BOOL {
    return __CQVBDEDisk::MakeFolderBelow(batch, __CQVBDEDisk::Join(at[0], __CQVBDEDisk::Name(id)));
  };
  return __CQVBDEDisk::EntryID(name, id) && InBatch({ parent }, false, work);
}

BOOL CQVBDEFS::DeleteFolder(LPCWSTR parent, LPCWSTR name) {
  ULONG id = 0;
  auto work = [&](int batch, CQVBDEJournal& journal, const Parents& at) -> BOOL {
    std::string entry = __CQVBDEDisk::Join(at[0], __CQVBDEDisk::Name(id)), trash;
    if (!__CQVBDEDisk::ModeBelow(batch, entry)) return TRUE;
    return journal.TrashPlace(trash) && journal.Run({ { CQVBDEJournal::stepMoveFolder, entry, trash } });
  };
  return __CQVBDEDisk::EntryID(name, id) && InBatch({ parent }, false, work);
}

BOOL CQVBDEFS::MoveFolder(LPCWSTR srcParent, LPCWSTR srcName, LPCWSTR dstParent, LPCWSTR dstName) {
  ULONG from = 0, to = 0;
  auto work = [&](int batch, CQVBDEJournal& journal, const Parents& at) -> BOOL {
    std::string source = __CQVBDEDisk::Join(at[0], __CQVBDEDisk::Name(from));
    std::string target = __CQVBDEDisk::Join(at[1], __CQVBDEDisk::Name(to));
    return S_ISDIR(__CQVBDEDisk::ModeBelow(batch, source)) && !__CQVBDEDisk::ModeBelow(batch, target) &&
           journal.Run({ { CQVBDEJournal::stepMoveFolder, source, target } });
  };
  return __CQVBDEDisk::EntryID(srcName, from) && __CQVBDEDisk::EntryID(dstName, to) && InBatch({ srcParent, dstParent }, false, work);
}

BOOL CQVBDEFS::CreateImage(LPCWSTR parent, LPCWSTR name) {
  ULONG id = 0;
  auto work = [&](int batch, CQVBDEJournal& journal, const Parents& at) -> BOOL {
    std::string stem = __CQVBDEDisk::Join(at[0], __CQVBDEDisk::Name(id));
    std::vector<ULONG> present;
    if (!__CQVBDEDisk::ListImageIDs(batch, at[0], present)) return FALSE;
    if (std::binary_search(present.begin(), present.end(), id)) return FALSE;
    // Files left of an image without its ".tif" (a preview, remarks) do not belong to the new one.
    std::vector<std::string> leftovers;
    __CQVBDEDisk::ListEntryFiles(batch, stem, leftovers);
    std::vector<CQVBDEJournal::Step> steps;
    if (!leftovers.empty()) {
      std::string trash;
      if (!journal.TrashPlace(trash)) return FALSE;
      steps.push_back({ CQVBDEJournal::stepMoveImage, stem, trash });
    }
    steps.push_back({ CQVBDEJournal::stepMakeImage, "", stem });
    return journal.Run(steps);
  };
  return __CQVBDEDisk::EntryID(name, id) && InBatch({ parent }, true, work);
}

BOOL CQVBDEFS::DeleteImage(LPCWSTR parent, LPCWSTR name) {
  ULONG id = 0;
  auto work = [&](int batch, CQVBDEJournal& journal, const Parents& at) -> BOOL {
    std::string stem = __CQVBDEDisk::Join(at[0], __CQVBDEDisk::Name(id)), trash;
    std::vector<std::string> files;
    if (!__CQVBDEDisk::ListEntryFiles(batch, stem, files)) return FALSE;
    if (files.empty()) return TRUE;
    return journal.TrashPlace(trash) && journal.Run({ { CQVBDEJournal::stepMoveImage, stem, trash } });
  };
  return __CQVBDEDisk::EntryID(name, id) && InBatch({ parent }, true, work);
}

BOOL CQVBDEFS::MoveImage(LPCWSTR srcParent, LPCWSTR srcName, LPCWSTR dstParent, LPCWSTR dstName) {
  ULONG from = 0, to = 0;
  auto work = [&](int batch, CQVBDEJournal& journal, const Parents& at) -> BOOL {
    std::string source = __CQVBDEDisk::Join(at[0], __CQVBDEDisk::Name(from));
    std::string target = __CQVBDEDisk::Join(at[1], __CQVBDEDisk::Name(to));
    // Every file of the image moves, and none may stand at the target, whatever its extension.
    std::vector<std::string> sourceFiles, targetFiles;
    return source != target && __CQVBDEDisk::ListEntryFiles(batch, source, sourceFiles) &&
           __CQVBDEDisk::ListEntryFiles(batch, target, targetFiles) && !sourceFiles.empty() &&
           targetFiles.empty() && journal.Run({ { CQVBDEJournal::stepMoveImage, source, target } });
  };
  return __CQVBDEDisk::EntryID(srcName, from) && __CQVBDEDisk::EntryID(dstName, to) && InBatch({ srcParent, dstParent }, true, work);
}

BOOL CQVBDEFS::CreateDocument(ULONG document) {
  CString dir, name;
  return CQVBDEHelper::ID(document, name) && GetBatchDir(dir) &&
         WithBatch([&](const std::string&, CQVBDEJournal&) { return CreateFolder(dir, name); });
}

BOOL CQVBDEFS::CreatePage(ULONG document, ULONG page) {
  CString dir, name;
  return CQVBDEHelper::ID(page, name) && GetDocDir(dir, document) &&
         WithBatch([&](const std::string&, CQVBDEJournal&) { return CreateFolder(dir, name); });
}

BOOL CQVBDEFS::CreateImage(ULONG document, ULONG page, ULONG image) {
  CString dir, name;
  return CQVBDEHelper::ID(image, name) && GetPageDir(dir, document, page) &&
         WithBatch([&](const std::string&, CQVBDEJournal&) { return CreateImage(dir, name); });
}

BOOL CQVBDEFS::DeleteDocument(ULONG document) {
  CString dir, name;
  return CQVBDEHelper::ID(document, name) && GetBatchDir(dir) &&
         WithBatch([&](const std::string&, CQVBDEJournal&) { return DeleteFolder(dir, name); });
}

BOOL CQVBDEFS::DeletePage(ULONG document, ULONG page) {
  CString dir, name;
  return CQVBDEHelper::ID(page, name) && GetDocDir(dir, document) &&
         WithBatch([&](const std::string&, CQVBDEJournal&) { return DeleteFolder(dir, name); });
}

BOOL CQVBDEFS::DeleteImage(ULONG document, ULONG page, ULONG image) {
  CString dir, name;
  return CQVBDEHelper::ID(image, name) && GetPageDir(dir, document, page) &&
         WithBatch([&](const std::string&, CQVBDEJournal&) { return DeleteImage(dir, name); });
}

// ---- document types and info files -------------------------------------------------------------------

BOOL CQVBDEFS::GetDocumentType(CString& type, ULONG document) {
  type.Empty();
  CQVBDEDocumentInfoFormat format;
  return ConnectDocumentInfoFile(format, document) && format.GetDocumentType(type);
}

BOOL CQVBDEFS::SetDocumentType(LPCWSTR type, ULONG document) {
  CQVBDEDocumentInfoFormat format;
  // Connected inside the call, to the document folder in the batch folder the call holds.
  return WithBatch([&](const std::string&, CQVBDEJournal&) { return ConnectDocumentInfoFile(format, document) && format.SetDocumentType(type); });
}

BOOL CQVBDEFS::ConnectBatchInfoFile(CQVBDEBatchInfoFormat& format) {
  CString path;
  return GetBatchInfoFilePath(path) && ConnectInfoFile(format, path);
}

BOOL CQVBDEFS::ConnectDocumentInfoFile(CQVBDEDocumentInfoFormat& format, ULONG document) {
  CString path;
  return GetDocumentInfoFilePath(path, document) && ConnectInfoFile(format, path);
}

BOOL CQVBDEFS::ConnectImageInfoFile(CQVBDEImageInfoFormat& format, ULONG document, ULONG page, ULONG image) {
  CString path;
  return GetImageInfoFilePath(path, document, page, image) && ConnectInfoFile(format, path);
}

BOOL CQVBDEFS::ConnectInfoFile(CQVBDEInfoFormat& format, const CString& path) {
  // The file's folders below the batch are the store's own, opened without following a link.
  beneath::Descriptor folder;
  std::string name;
  const bool reached = OpenInBatch(path, folder, name);
  const int failure = reached ? 0 : errno;
  format.OpenBeneath(folder.Get(), name, path);
  // A folder on the way that is a link (or no folder) is no entry of the store; a missing one
  // is an entry not made yet, whose info reads as empty.
  return reached || failure == ENOENT;
}

// ---- index data --------------------------------------------------------------------------------------

BOOL CQVBDEFS::SaveIndexData(LPCWSTR path, CQVBDEIndexItemList& list) {
  CString file(path ? path : u"");
  return !file.Trim().IsEmpty() && CQVBDEIndexFormat::Save(file, list);
}

BOOL CQVBDEFS::LoadIndexData(LPCWSTR path, CQVBDEIndexItemList& list) {
  list.DeleteAllIndexValues();
  CString file(path ? path : u"");
  if (file.Trim().IsEmpty()) return FALSE;
  if (CQVBDEIndexFormat::Load(file, list)) return TRUE;
  list.DeleteAllIndexValues();
  return FALSE;
}

BOOL CQVBDEFS::LoadIndexDataInBatch(const CString& path, CQVBDEIndexItemList& list) {
  list.DeleteAllIndexValues();
  beneath::Descriptor file;
  if (OpenFileInBatch(path, file) && CQVBDEIndexFormat::Load(file.Get(), path, list)) return TRUE;
  list.DeleteAllIndexValues();
  return FALSE;
}

// The file is written through its folder, reached inside the call from the batch folder it holds.
BOOL CQVBDEFS::SaveBatchIndexData(CQVBDEIndexItemList& list, int n) {
  CString path;
  return GetBatchIndexFilePath(path, n) && WithFolderOf(path, [&](int folder, const std::string& name) {
           return CQVBDEIndexFormat::Save(folder, name, list);
         });
}

BOOL CQVBDEFS::LoadBatchIndexData(CQVBDEIndexItemList& list, int n) {
  CString path;
  list.DeleteAllIndexValues();
  return GetBatchIndexFilePath(path, n) && LoadIndexDataInBatch(path, list);
}

BOOL CQVBDEFS::SaveDocumentIndexData(CQVBDEIndexItemList& list, ULONG document, int n) {
  CString path;
  return GetDocumentIndexFilePath(path, document, n) && WithFolderOf(path, [&](int folder, const std::string& name) {
           return CQVBDEIndexFormat::Save(folder, name, list);
         });
}

BOOL CQVBDEFS::LoadDocumentIndexData(CQVBDEIndexItemList& list, ULONG document, int n) {
  CString path;
  list.DeleteAllIndexValues();
  return GetDocumentIndexFilePath(path, document, n) && LoadIndexDataInBatch(path, list);
}
