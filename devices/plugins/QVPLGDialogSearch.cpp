/*
 * Runs the plug-in search that each plug-in dialog opens with, and finds the preselected entry.
 */
#include "devices/plugins/QVPLGDialogSearch.h"

BOOL QVPLGSearchForDialog(CQVDialogHelper& dialog, CQVPLGList& list, LPCWSTR root, DWORD type, LPCWSTR extension,
                          LPCWSTR path, LPCWSTR failedKey, LPCWSTR noneKey, int& index) {
  list.SetPluginRootDir(root);
  if (!list.FindPlugins(type, extension)) {
    dialog.ErrorMsg(failedKey);
    return FALSE;
  }
  if (list.GetCount() == 0) {
    dialog.ErrorMsg(noneKey);
    return FALSE;
  }
  // A null path is searched as empty text.
  CString wanted(path ? path : u"");
  wanted.Trim();
  index = list.Find(wanted);
  return TRUE;
}
