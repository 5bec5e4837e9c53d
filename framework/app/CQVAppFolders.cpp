#include "framework/app/CQVAppFolders.h"

#include "foundation/util/CDPXScriptFile.h"
#include "foundation/util/DPXFolderTree.h"
#include "foundation/util/DPXPath.h"
#include "platform/core/fileapi.h"

#include <atomic>
#include <iterator>

namespace {

LPCWSTR const kWorkstationFolders[] = {u"", u"Sys/", u"Page Setup/"};
LPCWSTR const kWorkgroupFolders[] = {u"", u"Sys", u"Help", u"Users", u"Jobs", u"Page Setup"};

std::atomic<CQVAppFolders::AppDirSource> g_appDirSource {nullptr};

void MakeFolder(const CString& path) { CreateDirectoryW(path, nullptr); }

}  // namespace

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
  CString folder(parent ? parent : u"");
  folder.Trim();
  if (folder.IsEmpty()) return FALSE;
  DPXAppendBackslash(folder);
  CString leaf(name ? name : u"");
  leaf.Trim();
  if (leaf.IsEmpty()) return FALSE;
  const CString redirection = folder + leaf + u".redir";
  if (!DPXFileExists(redirection)) {
    result = folder + leaf + u"/";
    return TRUE;
  }
  CDPXScriptFile script;
  CString target;
  if (!script.Open(redirection) || !script.GetString(u"Path", target, FALSE, u"REDIR")) return FALSE;
  target.Trim();
  if (target.IsEmpty()) return FALSE;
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
