#include "batchstore/jobs/CQVJDEJobItem.h"

#include "batchstore/CQVWorkgroupFile.h"
#include "foundation/util/DPXFolderTree.h"
#include "foundation/util/DPXPath.h"
#include "foundation/util/DPXReplaceWhole.h"
#include "foundation/util/DPXStoreListing.h"
#include "framework/app/CQVAppFolders.h"
#include "platform/core/beneath.h"
#include "platform/core/paths.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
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

// Puts right what saves killed halfway left in the open Jobs folder, under the store's lock, when
// it holds any leftover at all, so that a job a dead save moved aside is listed and read again
// (and never made anew over). A store whose lock cannot be had is read as it stands.
void RecoverJobs(int root) {
  std::map<std::string, std::vector<std::string>> leftovers;
  if (!DPXFindReplacementLeftovers(root, DPXStoreFolder::jobs, leftovers) || leftovers.empty()) return;
  const CQVWorkgroupLock lock(root);
  if (lock) DPXRecoverReplacements(root, DPXStoreFolder::jobs);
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
  // What a save killed halfway left is put right first: the job it moved aside goes back.
  DPXRecoverReplacements(root.Get(), DPXStoreFolder::jobs);
  // The job's folder as the save finds it under the lock, the one folder the save may delete once
  // its new folder has taken the name.
  const beneath::Descriptor job(beneath::OpenFolderAt(root.Get(), name));
  if (!m_strJobRootDir.IsEmpty()) {
    if (IsSpeltInside(m_strJobRootDir, folder)) return FALSE;
    if (job && LeadsInto(m_strJobRootDir, job.Get())) return FALSE;
  }

  std::string building;
  // The new folder is removed again, on failure, through what was made, never by its name alone.
  const beneath::Descriptor made(DPXMakeReplacementFolder(root.Get(), name, building));
  if (!made) return FALSE;
  if (!WriteFolder(made.Get())) {
    DPXDeleteHeldFolderTreeAt(root.Get(), building.c_str(), made.Get());
    return FALSE;
  }
  return DPXReplaceWholeAt(root.Get(), building, made.Get(), name, job.Get());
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
  if (!beneath::ModeAt(root.Get(), QVWorkgroupNameIn(root.Get(), name))) RecoverJobs(root.Get());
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
  RecoverJobs(top.Get());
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
