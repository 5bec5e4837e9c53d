#include "batchstore/jobs/CQVJDEJobItem.h"

#include "batchstore/CQVWorkgroupFile.h"
#include "foundation/util/DPXFolderTree.h"
#include "foundation/util/DPXPath.h"
#include "foundation/util/DPXStoreListing.h"
#include "framework/app/CQVAppFolders.h"
#include "platform/core/beneath.h"
#include "platform/core/paths.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNCREATE(CQVJDEDocTypeItem, CQVJDECommonItem)
IMPLEMENT_DYNCREATE(CQVJDEDocTypeItemList, CQVJDECommonItemList)
IMPLEMENT_DYNCREATE(CQVJDEJobItem, CQVJDECommonItem)
IMPLEMENT_DYNCREATE(CQVJDEJobNameItem, CQVJDECommonItem)
IMPLEMENT_DYNCREATE(CQVJDEJobNameItemList, CQVJDECommonItemList)

namespace {

BOOL FolderFile(LPCWSTR folder, LPCWSTR name, CString& path) {
  path = folder ? folder : u"";
  DPXAppendBackslash(path);
  if (path.IsEmpty()) return FALSE;
  path += name;
  return TRUE;
}

// The name of a document type's field file; empty for a name that is not valid.
std::string DocTypeFileName(const CString& docType) {
  CString name(docType);
  if (!CQVJDECommonItem::NormalizeName(name)) return std::string();
  return PathToNative(u"doc." + name + u".indexfields");
}

// Puts something under a new name beside `name` (the name, the tag and eight random hexadecimal
// digits) with `put`, which answers whether it did; tries another name while the one tried is
// taken. The name used; empty on failure.
template <typename Put>
std::string Beside(const std::string& name, const char* tag, Put put) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    const std::string beside = name + tag + suffix;
    if (put(beside)) return beside;
    if (errno != EEXIST) break;
  }
  return std::string();
}

// A new, empty folder beside `name` in the open folder; empty on failure.
std::string MakeSibling(int root, const std::string& name, const char* tag) {
  return Beside(name, tag, [root](const std::string& sibling) { return ::mkdirat(root, sibling.c_str(), 0777) == 0; });
}

// Moves what stands at `name` in the open folder (a link moved as itself) to a new name of its own
// beside it, which is given; empty on failure.
std::string StepAside(int root, const std::string& name, const char* tag) {
  return Beside(name, tag, [root, &name](const std::string& aside) {
    return ::renameat2(root, name.c_str(), root, aside.c_str(), RENAME_NOREPLACE) == 0;
  });
}

// What a save took the job's name from, now at `aside` in the open folder: the job folder the save
// found at the name (open at `job`; -1 when there was none) is removed through that descriptor,
// and only when it is what stands at `aside`; a link or a file goes as itself (unlinking a name
// never removes a folder); any other folder, put at the job's name after the save began, stays.
void RemoveReplaced(int root, const std::string& aside, int job) {
  if (!S_ISDIR(beneath::ModeAt(root, aside))) {
    ::unlinkat(root, aside.c_str(), 0);
    return;
  }
  if (job >= 0 && beneath::StandsAt(root, aside, job)) DPXDeleteHeldFolderTreeAt(root, aside.c_str(), job);
}

// TRUE when the caller's path `inner` is `outer` or below it, as spelt.
BOOL IsSpeltInside(const CString& inner, const CString& outer) {
  const auto a = std::filesystem::absolute(PathToNative(inner)).lexically_normal();
  const auto b = std::filesystem::absolute(PathToNative(outer)).lexically_normal();
  auto ai = a.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
    if (bi->empty()) continue;  // the trailing separator
    if (ai == a.end() || *ai != *bi) return FALSE;
  }
  return TRUE;
}

