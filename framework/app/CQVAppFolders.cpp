#include "framework/app/CQVAppFolders.h"

#include "foundation/util/CDPXScriptFile.h"
#include "foundation/util/CDPXStdioFile.h"
#include "foundation/util/DPXFolderTree.h"
#include "foundation/util/DPXPath.h"
#include "platform/core/beneath.h"
#include "platform/core/fileapi.h"
#include "platform/core/paths.h"

#include <atomic>
#include <cerrno>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

LPCWSTR const kWorkstationFolders[] = {u"", u"Sys/", u"Page Setup/"};
LPCWSTR const kWorkgroupFolders[] = {u"", u"Sys", u"Help", u"Users", u"Jobs", u"Page Setup"};

std::atomic<CQVAppFolders::AppDirSource> g_appDirSource {nullptr};

void MakeFolder(const CString& path) { CreateDirectoryW(path, nullptr); }

// The refusal of the last folder call on this thread.
struct Refusal {
  CString file;
  int why { CQVAppFolders::kRedirectionFollowed };
};
thread_local Refusal t_refusal;

BOOL Refuse(const CString& file, int why) {
  t_refusal.file = file;
  t_refusal.why = why;
  return FALSE;
}

// A redirection profile read from the file already opened and checked, never by its name again.
class RedirectionFile : public CDPXScriptFile {
public:
  explicit RedirectionFile(int fd) : m_fd(fd) {
    SetMostBytes(CQVAppFolders::kRedirectionMostBytes);
    SetAutoSave(FALSE);
  }

protected:
  BOOL OpenSource(CDPXStdioFile& file, const CString& path) override {
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    return fd >= 0 && ::lseek(fd, 0, SEEK_SET) == 0 && file.OpenText(fd, path);
  }
  BOOL WriteTarget(const CString&, const std::string&) override { return FALSE; }

private:
  int m_fd;
};

// Why the open file `fd` of a redirection, in the open folder `folder`, cannot be trusted; 0 when
// it can: its owner must be the user or root, only its owner may write it, and nobody but the user
// and root may put a file into its folder. The owner of that folder is no more trusted than any
// other neighbour: in a shared workgroup that may be anybody of the group.
int Distrust(int fd, int folder) {
  struct stat file {}, place {};
  if (::fstat(fd, &file) != 0 || ::fstat(folder, &place) != 0) return CQVAppFolders::kRedirectionUnreadable;
  if (file.st_uid != ::geteuid() && file.st_uid != 0) return CQVAppFolders::kRedirectionForeignOwner;
  if (file.st_mode & (S_IWGRP | S_IWOTH)) return CQVAppFolders::kRedirectionWritable;
  if ((place.st_uid != ::geteuid() && place.st_uid != 0) || (place.st_mode & (S_IWGRP | S_IWOTH)))
    return CQVAppFolders::kRedirectionSharedFolder;
  return 0;
}

}  // namespace

int CQVAppFolders::GetRedirectionRefusal(CString& file) {
  file = t_refusal.file;
  return t_refusal.why;
}

void CQVAppFolders::SetAppDirSource(AppDirSource source) { g_appDirSource.store(source); }

BOOL CQVAppFolders::GetAppDir(CString& path) {
  path.Empty();
  const AppDirSource source = g_appDirSource.load();
  if (!source || !source(path)) {
    path.Empty();
    return FALSE;
  }
  return !path.IsEmpty();
}

BOOL CQVAppFolders::ResolveRedirectedFolder(LPCWSTR parent, LPCWSTR name, CString& result) {
  result.Empty();
  t_refusal = Refusal();
  CString folder(parent ? parent : u"");
  folder.Trim();
  if (folder.IsEmpty()) return FALSE;
  DPXAppendBackslash(folder);
  CString leaf(name ? name : u"");
  leaf.Trim();
  if (leaf.IsEmpty()) return FALSE;
  const CString redirection = folder + leaf + u".redir";
  // The folder is the caller's (links on its path followed); the file in it is opened once, never
  // through a link nor waiting for a pipe, and what is checked and read is that open file.
  beneath::Descriptor place(::open(ResolvePath(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!place) {
    if (errno != ENOENT && errno != ENOTDIR) return Refuse(redirection, kRedirectionUnreadable);
    result = folder + leaf + u"/";
    return TRUE;
  }
  beneath::Descriptor file(beneath::OpenFileAt(place.Get(), PathToNative(leaf + u".redir"), kRedirectionMostBytes));
  if (!file) {
    switch (errno) {
    case ENOENT:
      result = folder + leaf + u"/";
      return TRUE;
    case ELOOP: return Refuse(redirection, kRedirectionLink);
    case EINVAL:
    case EISDIR: return Refuse(redirection, kRedirectionNotAFile);
    case EFBIG: return Refuse(redirection, kRedirectionTooLarge);
    default: return Refuse(redirection, kRedirectionUnreadable);
    }
  }
  if (const int why = Distrust(file.Get(), place.Get())) return Refuse(redirection, why);
  RedirectionFile script(file.Get());
  CString target;
  if (!script.Load(redirection)) return Refuse(redirection, kRedirectionUnreadable);
  if (!script.GetString(u"Path", target, FALSE, u"REDIR") || target.Trim().IsEmpty())
    return Refuse(redirection, kRedirectionNoPath);
  // A relative path is taken from the folder the redirection file lies in, not from wherever the
  // program was started.
  if (target[0] != u'/') target = folder + target;
  DPXAppendBackslash(target);
  result = target;
  return TRUE;
}

BOOL CQVAppFolders::GetWorkstationDir(CString& path, int type, BOOL create) {
  path.Empty();
  if (type < 0 || type >= static_cast<int>(std::size(kWorkstationFolders))) return FALSE;
  CString base;
  if (!GetAppDir(base)) return FALSE;
  base += u"Workstation/";
  path = base + kWorkstationFolders[type];
  if (create) {
    MakeFolder(base);
    MakeFolder(path);
  }
  return TRUE;
}

BOOL CQVAppFolders::GetWorkgroupDir(CString& path, int type, BOOL create) {
  path.Empty();
  t_refusal = Refusal();
  if (type < 0 || type >= static_cast<int>(std::size(kWorkgroupFolders))) return FALSE;
  CString app;
  CString base;
  if (!GetAppDir(app) || !ResolveRedirectedFolder(app, u"Workgroup", base)) return FALSE;
  CString result = base;
  if (type > 0 && !ResolveRedirectedFolder(base, kWorkgroupFolders[type], result)) return FALSE;
  if (create) {
    MakeFolder(base);
    MakeFolder(result);
  }
  path = result;
  return TRUE;
}
