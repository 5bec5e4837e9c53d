#pragma once
// What the viewer's save dialogs share: they change the chosen name (an extension added or
// replaced) after the file dialog has asked about replacing the file it was given, so they ask
// again about the name that will really be written.

#include "platform/ui/afx/CFileDialog.h"

// The path with ".ext" appended unless its file name ends in it already, in any letter case.
CString AppendExtension(const CString& path, LPCWSTR extension);

// The folder a save dialog opens in: `remembered` (the folder of the last file of that output) while
// it is a folder, else the user's documents folder, so that a file never lands among the program's
// own by chance.
CString StartFolder(const CString& remembered);
// The folder of a chosen path, to be remembered for the next dialog of that output.
CString FolderOf(const CString& path);

// One entry of a file dialog's filter, "name|patterns|": the type's name from the language files
// (`key`), or `fallback` where they have none; the patterns are the program's own.
CString FileTypeFilter(LPCWSTR key, LPCWSTR fallback, LPCWSTR patterns);

// TRUE when the final path may be written: it is the name the file dialog checked already, the
// dialog does not ask before replacing, no file is there, or the user agrees to replace it.
BOOL ConfirmFinalPath(CFileDialog& dialog, const CString& chosen, const CString& final);
