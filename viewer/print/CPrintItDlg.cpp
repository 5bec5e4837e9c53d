/*
 * Shows the progress of a print job while a worker thread prints it. SetPrinter takes the printer
 * and has the dialog's CPrintJob make the DC. OnInitControls posts ID_START_PRINTING, so
 * StartPrinting runs once the dialog is up and starts PrintThreadProc with the job's values. The
 * thread reports each sheet through ProgressProc, message boxes through WM_QV_PRINTJOB_MESSAGE,
 * and its end through WM_QV_PRINTJOB_DONE, which closes the dialog. While the thread runs, Cancel
 * only sets g_bPrintCancel.
 */
#include "viewer/print/CPrintItDlg.h"

#include "platform/core/handles.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/afx/CDataExchange.h"
#include "platform/ui/afx/CWinApp.h"

IMPLEMENT_DYNAMIC(CPrintItDlg, CQVDialog)

namespace {
enum : int {
  kTitle = 1041,
  kSheet = 1042,
  kDriverStatic = 1043,
  kDriverName = 1044,
  kPortStatic = 1045,
  kPortName = 1046,
  kProgress = 1047,
};
}  // namespace

UINT PrintThreadProc(LPVOID parameter) {
  auto* args = static_cast<PrintThreadArgs*>(parameter);
  if (!args || !args->job) return static_cast<UINT>(-1);
  CSingleLock lock(&g_printLock, FALSE);
  // This waits for any other job that holds g_printLock, so jobs print one after another.
  if (!lock.Lock()) return 0;
  const PrintThreadArgs a = *args;
  const BOOL ok = a.job->Run(a.dc, a.docName, a.firstSheet, a.lastSheet, a.imageCount, a.firstImage, a.rows,
                             a.columns, a.dialog);
  return ok ? 0 : static_cast<UINT>(-1);
}

BEGIN_MESSAGE_MAP(CPrintItDlg, CQVDialog)
  ON_BN_CLICKED(IDCANCEL, &CPrintItDlg::OnCancelPrint)
  ON_COMMAND(ID_START_PRINTING, &CPrintItDlg::StartPrinting)
  ON_MESSAGE(WM_QV_PRINTJOB_MESSAGE, &CPrintItDlg::OnJobMessage)
  ON_MESSAGE(WM_QV_PRINTJOB_DONE, &CPrintItDlg::OnJobDone)
END_MESSAGE_MAP()

CPrintItDlg::CPrintItDlg(CWnd* parent) : CQVDialog(u"IDD_PRINTDIALOG", parent) {
  SetCloseOnDeactivate(FALSE);
}

CPrintItDlg::~CPrintItDlg() {
  // Waiting first keeps the job and m_pArgs alive until Run has returned.
  if (m_pThread) {
    ::WaitForSingleObject(m_pThread->m_hThread, INFINITE);
    delete m_pThread;
  }
  // A DC the thread never took is still the dialog's.
  if (m_hPrinterDC && !m_bPrintingStarted) ::DeleteDC(m_hPrinterDC);
  delete m_pArgs;
}

BOOL CPrintItDlg::SetPrinter(LPCWSTR printer, LPCWSTR port, LPCWSTR title, const DEVMODEW* devMode) {
  m_strPrinter = printer ? printer : u"";
  m_strPort = port ? port : u"";
  // A DC already held in m_hPrinterDC is kept rather than made again; the result is FALSE when the
  // record has nothing to print or the printer cannot be opened.
  return m_job.CreatePrinterDC(printer, port, title, devMode, m_hPrinterDC);
}

void CPrintItDlg::DoDataExchange(CDataExchange* dx) {
  CQVDialog::DoDataExchange(dx);
  DDX_Text(dx, kDriverName, m_strPrinter);
  DDX_Text(dx, kPortName, m_strPort);
  DDX_Text(dx, kSheet, m_strSheet);
  DDX_Control(dx, kProgress, m_progress);
}

BOOL CPrintItDlg::OnInitControls() {
  // The range counts the sheets of the whole job, on the same scale as the sheet numbers that
  // ProgressProc reports.
  m_progress.SetRange32(0, m_job.m_nSheetCount);
  UpdateData(FALSE);
  // This is posted rather than called, so printing begins only after initialisation has finished.
  PostMessage(WM_COMMAND, ID_START_PRINTING, 0);
  return TRUE;
}

