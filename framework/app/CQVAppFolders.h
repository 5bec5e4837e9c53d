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
//
// A ".redir" file decides where the user's files are written, so it is followed only when it can
// be trusted: a plain file (opened without following a link and without waiting for a pipe, at
// most kRedirectionMostBytes) whose owner is the user or root, and which neither its group nor
// others may write, in a folder that nobody else may write either: its owner the user or root, no
// write bit for its group or others. Whoever may write the folder could have put the file there,
// renamed in from another folder as it stands, owner and mode included: a file the user wrote
// elsewhere with a neighbour's lines (a copy from a shared store, say) would pass the file's own
// checks. A sticky folder does not help, as it keeps others only from replacing what is there,
// not from putting a file under a name still free. Any other ".redir" file is not followed and the folder is not available (no fall-back to the folder
// it would otherwise be): the call fails, and GetRedirectionRefusal says which file was refused
// and why, for the program to tell the user.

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

  // Why a ".redir" file was not followed.
  enum RedirectionRefusal : int {
    kRedirectionFollowed = 0,   // none refused
    kRedirectionLink,           // a symbolic link
    kRedirectionNotAFile,       // a pipe, device, socket or folder
    kRedirectionTooLarge,       // more than kRedirectionMostBytes
    kRedirectionUnreadable,     // it could not be opened or read (no permission, a read error)
    kRedirectionForeignOwner,   // owned by somebody other than the user or root
    kRedirectionWritable,       // its group or others may write it
    kRedirectionNoPath,         // it names no folder (no "Path" in section "REDIR", or an empty one)
    kRedirectionSharedFolder,   // others than the user and root may put files into its folder
  };
  static constexpr unsigned long long kRedirectionMostBytes = 64 * 1024;
  // The ".redir" file the last folder call of this thread did not follow (its full path) and why;
  // kRedirectionFollowed, with an empty path, when that call refused none.
  static int GetRedirectionRefusal(CString& file);

  // The workgroup's codes that callers outside the application name.
  enum : int { kWorkgroupSys = 1, kWorkgroupUsers = 3, kWorkgroupJobs = 4 };
};
#pragma GCC visibility pop
