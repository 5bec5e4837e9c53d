#include "batchstore/CQVBDEInfoFormat.h"

#include "foundation/language/CQVRCM.h"
#include "foundation/language/KernelEntry.h"
#include "foundation/util/CQVGPMLock.h"
#include "framework/app/CQVAppFolders.h"
#include "platform/core/paths.h"

#include <cerrno>
#include <sys/stat.h>

IMPLEMENT_DYNAMIC(CQVBDEInfoFormat, CDPXScriptFile)
IMPLEMENT_DYNAMIC(CQVBDEBatchInfoFormat, CQVBDEInfoFormat)
IMPLEMENT_DYNAMIC(CQVBDEDocumentInfoFormat, CQVBDEInfoFormat)
IMPLEMENT_DYNAMIC(CQVBDEImageInfoFormat, CQVBDEInfoFormat)

namespace {
constexpr DWORD kLockTimeout = 30000;

// Nothing, or a plain file: never a link, a pipe or a folder.
bool IsMissingOrPlain(LPCWSTR path) {
  struct stat st;
  const std::string native = ResolvePath(path);
  return !native.empty() && (::lstat(native.c_str(), &st) != 0 ? errno == ENOENT : S_ISREG(st.st_mode));
}
}

BOOL CQVBDEInfoFormat::_SetLocked(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  CString path = GetPath();
  if (path.IsEmpty()) return SetString(key, value, FALSE, section);
  CQVGPMLock lock;
  if (!lock.SetProtectedFile(path) || !lock.Lock(kLockTimeout) || !IsMissingOrPlain(path)) return FALSE;
  // A missing file reads as empty; the lines in memory give way to what another process saved.
  Load();
  return SetString(key, value, FALSE, section);
}

BOOL CQVBDEDocumentInfoFormat::SetDocumentType(LPCWSTR type) {
  CString value(type ? type : u"");
  return _SetLocked(u"Document Type", u"Type", value.Trim());
}

BOOL CQVBDEDocumentInfoFormat::GetDocumentType(CString& type) {
  GetString(u"Type", type, FALSE, u"Document Type");
  type.Trim();
  return TRUE;
}

BOOL CQVBDEImageInfoFormat::SetRemarkType(int type) {
  CString value;
  value.Format(u"%d", IsValidRemarkType(type) ? type : 999);
  return _SetLocked(u"Remark", u"Type", value);
}

BOOL CQVBDEImageInfoFormat::GetRemarkType(int& type) {
  if (!GetInt(u"Type", type, FALSE, u"Remark")) type = 0;
  else if (!IsValidRemarkType(type)) type = 999;
  return TRUE;
}

BOOL CQVBDEImageInfoFormat::GetRemarkDescFile(int type, CString& path, BOOL createFolders, CString& section) {
  path.Empty();
  section.Empty();
  if (type < 1 || type > 6) return FALSE;
  if (!CQVAppFolders::GetWorkgroupDir(path, CQVAppFolders::kWorkgroupSys, createFolders)) return FALSE;
  path += u"RemarkTypes.dps";
  section.Format(u"TYPE_%d", type);
  return TRUE;
}

void CQVBDEImageInfoFormat::GetRemarkDesc(int type, CString& description) {
  description.Empty();
  CString path, section;
  CDPXScriptFile file;
  if (GetRemarkDescFile(type, path, FALSE, section) && file.Open(path) &&
      file.GetString(u"Desc", description, FALSE, section))
    return;
  if (type < 1 || type > 6) return;
  CString key;
  key.Format(u"REMARKTYPE_DEFAULTDESC_TYPE_%d", type);
  if (!CQVRCM::LoadText(key, description, QVKernelInstance())) description.Empty();
}

void CQVBDEImageInfoFormat::SetRemarkDesc(int type, LPCWSTR text) {
  CString path, section;
  if (!GetRemarkDescFile(type, path, TRUE, section)) return;
  // Under the file's lock, as the other setters: stations of a workgroup share the file.
  CQVBDEImageInfoFormat file;
  file.Open(path);
  file._SetLocked(section, u"Desc", text ? text : u"");
}
