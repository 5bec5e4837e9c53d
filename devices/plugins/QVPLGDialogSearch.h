#pragma once
#pragma GCC visibility push(default)
// Internal to the plug-in dialogs: the search each of them starts with.

#include "devices/plugins/CQVPLGList.h"
#include "framework/dialogs/CQVDialogHelper.h"

// Fills the list with the plug-ins of `type` under `root` and answers the index of `path`
// (trimmed; -1 when it is not among them). A failed search shows the error box `failedKey`, an
// empty one `noneKey`, and answers FALSE.
BOOL QVPLGSearchForDialog(CQVDialogHelper& dialog, CQVPLGList& list, LPCWSTR root, DWORD type, LPCWSTR extension,
                          LPCWSTR path, LPCWSTR failedKey, LPCWSTR noneKey, int& index);
#pragma GCC visibility pop
