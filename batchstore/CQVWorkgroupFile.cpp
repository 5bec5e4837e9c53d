#include "batchstore/CQVWorkgroupFile.h"

#include "foundation/util/CDPXStdioFile.h"
#include "foundation/util/DPXStoreListing.h"
#include "platform/core/beneath.h"
#include "platform/core/paths.h"

#include <vector>

IMPLEMENT_DYNAMIC(CQVWorkgroupFile, CDPXScriptFile)

CQVWorkgroupFile::CQVWorkgroupFile() {
  SetMostBytes(kMostBytes);
  SetAutoSave(FALSE);
}

BOOL CQVWorkgroupFile::LoadAt(int folder, const std::string& name) {
  m_folder = folder;
  m_name = name;
  m_nReadError = 0;
  // The stored path stays empty: nothing is ever looked up by name, and the name given here only
  // tells the read and the write apart from those of another path.
  if (Load(PathFromNative(name))) return TRUE;
  if (!m_nReadError) m_nReadError = EIO;
  return FALSE;
}

BOOL CQVWorkgroupFile::SaveAt(int folder, const std::string& name) {
  m_folder = folder;
  m_name = name;
  return Save(PathFromNative(name));
}

BOOL CQVWorkgroupFile::OpenSource(CDPXStdioFile& file, const CString& path) {
  if (m_folder < 0) {
    m_nReadError = EBADF;
    return FALSE;
  }
  // The bound is checked on the open descriptor before anything is read; a pipe is never waited for.
  const int fd = beneath::OpenFileAt(m_folder, m_name, kMostBytes);
  if (fd < 0) {
    m_nReadError = errno;
    return FALSE;
  }
  if (file.OpenText(fd, path)) return TRUE;
  m_nReadError = file.IsTooLarge() ? EFBIG : EIO;
  return FALSE;
}

BOOL CQVWorkgroupFile::WriteTarget(const CString&, const std::string& bytes) {
  if (m_folder < 0 || !IsWritable()) return FALSE;
  return beneath::ReplaceAt(m_folder, m_name, bytes, 0666);
}

CQVWorkgroupLock::CQVWorkgroupLock(int folder) {
  if (folder >= 0 && m_lock.SetLockFileAt(folder, u".store.lck")) m_lock.Lock(kWaitMilliseconds);
}

int QVOpenWorkgroupFolder(LPCWSTR path) {
  CString folder(path ? path : u"");
  if (folder.Trim().IsEmpty()) return -1;
  return beneath::OpenFolder(ResolvePath(folder));
}

int QVOpenWorkgroupParent(LPCWSTR path, std::string& name) {
  name.clear();
  CString whole(path ? path : u"");
  whole.Trim();
  whole.TrimRight(u"/\\");
  const int slash = whole.ReverseFind(u'/') > whole.ReverseFind(u'\\') ? whole.ReverseFind(u'/') : whole.ReverseFind(u'\\');
  const CString last = whole.Mid(slash + 1);
  if (last.IsEmpty() || last == u"." || last == u"..") return -1;
  // Only the folder is resolved as the caller's path is; the last name is taken as it is spelt.
  const CString parent = slash < 0 ? CString(u".") : slash == 0 ? CString(u"/") : whole.Left(slash);
  const int fd = beneath::OpenFolder(ResolvePath(parent));
  if (fd >= 0) name = PathToNative(last);
  return fd;
}

std::string QVWorkgroupNameIn(int folder, const std::string& name) {
  if (beneath::ModeAt(folder, name) != 0) return name;
  // A folder too full to be searched leaves the name as it is spelt; no call fails for that.
  std::vector<std::string> names;
  if (!beneath::List(folder, names, false, DPXMostStoreNames(DPXStoreFolder::workgroup))) return name;
  const std::u16string wanted = FoldedName(name);
  for (const std::string& entry : names)
    if (FoldedName(entry) == wanted) return entry;
  return name;
}

BOOL QVWriteWorkgroupText(int folder, const std::string& name, const CString& text) {
  const std::string bytes = std::string(CDPXStdioFile::ByteOrderMark(CDPXStdioFile::encodingUtf8)) +
                            CDPXStdioFile::EncodeText(text.View(), CDPXStdioFile::encodingUtf8);
  return beneath::ReplaceAt(folder, name, bytes, 0666);
}