BOOL CPrintItDlg::OnInitIDMap() {
  BeginIDMap(u"DLG_PRINTING");
  DlgItem(kTitle, u"DLG_PRINTING_TITLE", TRUE);
  DlgItem(kSheet, u"DLG_PRINTING_PAGE", FALSE);
  DlgItem(kDriverStatic, u"DLG_PRINTING_DRIVER_STATIC", TRUE);
  DlgItem(kDriverName, u"DLG_PRINTING_DRIVER_NAME", FALSE);
  DlgItem(kPortStatic, u"DLG_PRINTING_PORT_STATIC", TRUE);
  DlgItem(kPortName, u"DLG_PRINTING_PORT_NAME", FALSE);
  DlgItem(kProgress, u"DLG_PRINTING_PROGRESS", FALSE);
  DlgItem(IDCANCEL, u"DLG_CANCEL", TRUE);
  EndIDMap();
  return TRUE;
}

void CPrintItDlg::StartPrinting() {
  // A second ID_START_PRINTING starts nothing, and neither does a dialog whose SetPrinter made no
  // DC.
  if (m_bPrintingStarted || !m_hPrinterDC) return;
  ShowWindow(SW_SHOWNORMAL);
  m_job.m_pProgressContext = this;
  m_job.m_pfnProgress = &CPrintItDlg::ProgressProc;
  m_pArgs = new PrintThreadArgs { m_hPrinterDC, &m_job, m_job.m_strTitle.GetString(), m_job.m_nFirstSheet,
                                  m_job.m_nSheetCount, m_job.m_nImageCount, 0, m_job.m_nFirstImage,
                                  m_job.m_nRows, m_job.m_nColumns, GetSafeHwnd() };
  // Started held, so that the thread object stays the dialog's to wait for.
  m_pThread = AfxBeginThread(&PrintThreadProc, m_pArgs, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (!m_pThread) {
    ErrorMsg(u"MSG_ERR_PRINT_WRONGSETUP");
    EndDialog(IDCANCEL);
    return;
  }
  m_pThread->m_bAutoDelete = FALSE;
  m_bPrintingStarted = TRUE;  // the DC is the thread's from here on
  m_pThread->ResumeThread();
}

void CPrintItDlg::OnCancelPrint() {
  // Before the thread starts, or after it has reported its end, Cancel closes the dialog at once.
  if (!m_bPrintingStarted || m_bThreadEnded) {
    CQVDialog::OnCancel();
    return;
  }
  // The thread stops at its next check and then closes the dialog.
  g_bPrintCancel = 1;
  CString text;
  LoadText(u"TXT_DLG_PRINTING_CANCELLING", text);
  SetDlgItemText(kTitle, text);
  // The button is disabled so the cancel is asked for only once; the dialog closes when
  // WM_QV_PRINTJOB_DONE arrives.
  EnableDlgItem(IDCANCEL, FALSE);
}

// The Escape key takes the same path as the Cancel button.
void CPrintItDlg::OnCancel() { OnCancelPrint(); }

void CPrintItDlg::ProgressProc(void* context, int sheet) {
  if (context) static_cast<CPrintItDlg*>(context)->OnProgress(sheet);
}

void CPrintItDlg::OnProgress(int sheet) {
  if (sheet <= 0) return;
  // On the print thread: the controls are reached by message only.
  ::SendMessageW(m_progress.GetSafeHwnd(), PBM_SETPOS, static_cast<WPARAM>(sheet), 0);
  CString text;
  // For example, sheet 7 is shown as "  7".
  text.Format(u"%3d", sheet);
  ::SendMessageW(::GetDlgItem(GetSafeHwnd(), kSheet), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.GetString()));
}

LRESULT CPrintItDlg::OnJobMessage(WPARAM type, LPARAM text) {
  // The pointer is valid only during the message: ReportText sends it and waits, so the string
  // outlives this handler.
  const auto* message = reinterpret_cast<const CString*>(text);
  if (!message) return 0;
  CPrintJob::ShowJobMessage(*this, *message, static_cast<UINT>(type));
  return IDOK;
}

LRESULT CPrintItDlg::OnJobDone(WPARAM completed, LPARAM) {
  m_bThreadEnded = TRUE;
  // A wParam of 1 means the document went out and gives IDOK; a cancel, an empty job or a failure
  // gives IDCANCEL.
  EndDialog(completed ? IDOK : IDCANCEL);
  return 0;
}
