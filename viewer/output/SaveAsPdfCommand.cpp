/*
 * Drives one PDF save from the user's command: the save dialog fills the options, which go to one
 * of two task kinds, and RunPdfTask runs that task in a progress dialog before offering to open
 * the result. The options are changed in place, so the caller keeps the chosen path and its folder
 * for the next save even when writing fails later.
 */
#include "viewer/output/SaveAsPdfCommand.h"

#include "framework/dialogs/CQVDialogHelper.h"
#include "platform/ui/shell/shlobj.h"
#include "viewer/output/CIBSImageSource.h"
#include "viewer/output/CSPRDialog.h"
#include "viewer/output/CSaveAsPDFDlg.h"
#include "viewer/output/CSaveAsPDFTask.h"
#include "viewer/output/OutputFileName.h"

BOOL SaveImagesAsPdf(CWnd* parent, CIBSImageSource& images, SaveAsPDFOption& options, BOOL wholeDocument) {
  CSaveAsPDFDlg dialog(FALSE, u".pdf", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, parent);
  dialog.SetOptions(options);
  dialog.SetMaxImage(images.GetImageCount());
  dialog.SetRangeLocked(wholeDocument ? 1 : 0);
  const CString start = StartFolder(options.strFolder);
  // The dialog keeps only the pointer, so `start` must live until DoModal returns; as a local of
  // this function it does.
  dialog.m_ofn.lpstrInitialDir = start.GetString();
  if (dialog.DoModal() != IDOK) return FALSE;
  dialog.GetOptions(options);
  options.strFolder = FolderOf(options.strPath);
  if (wholeDocument) {
    CIBSImageListTasks task(&images);
    task.SetOptions(options);
    return RunPdfTask(parent, task);
  }
  CDocumentBrowserTasks task(&images);
  task.SetOptions(options);
  return RunPdfTask(parent, task);
}

BOOL RunPdfTask(CWnd* parent, CSaveAsPDFTask& task) {
  CSPRDialog progress(parent);
  progress.SetTaskDescriptionID(u"TXT_TASK_CREATEPDF");
  // A stop or a failure returns before any question, so the user is never offered a file the run
  // did not finish.
  if (!progress.DoTask(task) || !task.Succeeded()) return FALSE;
  CQVDialogHelper helper(parent);
  // The pages left out are named where the user decides what to do with the file.
  const CIBSLeftOutPages& leftOut = task.GetLeftOutPages();
  if (leftOut.IsEmpty() ? helper.YesNoMsg(u"MSG_CONFIRM_OPENPDF")
                        : helper._YesNoMsg(leftOut.Message(u"MSG_CONFIRM_OPENPDF_PAGESLEFTOUT")))
    ShellExecuteW(parent ? parent->GetSafeHwnd() : nullptr, u"open", task.GetOptions().strPath, nullptr, nullptr,
                  SW_SHOWMAXIMIZED);
  return TRUE;
}
