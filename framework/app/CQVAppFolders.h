#pragma once
#pragma GCC visibility push(default)
// CQVAppFolders: the folders of an installation, for code that has no window. The application
// folder comes from a source that the running application registers (CQVWinApp does when it is
// made); without one, every folder answers FALSE. CQVWinApp's folder statics answer these.
//
// Folders (all end with '/'): the application folder; beside it in the application folder
// "Workstation/" (never redirected) with "Sys/" and "Page Setup/"; and the workgroup folder
// "Workgroup/" with "Sys", "Help", "Users", "Jobs" and "Page Setup". The workgroup folder and each
// of those sub-folders can be redirected by a profile beside it named after it plus ".redir"
// (section "REDIR", key "Path"); a relative path there is taken from the folder the ".redir" file
// lies in.

#include "platform/core/CString.h"

class CQVAppFolders {
public:
  // Fills the application folder (ending with '/'); FALSE when there is none.
  using AppDirSource = BOOL (*)(CString& path);
  // Null takes the source away. May be called from any thread.
  static void SetAppDirSource(AppDirSource source);

  static BOOL GetAppDir(CString& path);
  // Folder codes: workstation 0 itself, 1 Sys, 2 Page Setup; workgroup 0 itself, 1 Sys, 2 Help,
  // 3 Users, 4 Jobs, 5 Page Setup. With `create`, the base folder and the result are made (one
  // level each). FALSE for another code or a redirection that fails.
  static BOOL GetWorkstationDir(CString& path, int type, BOOL create);
  static BOOL GetWorkgroupDir(CString& path, int type, BOOL create);
  // `folder` + `name` + "/", or where `name`.redir beside it points to.
  static BOOL ResolveRedirectedFolder(LPCWSTR parent, LPCWSTR name, CString& result);

  // The workgroup's codes that callers outside the application name.
  enum : int { kWorkgroupSys = 1, kWorkgroupUsers = 3, kWorkgroupJobs = 4 };
};
#pragma GCC visibility pop