// TRUE when the caller's path `inner` (links on it followed, as its batches are reached; of a path
// not made yet its nearest folder that is) leads to the folder open at `folder` or below it. The
// walk up goes from folder to parent by descriptor, so no name below the job's folder is looked up.
BOOL LeadsInto(const CString& inner, int folder) {
  struct stat job;
  if (::fstat(folder, &job) != 0) return FALSE;
  std::filesystem::path place = std::filesystem::absolute(PathToNative(inner)).lexically_normal();
  beneath::Descriptor at;
  while (!at) {
    at.Reset(::open(place.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (at) break;
    if (place == place.parent_path()) return FALSE;
    place = place.parent_path();
  }
  for (;;) {
    struct stat here;
    if (::fstat(at.Get(), &here) != 0) return FALSE;
    if (here.st_dev == job.st_dev && here.st_ino == job.st_ino) return TRUE;
    beneath::Descriptor up(::openat(at.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat above;
    if (!up || ::fstat(up.Get(), &above) != 0 || (above.st_dev == here.st_dev && above.st_ino == here.st_ino)) return FALSE;
    at = std::move(up);
  }
}

}  // namespace

BOOL CQVJDEDocTypeItem::ToScript(CString& text) {
  text.Empty();
  return NameToScript(text);
}

BOOL CQVJDEDocTypeItem::FromScript(CDPXScriptFile& file) { return NameFromScript(file); }

void CQVJDEJobItem::SetJobRootDir(LPCWSTR path) {
  m_strJobRootDir = path ? path : u"";
  DPXAppendBackslash(m_strJobRootDir);
}

BOOL CQVJDEJobItem::ToScript(CString& text) {
  text.Empty();
  return NameToScript(text) && QVJDEAppendKey(text, u"JobRootDir", m_strJobRootDir);
}

BOOL CQVJDEJobItem::FromScript(CDPXScriptFile& file) {
  if (!NameFromScript(file)) return FALSE;
  CString root;
  file.GetString(u"JobRootDir", root);
  SetJobRootDir(root);
  return TRUE;
}

BOOL CQVJDEJobItem::GetJobSetupDir(LPCWSTR jobName, CString& path) {
  path.Empty();
  CString name(jobName ? jobName : u"");
  if (!NormalizeName(name) || !CQVAppFolders::GetWorkgroupDir(path, CQVAppFolders::kWorkgroupJobs, TRUE)) return FALSE;
  path += name + u"/";
  return TRUE;
}

BOOL CQVJDEJobItem::GetJobInfoFilename(LPCWSTR folder, CString& path) { return FolderFile(folder, u"job.info", path); }

BOOL CQVJDEJobItem::GetBatchIndexFieldsFilename(LPCWSTR folder, CString& path) {
  return FolderFile(folder, u"batch.indexfields", path);
}

BOOL CQVJDEJobItem::GetDocTypeIndexFieldsFilename(LPCWSTR folder, LPCWSTR docType, CString& path) {
  CString name(docType ? docType : u"");
  if (!NormalizeName(name)) return FALSE;
  return FolderFile(folder, u"doc." + name + u".indexfields", path);
}

BOOL CQVJDEJobItem::WriteFolder(int folder) {
  if (!m_batchFields.SaveAt(folder, "batch.indexfields")) return FALSE;
  for (int i = 0; i < m_docTypes.GetCount(); ++i) {
    CQVJDEDocTypeItem* type = m_docTypes.GetDocType(i);
    CString name;
    type->GetName(name);
    const std::string file = DocTypeFileName(name);
    if (file.empty() || !type->GetIndexFieldItems().SaveAt(folder, file)) return FALSE;
  }
  CString job, types;
  if (!ToScript(job) || !m_docTypes.ToScript(types)) return FALSE;
  return QVWriteWorkgroupText(folder, "job.info", u"[General]\r\n" + job + u"\r\n" + types);
}

BOOL CQVJDEJobItem::Save(LPCWSTR folder) {
  std::string name;
  beneath::Descriptor root(QVOpenWorkgroupParent(folder, name));
  if (!root) return FALSE;
  // Another station saving the job at the same time would swap its own new folder in between, and
  // the folder this save then takes the name from would be neither the old job nor its own.
  const CQVWorkgroupLock lock(root.Get());
  if (!lock) return FALSE;
  // The job's folder as the save finds it under the lock, the one folder the save may delete once
  // its new folder has taken the name.
  const beneath::Descriptor job(beneath::OpenFolderAt(root.Get(), name));
  if (!m_strJobRootDir.IsEmpty()) {
    if (IsSpeltInside(m_strJobRootDir, folder)) return FALSE;
    if (job && LeadsInto(m_strJobRootDir, job.Get())) return FALSE;
  }

  const std::string building = MakeSibling(root.Get(), name, ".new-");
  if (building.empty()) return FALSE;
  // The new folder is removed again, on failure, through what was made, never by its name alone.
  const beneath::Descriptor made(beneath::OpenFolderAt(root.Get(), building));
  if (!made) {
    ::unlinkat(root.Get(), building.c_str(), AT_REMOVEDIR);
    return FALSE;
  }
  if (!WriteFolder(made.Get())) {
    DPXDeleteHeldFolderTreeAt(root.Get(), building.c_str(), made.Get());
    return FALSE;
  }
  // The new folder takes the name in one step, exchanged with what stood there (the old folder, or
  // anything planted in its place), which then lies under the new one's former name.
  if (::renameat2(root.Get(), building.c_str(), root.Get(), name.c_str(), RENAME_EXCHANGE) == 0) {
    RemoveReplaced(root.Get(), building, job.Get());
    ::fsync(root.Get());
    return TRUE;
  }
  if (errno == ENOENT && ::renameat2(root.Get(), building.c_str(), root.Get(), name.c_str(), RENAME_NOREPLACE) == 0) {
    ::fsync(root.Get());
    return TRUE;
  }
  if (errno != EINVAL) {
    DPXDeleteHeldFolderTreeAt(root.Get(), building.c_str(), made.Get());
    return FALSE;
  }
  // A file system that cannot exchange two names: what stood there steps aside under a name of its
  // own first, so that it can come back if the new folder cannot take its place.
  const std::string old = StepAside(root.Get(), name, ".old-");
  if (old.empty() || ::renameat2(root.Get(), building.c_str(), root.Get(), name.c_str(), RENAME_NOREPLACE) != 0) {
    if (!old.empty()) ::renameat2(root.Get(), old.c_str(), root.Get(), name.c_str(), RENAME_NOREPLACE);
    DPXDeleteHeldFolderTreeAt(root.Get(), building.c_str(), made.Get());
    return FALSE;
  }
  RemoveReplaced(root.Get(), old, job.Get());
  ::fsync(root.Get());
  return TRUE;
}

BOOL CQVJDEJobItem::Load(LPCWSTR folder) {
  m_batchFields.DeleteAll();
  m_docTypes.DeleteAll();
  std::string name;
  beneath::Descriptor root(QVOpenWorkgroupParent(folder, name));
  if (!root) {
    m_nLoadError = errno == ENOTDIR ? EINVAL : errno;
    m_bLoadErrorInFolder = TRUE;
    return FALSE;
  }
  return LoadAt(root.Get(), QVWorkgroupNameIn(root.Get(), name));
}

BOOL CQVJDEJobItem::LoadAt(int root, const std::string& name) {
  m_batchFields.DeleteAll();
  m_docTypes.DeleteAll();
  m_nLoadError = 0;
  m_bLoadErrorInFolder = FALSE;
  m_strLoadErrorFile.Empty();
  beneath::Descriptor folder(beneath::OpenFolderAt(root, name));
  if (!folder) {
    m_nLoadError = errno == ENOTDIR ? EINVAL : errno;
    m_bLoadErrorInFolder = TRUE;
    return FALSE;
  }
  CQVWorkgroupFile file;
  const std::string info = QVWorkgroupNameIn(folder.Get(), "job.info");
  m_strLoadErrorFile = PathFromNative(info);
  if (!file.LoadAt(folder.Get(), info)) {
    m_nLoadError = file.GetReadError();
    return FALSE;
  }
  file.SetCurrentSection(u"General");
  if (!FromScript(file) || !m_docTypes.FromScript(file)) {
    m_docTypes.DeleteAll();
    m_nLoadError = EBADMSG;
    return FALSE;
  }
  m_strLoadErrorFile.Empty();
  for (int i = 0; i < m_docTypes.GetCount(); ++i) {
    CQVJDEDocTypeItem* type = m_docTypes.GetDocType(i);
    CString typeName;
    type->GetName(typeName);
    const std::string fields = DocTypeFileName(typeName);
    if (!fields.empty() && !LoadFields(folder.Get(), fields, type->GetIndexFieldItems())) return FALSE;
  }
  return LoadFields(folder.Get(), "batch.indexfields", m_batchFields);
}

BOOL CQVJDEJobItem::LoadFields(int folder, const std::string& name, CQVJDEIndexFieldItemList& fields) {
  const std::string file = QVWorkgroupNameIn(folder, name);
  if (fields.LoadAt(folder, file) || fields.GetLoadError() == ENOENT) return TRUE;
  m_nLoadError = fields.GetLoadError();
  m_strLoadErrorFile = PathFromNative(file);
  return FALSE;
}

void CQVJDEJobNameItem::SetDir(LPCWSTR path) {
  m_strDir = path ? path : u"";
  DPXAppendBackslash(m_strDir);
}

BOOL CQVJDEJobNameItemList::FindJobs(LPCWSTR folder) {
  CString root(folder ? folder : u"");
  DPXAppendBackslash(root);
  DeleteAll();
  if (root.IsEmpty() && !CQVAppFolders::GetWorkgroupDir(root, CQVAppFolders::kWorkgroupJobs, TRUE)) return FALSE;
  beneath::Descriptor top(QVOpenWorkgroupFolder(root));
  std::vector<std::string> names;
  // A folder that is not there holds no jobs; one of more names than a workgroup's jobs is refused.
  if (!top) return TRUE;
  if (!DPXListStoreFolder(top.Get(), DPXStoreFolder::jobs, names)) return errno != E2BIG;
  for (const std::string& name : names) {
    // A save's new folder and the old one it clears away carry a mark in their names that no
    // job's name may hold.
    CString folderName = PathFromNative(name);
    if (!S_ISDIR(beneath::ModeAt(top.Get(), name)) || !CQVJDEJobItem::NormalizeName(folderName)) continue;
    CQVJDEJobItem job;
    const BOOL loaded = job.LoadAt(top.Get(), name);
    CString failed;
    job.GetLoadErrorFile(failed);
    if (!loaded && (failed.IsEmpty() || failed.CompareNoCase(u"job.info") == 0)) continue;
    int index = -1;
    auto* entry = static_cast<CQVJDEJobNameItem*>(Add(index));
    if (!entry) {
      DeleteAll();
      return FALSE;
    }
    CString text;
    job.GetName(text);
    entry->SetName(text);
    job.GetDescription(text);
    entry->SetDescription(text);
    entry->SetDir(root + PathFromNative(name));
  }
  return TRUE;
}
