#include "batchstore/pagesetup/CQVPageSetup.h"

#include "batchstore/CQVWorkgroupFile.h"
#include "batchstore/QVNameRule.h"
#include "foundation/language/CQVRCM.h"
#include "foundation/util/DPXPath.h"
#include "foundation/util/DPXStoreListing.h"
#include "platform/core/beneath.h"
#include "platform/core/paths.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNCREATE(CQVPageSetup, CObject)

void CQVPageSetup::SetRootDir(LPCWSTR dir) {
  m_strRootDir = dir ? dir : u"";
  m_strRootDir.Trim();
  BuildPageSetupList();
}

BOOL CQVPageSetup::CheckID(LPCWSTR id) { return QVCheckName(id, 50); }

BOOL CQVPageSetup::NormalizeID(CString& id) {
  id.Trim();
  return CheckID(id);
}

void CQVPageSetup::Sort() {
  std::stable_sort(m_ids.begin(), m_ids.end(), [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
}

BOOL CQVPageSetup::BuildPageSetupList() {
  m_ids.clear();
  beneath::Descriptor root(QVOpenWorkgroupFolder(m_strRootDir));
  std::vector<std::string> names;
  if (!root || !DPXListStoreFolder(root.Get(), DPXStoreFolder::pageSetups, names)) return FALSE;
  const std::u16string extension = FoldedName(".pagesetup");
  for (const std::string& name : names) {
    const std::u16string folded = FoldedName(name);
    if (folded.size() <= extension.size() || folded.compare(folded.size() - extension.size(), extension.size(), extension) != 0 ||
        S_ISDIR(beneath::ModeAt(root.Get(), name)))
      continue;
    CString title = PathFromNative(name);
    title = title.Left(title.ReverseFind(u'.'));
    if (NormalizeID(title)) m_ids.push_back(title);
  }
  // IDs that differ only in case are one page setup: the first listed stays, found once after the
  // sort rather than looked for at every name.
  Sort();
  m_ids.erase(std::unique(m_ids.begin(), m_ids.end(), [](const CString& a, const CString& b) { return a.CompareNoCase(b) == 0; }), m_ids.end());
  return TRUE;
}

int CQVPageSetup::FindPageSetup(LPCWSTR id) const {
  CString wanted(id ? id : u"");
  if (!NormalizeID(wanted)) return -1;
  for (int i = 0; i < GetPageSetupCount(); ++i)
    if (m_ids[static_cast<size_t>(i)].CompareNoCase(wanted) == 0) return i;
  return -1;
}

BOOL CQVPageSetup::GetPageSetupID(int index, CString& id) const {
  id.Empty();
  if (index < 0 || index >= GetPageSetupCount()) return FALSE;
  id = m_ids[static_cast<size_t>(index)];
  return TRUE;
}

BOOL CQVPageSetup::FileName(int index, LPCWSTR extension, CString& path) const {
  CString id;
  path = m_strRootDir;
  DPXAppendBackslash(path);
  if (path.IsEmpty() || !GetPageSetupID(index, id) || !CheckID(id)) {
    path.Empty();
    return FALSE;
  }
  path += id + extension;
  return TRUE;
}

std::string CQVPageSetup::EntryFile(int root, int index, LPCWSTR extension) const {
  CString id;
  if (root < 0 || !GetPageSetupID(index, id) || !CheckID(id)) return std::string();
  return QVWorkgroupNameIn(root, PathToNative(id + extension));
}

BOOL CQVPageSetup::GetPageSetupInfoFilename(int index, CString& path) const { return FileName(index, u".pagesetup", path); }

BOOL CQVPageSetup::GetPageSetupDataFilename(int index, CString& path) const { return FileName(index, u".data", path); }

BOOL CQVPageSetup::GetPageSetupName(int index, CString& name) const {
  CString title, text;
  if (!GetPageSetupID(index, name) || !CheckID(name)) return FALSE;
  beneath::Descriptor root(QVOpenWorkgroupFolder(m_strRootDir));
  const std::string file = EntryFile(root.Get(), index, u".pagesetup");
  CQVWorkgroupFile profile;
  if (!file.empty() && profile.LoadAt(root.Get(), file) && profile.GetString(u"Title", title, FALSE, u"Title") && !title.IsEmpty() &&
      CQVRCM::LoadText(title, text) && !text.IsEmpty())
    name = text;
  return TRUE;
}

int CQVPageSetup::AddPageSetup(LPCWSTR id, BOOL sort) {
  CString wanted(id ? id : u"");
  if (!NormalizeID(wanted)) return -1;
  // Adding a page setup that is there used to delete its two files first.
  const int existing = FindPageSetup(wanted);
  if (existing >= 0) return existing;
  m_ids.push_back(wanted);
  if (sort) Sort();
  return FindPageSetup(wanted);
}

BOOL CQVPageSetup::DeletePageSetup(int index) {
  if (index < 0 || index >= GetPageSetupCount()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  beneath::Descriptor root(QVOpenWorkgroupFolder(m_strRootDir));
  const CQVWorkgroupLock lock(root.Get());
  if (!lock) return lock.Refuse();
  return DeleteFiles(root.Get(), index);
}

BOOL CQVPageSetup::DeleteAllPageSetups() {
  beneath::Descriptor root(QVOpenWorkgroupFolder(m_strRootDir));
  // One lock for all of them: a store held by another station is waited for once, not once a page setup.
  const CQVWorkgroupLock lock(root.Get());
  if (!lock) return lock.Refuse();
  while (GetPageSetupCount() > 0)
    if (!DeleteFiles(root.Get(), GetPageSetupCount() - 1)) return FALSE;
  return TRUE;
}

BOOL CQVPageSetup::DeleteFiles(int root, int index) {
  // The data file first: a page setup is listed by its profile, so a deletion that stops half way
  // leaves a page setup without its data rather than data of none.
  for (LPCWSTR extension : { u".data", u".pagesetup" }) {
    const std::string name = EntryFile(root, index, extension);
    // A link goes as itself; a folder under the name is no page setup's and stays.
    if (name.empty() || (::unlinkat(root, name.c_str(), 0) != 0 && errno != ENOENT && errno != EISDIR)) {
      SetLastError(name.empty() ? ERROR_INVALID_PARAMETER : ErrorFromErrno(errno));
      return FALSE;
    }
  }
  m_ids.erase(m_ids.begin() + index);
  return TRUE;
}

BOOL CQVPageSetup::GetPageSetupInfo(int index, QVPAGESETUP_INFO& record, BOOL info, BOOL data) const {
  beneath::Descriptor root(info || data ? QVOpenWorkgroupFolder(m_strRootDir) : -1);
  if (info) {
    const std::string name = EntryFile(root.Get(), index, u".pagesetup");
    if (name.empty()) return FALSE;
    const HGLOBAL block = record.Data;
    record.Init();
    record.Data = block;
    CQVWorkgroupFile file;
    if (!file.LoadAt(root.Get(), name) || !record.Get(&file)) return FALSE;
  }
  if (data) {
    const std::string name = EntryFile(root.Get(), index, u".data");
    if (name.empty()) return FALSE;
    if (record.Data) GlobalFree(record.Data);
    record.Data = nullptr;
    // The bound is checked on the open file before anything is read; a pipe is never waited for.
    beneath::Descriptor in(beneath::OpenFileAt(root.Get(), name, kMostDataBytes));
    if (!in) return errno == ENOENT;
    std::string bytes;
    if (!beneath::ReadAll(in.Get(), kMostDataBytes, bytes) || bytes.empty()) return FALSE;
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    void* target = block ? GlobalLock(block) : nullptr;
    if (!target) {
      if (block) GlobalFree(block);
      return FALSE;
    }
    std::copy(bytes.begin(), bytes.end(), static_cast<char*>(target));
    GlobalUnlock(block);
    record.Data = block;
  }
  return TRUE;
}

BOOL CQVPageSetup::SetPageSetupInfo(int index, const QVPAGESETUP_INFO& record, BOOL info, BOOL data) const {
  if (!info && !data) return TRUE;
  beneath::Descriptor root(QVOpenWorkgroupFolder(m_strRootDir));
  // The profile is read and written again as one change, with its data file beside it.
  const CQVWorkgroupLock lock(root.Get());
  if (!lock) return FALSE;
  if (info) {
    const std::string name = EntryFile(root.Get(), index, u".pagesetup");
    if (name.empty()) return FALSE;
    CQVWorkgroupFile file;
    // A missing profile starts empty; one that is there but cannot be read is not overwritten.
    if (!file.LoadAt(root.Get(), name) && !file.IsWritable()) return FALSE;
    // Only the sections a page setup is read from are written back: what else the file held (a
    // redirection's section, say) is not carried on in this user's file.
    file.KeepSections({ u"Title", u"PageSetup", u"Scanner", u"Image", u"AutoDelete", u"SplitMerge" });
    if (!record.Set(&file) || !file.SaveAt(root.Get(), name)) return FALSE;
  }
  if (data) {
    const std::string name = EntryFile(root.Get(), index, u".data");
    if (name.empty()) return FALSE;
    if (!record.Data) return ::unlinkat(root.Get(), name.c_str(), 0) == 0 || errno == ENOENT;
    const void* bytes = GlobalLock(record.Data);
    if (!bytes) return FALSE;
    const BOOL written = beneath::ReplaceAt(root.Get(), name, std::string_view(static_cast<const char*>(bytes), GlobalSize(record.Data)), 0666);
    GlobalUnlock(record.Data);
    return written;
  }
  return TRUE;
}
