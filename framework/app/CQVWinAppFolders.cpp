// The application's folders, profiles and language set-up.

#include "foundation/language/CDPXDRSReader.h"
#include "foundation/language/CQVRCM.h"
#include "foundation/util/DPXFolderTree.h"
#include "foundation/util/DPXPath.h"
#include "framework/app/CQVAppFolders.h"
#include "framework/app/CQVWinApp.h"
#include "platform/core/module.h"

// Works out where the application's files live and sets up its language resources. The static
// entry points fetch the running application through GetApp and answer FALSE, with an empty
// result, when there is none. Folder lookups are passed to CQVAppFolders, and file lookups build a
// name from the root name and an extension, then try a fixed order of folders and trees. The
// profile, help-address and language set-up methods build on these lookups.
void CQVWinApp::GetAppRootName(CString& name) { name.Empty(); }

void CQVWinApp::_GetAppDir(CString& path) { DPXGetModuleFolder(nullptr, path); }

BOOL CQVWinApp::GetAppDir(CString& path) {
  path.Empty();
  CQVWinApp* app = GetApp();
  if (!app) return FALSE;
  app->_GetAppDir(path);
  // A module folder that comes back empty counts as failure, so a TRUE result always carries a
  // path.
  return !path.IsEmpty();
}

BOOL CQVWinApp::ResolveRedirectedFolder(LPCWSTR parent, LPCWSTR name, CString& result) {
  return CQVAppFolders::ResolveRedirectedFolder(parent, name, result);
}

BOOL CQVWinApp::GetWorkstationDir(CString& path, int type, BOOL create) {
  return CQVAppFolders::GetWorkstationDir(path, type, create);
}

BOOL CQVWinApp::GetWorkgroupDir(CString& path, int type, BOOL create) {
  return CQVAppFolders::GetWorkgroupDir(path, type, create);
}

BOOL CQVWinApp::FindFileInAppDir(LPCWSTR name, LPCWSTR extension, CString& path) {
  path.Empty();
  CQVWinApp* app = GetApp();
  return app ? app->_FindFileInAppDir(name, extension, path) : FALSE;
}

BOOL CQVWinApp::_FindFileInAppDir(LPCWSTR name, LPCWSTR extension, CString& path) {
  path.Empty();
  CString file;
  if (name) file = name;
  else GetAppRootName(file);
  // For example, a null name, root "SPINE" and extension "dps" give "SPINE.dps".
  if (extension) file += CString(u".") + extension;
  CString app;
  CString workstation;
  CString sys;
  // All three folders must resolve without being created, or nothing is searched. Type 0 is the
  // workstation folder and type 1 its Sys folder.
  if (!GetAppDir(app) || !GetWorkstationDir(workstation, 0, FALSE) || !GetWorkstationDir(sys, 1, FALSE))
    return FALSE;
  // Only these two folders are checked directly, in this order. The name is appended with no
  // separator, which relies on folder paths ending in one, as "BIN/" below does.
  for (const CString& folder : {app, workstation}) {
    if (DPXFileExists(folder + file)) {
      path = folder + file;
      return TRUE;
    }
  }
  // Whole trees are then searched: the workstation's Sys tree first, then BIN, SYS and DAT under
  // the application folder. The first hit wins.
  for (const CString& tree : {sys, app + u"BIN/", app + u"SYS/", app + u"DAT/"}) {
    if (DPXFindFileInTree(tree, file, path)) return TRUE;
  }
  // Reset so that the caller gets an empty path whenever no file was found.
  path.Empty();
  return FALSE;
}

BOOL CQVWinApp::GetAppProfileFilename(CString& path) {
  // A profile found anywhere in the search order wins. Otherwise the default place is the
  // workstation's Sys folder, which is created here, as in ".../Workstation/Sys/SPINE.dps".
  if (FindFileInAppDir(nullptr, u"dps", path)) return TRUE;
  CQVWinApp* app = GetApp();
  if (!app) return FALSE;
  CString root;
  app->GetAppRootName(root);
  // Without a root name there is no default file name, so no profile path is given.
  if (root.IsEmpty() || !GetWorkstationDir(path, 1, TRUE)) return FALSE;
  path += root + u".dps";
  return TRUE;
}

BOOL CQVWinApp::GetWorkstationProfileFilename(CString& path) {
  if (!GetWorkstationDir(path, 1, TRUE)) return FALSE;
  path += u"WORKSTATION.dps";
  return TRUE;
}

BOOL CQVWinApp::GetWorkgroupProfileFilename(CString& path) {
  if (!GetWorkgroupDir(path, 1, TRUE)) return FALSE;
  path += u"WORKGROUP.dps";
  return TRUE;
}

BOOL CQVWinApp::LoadURL(LPCWSTR key, CString& url, HINSTANCE module) {
  if (!CQVRCM::LoadText(key, url, module)) return FALSE;
  CString help;
  if (GetWorkgroupDir(help, 2, TRUE)) url.Replace(u"help://", help);
  return TRUE;
}

BOOL CQVWinApp::InitResourceManager(LPCWSTR languageFile, LPCWSTR language) {
  // A null or blank name falls back to the root name plus ".drs". With no root name either,
  // nothing is registered.
  CString file(languageFile ? languageFile : u"");
  file.Trim();
  if (file.IsEmpty()) {
    GetAppRootName(file);
    if (file.IsEmpty()) return FALSE;
    file += u".drs";
  }
  // The file is registered for the main module before any language is chosen. If registering
  // fails, the current language is left untouched.
  if (!CQVRCM::g_RCM.Add(GetModuleHandleW(nullptr), file, TRUE)) return FALSE;
  CString name(language ? language : u"");
  name.Trim();
  if (name.IsEmpty()) CDPXDRSReader::GetUserDefaultLanguage(name);
  // The result of choosing the language is not checked. Once the file is added, the set-up reports
  // success.
  CQVRCM::SetCurrentLanguage(name, GetModuleHandleW(nullptr), FALSE);
  return TRUE;
}
