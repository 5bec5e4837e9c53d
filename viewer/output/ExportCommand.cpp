/*
 * Runs the export dialog, starting from the caller's headings choice and folder. It then collects
 * the plant's query field names and its results in order and passes them to ExportIndexData in the
 * chosen format. Errors are shown in message boxes over `owner`.
 */
#include "viewer/output/ExportCommand.h"

#include "foundation/language/CQVRCM.h"
#include "foundation/util/CDPXStringList.h"
#include "framework/dialogs/CQVDialogHelper.h"
#include "viewer/model/CIBSPlant.h"
#include "viewer/output/CExportDlg.h"
#include "viewer/output/IndexExport.h"
#include "viewer/output/OutputFileName.h"

namespace {

CString Text(LPCWSTR key) {
  CString text;
  CQVRCM::LoadText(key, text);
  return text;
}

}  // namespace

BOOL ExportSearchResults(CWnd* owner, const CIBSPlant& plant, BOOL& includeHeadings, CString& folder) {
  CExportDlg dialog(FALSE, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, owner);
  dialog.m_strTitle = Text(u"TXT_DLG_EXPORT_TITLE");
  dialog.m_strCheckTitle = Text(u"TXT_DLG_EXPORT_CHECKTITLE");
  dialog.m_bIncludeHeadings = includeHeadings;
  const CString start = StartFolder(folder);
  // The dialog keeps only the pointer, so `start` must outlive DoModal.
  dialog.m_ofn.lpstrInitialDir = start.GetString();
  if (dialog.DoModal() != IDOK) return FALSE;

  CQVDialogHelper boxes(owner);
  CString path;
  int format = 0;
  BOOL headings = FALSE;
  if (!dialog.GetExportChoice(path, format, headings)) {
    boxes.ErrorMsg(u"MSG_DLG_EXPORT_ERR_WRONGFILETYPE", u"QVKERNEL_DEFAULTCAPTION_ERRORMSG");
    return FALSE;
  }
  // Written back only after a valid choice; a cancel or a wrong type leaves both as they were.
  includeHeadings = headings;
  folder = FolderOf(path);

  CDPXStringList queryNames;
  CString name;
  for (POSITION pos = plant.GetFirstQueryNamePosition(); plant.GetNextQueryName(pos, name);) queryNames.Add(name);
  CIBSDocumentList documents;
  for (int i = 0; i < plant.GetResultCount(); ++i) documents.push_back(plant.GetResult(i));
  const IndexExportHeadings texts {Text(u"TXT_DLG_SRH_RESULTS_BATCHNAME"), Text(u"TXT_DLG_SRH_RESULTS_DOCNUMBER")};
  const IndexExportFormat kind = format == CExportDlg::kFormatCSV ? IndexExportFormat::CSV : IndexExportFormat::XML;
  // A null heading pointer writes no heading record.
  if (ExportIndexData(path, kind, headings ? &texts : nullptr, queryNames, documents)) return TRUE;
  boxes.ErrorMsg(u"MSG_DLG_EXPORT_ERR_WRITEFAILED", u"QVKERNEL_DEFAULTCAPTION_ERRORMSG");
  return FALSE;
}
