#include "batchstore/CQVWorkgroupFile.h"

#include "foundation/util/CDPXStdioFile.h"
#include "foundation/util/DPXStoreListing.h"
#include "platform/core/beneath.h"
#include "platform/core/paths.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <sys/stat.h>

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

namespace {
// The stores whose locks this thread holds, by their folders' device and inode.
thread_local std::vector<std::pair<unsigned long long, unsigned long long>> t_heldStores;
}  // namespace

CQVWorkgroupLock::CQVWorkgroupLock(int folder) {
  struct stat st {};
  if (folder < 0 || ::fstat(folder, &st) != 0) {
    m_nError = ERROR_PATH_NOT_FOUND;
    return;
  }
  m_nDevice = st.st_dev;
  m_nInode = st.st_ino;
  const auto store = std::make_pair(m_nDevice, m_nInode);
  if (std::find(t_heldStores.begin(), t_heldStores.end(), store) != t_heldStores.end()) {
    m_bHeld = TRUE;
    return;
  }
  if (m_lock.SetLockFileAt(folder, u".store.lck") && m_lock.Lock(kWaitMilliseconds)) {
    m_bHeld = m_bOwn = TRUE;
    t_heldStores.push_back(store);
    return;
  }
  m_nError = GetLastError();
  if (m_nError == ERROR_SUCCESS) m_nError = ERROR_ACCESS_DENIED;
}

CQVWorkgroupLock::~CQVWorkgroupLock() {
  if (!m_bOwn) return;
  const auto store = std::make_pair(m_nDevice, m_nInode);
  const auto held = std::find(t_heldStores.begin(), t_heldStores.end(), store);
  if (held != t_heldStores.end()) t_heldStores.erase(held);
}

BOOL CQVWorkgroupLock::Refuse() const {
  SetLastError(m_nError);
  return FALSE;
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
