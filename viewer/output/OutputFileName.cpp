/*
 * Helpers the save dialogs share for naming the file and placing the dialog: an extension checked
 * on the file name only, the folder to open in and the folder to remember, one filter entry, and a
 * second replace question when the final path is not the one the dialog checked. The functions
 * keep no state and can be called in any order.
 */
#include "viewer/output/OutputFileName.h"

#include "foundation/language/CQVRCM.h"
#include "framework/dialogs/CQVDialogHelper.h"
#include "platform/core/fileapi.h"
#include "platform/ui/shell/shlobj.h"

CString AppendExtension(const CString& path, LPCWSTR extension) {
  const CString suffix = CString(u".") + extension;
  const int slash = path.ReverseFind(u'/');
  const CString name = path.Mid(slash + 1);
  // Only the part after the last '/' counts, and it must be longer than the suffix: with "csv",
  // "out.CSV" stays, "hits.txt" becomes "hits.txt.xml", and "x.xml.d/report" becomes
  // "x.xml.d/report.xml".
  if (name.GetLength() > suffix.GetLength() && name.Right(suffix.GetLength()).CompareNoCase(suffix) == 0) return path;
  return path + suffix;
}

CString FileTypeFilter(LPCWSTR key, LPCWSTR fallback, LPCWSTR patterns) {
  CString name;
  if (!CQVRCM::LoadText(key, name)) name = fallback;
  return name + u"|" + patterns + u"|";
}

CString StartFolder(const CString& remembered) {
  const DWORD attributes = remembered.IsEmpty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(remembered);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return remembered;
  WCHAR documents[MAX_PATH] {};
  return SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, documents)) ? CString(documents) : CString();
}

CString FolderOf(const CString& path) {
  const int slash = path.ReverseFind(u'/');
  return slash > 0 ? path.Left(slash) : slash == 0 ? CString(u"/") : CString();
}

BOOL ConfirmFinalPath(CFileDialog& dialog, const CString& chosen, const CString& final) {
  // An exact, case-sensitive match with the name the dialog checked means it has asked already.
  if (final == chosen || !(dialog.m_ofn.Flags & OFN_OVERWRITEPROMPT)) return TRUE;
  if (GetFileAttributesW(final) == INVALID_FILE_ATTRIBUTES) return TRUE;
  CQVDialogHelper helper(dialog.GetParent());
  CString text;
  CQVRCM::LoadText(u"MSG_DLG_FILE_REPLACE", text);
  text.Replace(u"<%filepath%>", final);
  return helper._YesNoMsg(text);
}
