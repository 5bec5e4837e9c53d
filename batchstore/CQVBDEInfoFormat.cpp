#include "batchstore/CQVBDEInfoFormat.h"

#include "batchstore/CQVBDEDisk.h"
#include "foundation/language/CQVRCM.h"
#include "foundation/language/KernelEntry.h"
#include "foundation/util/CQVGPMLock.h"
#include "framework/app/CQVAppFolders.h"
#include "platform/core/paths.h"

#include "foundation/util/CDPXStdioFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CQVBDEInfoFormat, CDPXScriptFile)
IMPLEMENT_DYNAMIC(CQVBDEBatchInfoFormat, CQVBDEInfoFormat)
IMPLEMENT_DYNAMIC(CQVBDEDocumentInfoFormat, CQVBDEInfoFormat)
IMPLEMENT_DYNAMIC(CQVBDEImageInfoFormat, CQVBDEInfoFormat)

namespace {
constexpr DWORD kLockTimeout = 30000;
}

CQVBDEInfoFormat::CQVBDEInfoFormat() { SetMostBytes(kMostBytes); }

BOOL CQVBDEInfoFormat::Open(LPCWSTR path) {
  const std::string native = ResolvePath(path ? path : u"");
  const size_t slash = native.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : native.substr(0, slash);
  m_name = native.substr(slash == std::string::npos ? 0 : slash + 1);
  m_folder = beneath::Descriptor(native.empty() ? -1 : beneath::OpenFolder(folder));
  m_nFolderError = m_folder ? 0 : native.empty() ? ENOENT : errno;
  return CDPXScriptFile::Open(path);
}

BOOL CQVBDEInfoFormat::OpenBeneath(int root, const std::string& relative, LPCWSTR path) {
  m_folder = beneath::Descriptor(root >= 0 ? beneath::OpenParentAt(root, relative, m_name) : -1);
  m_nFolderError = m_folder ? 0 : root >= 0 ? errno : ENOENT;
  return CDPXScriptFile::Open(path);
}

BOOL CQVBDEInfoFormat::OpenSource(CDPXStdioFile& file, const CString& path) {
  // Another path than the file's own (a copy loaded from elsewhere) is the caller's.
  if (path != GetPath()) return CDPXScriptFile::OpenSource(file, path);
  const int fd = m_folder ? beneath::OpenFileAt(m_folder.Get(), m_name) : -1;
  m_nReadError = fd < 0 ? (m_folder ? errno : ENOENT) : 0;
  if (fd < 0) return FALSE;
  // The bound is checked on the open file, before anything is read.
  if (file.OpenText(fd, path)) return TRUE;
  m_nReadError = file.IsTooLarge() ? EFBIG : EIO;
  return FALSE;
}

BOOL CQVBDEInfoFormat::WriteTarget(const CString& path, const std::string& bytes) {
  if (path != GetPath()) return CDPXScriptFile::WriteTarget(path, bytes);
  if (!m_folder) return FALSE;
  // The new file keeps the permissions of the user's own file it replaces; a file somebody else
  // put at the name passes none on (a world-writable one would make the rewrite writable by all).
  struct stat st;
  const bool own = ::fstatat(m_folder.Get(), m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
  const mode_t mode = own ? st.st_mode & 0777 : 0666;
  return beneath::ReplaceAt(m_folder.Get(), m_name, bytes, mode);
}

BOOL CQVBDEInfoFormat::_SetLocked(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  if (GetPath().IsEmpty()) return SetString(key, value, FALSE, section);
  // The lock file too is made in the folder held open, whatever its name leads to by now.
  CQVGPMLock lock;
  if (!m_folder || !lock.SetProtectedFileAt(m_folder.Get(), CString::FromUtf8(m_name)) || !lock.Lock(kLockTimeout))
    return FALSE;
  // The lines in memory give way to what another process saved; a missing file reads as empty,
  // while a link, a pipe, a folder or a file beyond the bound is refused.
  if (!Load() && m_nReadError != ENOENT) return FALSE;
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

BOOL CQVBDEImageInfoFormat::OpenRemarkDescFile(int type, BOOL create, CQVBDEImageInfoFormat& file, CString& section) {
  CString path, workgroup;
  if (!GetRemarkDescFile(type, path, FALSE, section) || !CQVAppFolders::GetWorkgroupDir(workgroup, 0, create)) return FALSE;
  // The workgroup folder is the one path opened; the Sys folder and the file are names in it.
  std::string base = PathToNative(workgroup), native = PathToNative(path);
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  beneath::Descriptor root;
  std::string relative;
  if (native.size() > base.size() + 1 && native.compare(0, base.size(), base) == 0 && native[base.size()] == '/') {
    root.Reset(beneath::OpenFolder(ResolveNativePath(base)));
    relative = native.substr(base.size() + 1);
    // Each name as the disk spells it, whatever its case.
    const size_t slash = relative.find('/');
    if (root && slash != std::string::npos && relative.find('/', slash + 1) == std::string::npos) {
      std::string folder = __CQVBDEDisk::FindName(root.Get(), relative.substr(0, slash));
      if (create) ::mkdirat(root.Get(), folder.c_str(), 0777);
      beneath::Descriptor sys(beneath::OpenFolderAt(root.Get(), folder));
      relative = folder + "/" + (sys ? __CQVBDEDisk::FindName(sys.Get(), relative.substr(slash + 1)) : relative.substr(slash + 1));
    }
  } else {
    // A Sys folder redirected out of the workgroup folder is where its redirection points.
    CString sys;
    if (!CQVAppFolders::GetWorkgroupDir(sys, CQVAppFolders::kWorkgroupSys, create)) return FALSE;
    root.Reset(beneath::OpenFolder(ResolvePath(sys)));
    relative = root ? __CQVBDEDisk::FindName(root.Get(), "RemarkTypes.dps") : std::string();
  }
  if (!root) return FALSE;
  file.OpenBeneath(root.Get(), relative, path);
  return file.IsReachable();
}

void CQVBDEImageInfoFormat::GetRemarkDesc(int type, CString& description) {
  description.Empty();
  CString section;
  CQVBDEImageInfoFormat file;
  if (OpenRemarkDescFile(type, FALSE, file, section) && file.GetString(u"Desc", description, FALSE, section)) return;
  if (type < 1 || type > 6) return;
  CString key;
  key.Format(u"REMARKTYPE_DEFAULTDESC_TYPE_%d", type);
  if (!CQVRCM::LoadText(key, description, QVKernelInstance())) description.Empty();
}

void CQVBDEImageInfoFormat::SetRemarkDesc(int type, LPCWSTR text) {
  CString section;
  // Under the file's lock, as the other setters: stations of a workgroup share the file.
  CQVBDEImageInfoFormat file;
  if (OpenRemarkDescFile(type, TRUE, file, section)) file._SetLocked(section, u"Desc", text ? text : u"");
}
