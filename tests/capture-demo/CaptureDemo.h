#pragma once
// The demonstration capture program: what a capture program does with the kernel's exported
// classes. It makes its workgroup (users, a group, feature rights, a job) on the first start, asks
// for a logon, and shows the job's batch store as a tree beside the index grid of the document
// chosen there. Commands the user lacks the right for stay disabled. A driver reads its state
// (CaptureDemoState.cpp).

#include "batchstore/CQVBDEFS.h"
#include "batchstore/CQVBDEIndexItem.h"
#include "batchstore/jobs/CQVJDEJobItem.h"
#include "batchstore/ui/CQVBDEUIIndexWnd.h"
#include "batchstore/ui/CQVBDEUITreeWnd.h"
#include "batchstore/users/CQVFeatureManager.h"
#include "batchstore/users/CQVGroupManager.h"
#include "batchstore/users/CQVUserManager.h"
#include "framework/app/CQVMainFrame.h"
#include "framework/app/CQVWinApp.h"
#include "framework/bars/CQVDockableBar.h"
#include "framework/dialogs/CQVLogonDialog.h"
#include "tests/capture-demo/CaptureScan.h"
#include "tests/capture-demo/CaptureServices.h"
#include "tests/capture-demo/CaptureViews.h"

enum : UINT {
  ID_BATCH_NEW = 0x8101,
  ID_DOCUMENT_NEW = 0x8102,
  ID_SCAN = 0x8103,
  ID_CAPTURE_EXIT = 0x8104,
  ID_SCAN_STOP = 0x8110,
  ID_BAR_TREE = 0xE890,
  ID_BAR_INDEX = 0xE891,
  ID_TREE = 0x9001,
  ID_GRID = 0x9002,
};

// The feature right of the scan command.
inline constexpr const char16_t* kScanFeature = u"Scan";

// The workgroup's users, groups and feature rights.
class CaptureUsers {
public:
  // Reads them from the workgroup, first making two users when there are none: "anna" (password
  // "anna1", in group "Scanning", which has the scan right) and "bert" (password "bert1", without
  // it). FALSE, once a message box has said which file was refused and why, when the Users folder
  // is not available (its redirection not followed) or the groups, a user's profile or the
  // feature rights cannot be read: without them nobody's rights are known.
  BOOL Open();
  // The user found by the name typed (in any case) and the password; User() then is the name as
  // the workgroup keeps it.
  BOOL Logon(LPCWSTR user, LPCWSTR password);
  BOOL HasFeature(LPCWSTR feature) { return m_features.IsUserHasFeature(m_strUser, feature); }
  const CString& User() const { return m_strUser; }

private:
  BOOL MakeFirstUsers();

  CQVUserManager m_users;
  CQVGroupManager m_groups;
  CQVFeatureManager m_features;
  CString m_strUser;
};

class CaptureLogonDialog : public CQVLogonDialog {
public:
  explicit CaptureLogonDialog(CaptureUsers& users) : m_users(users) {}

protected:
  BOOL Logon(LPCWSTR user, LPCWSTR password) override {
    if (!m_users.Logon(user, password)) return FALSE;
    m_strUserName = m_users.User();
    return TRUE;
  }

private:
  CaptureUsers& m_users;
};

class CaptureTree : public CQVBDEUITreeWnd {
  DECLARE_DYNCREATE(CaptureTree)
public:
  BOOL OnSelChange(HTREEITEM item) override;
  // A page dragged onto another document goes last there, onto a page of another document right
  // after it; the store on disk follows (CaptureViews.cpp). Any other drop is refused with a
  // message saying why.
  BOOL CanDrop(HTREEITEM dragged, HTREEITEM target) override;
  BOOL Drop(HTREEITEM dragged, HTREEITEM target) override;
  void OnDropRefused(HTREEITEM dragged, HTREEITEM target) override;
};

// The window inside a docked bar that holds the tree or the grid and gives it all its room.
class CapturePane : public CWnd {
  DECLARE_DYNCREATE(CapturePane)
protected:
  int OnCreate(LPCREATESTRUCT cs);
  void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()
};

class CaptureFrame : public CQVMainFrame {
  DECLARE_DYNCREATE(CaptureFrame)
public:
  CaptureFrame();

  void UpdateMainTitle() override;
  // Room for the tree, the page views and the index grid side by side.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  // The bars docked at the sides fill the client area between them, leaving the frame's empty
  // centre no room: the room a bar leaves when it is hidden goes to the preview (else to another
  // bar docked at a side), which gives it back when a bar shown again needs it.
  void RecalcLayout(BOOL notify = TRUE) override;
  // A message box over the frame with the text of the key, "%1" replaced by `detail`.
  void Tell(LPCWSTR key, const CString& detail = CString(), UINT icon = MB_ICONERROR);
  // Escape stops a running scan.
  BOOL PreTranslateMessage(MSG* msg) override;
  // The batch list of the store into the tree; the last batch becomes the active one. FALSE, said
  // with a message box, when a folder of the store holds more names than one of its kind.
  BOOL OpenStore();
  // The document's index values in the grid (0: none).
  void ShowDocument(ULONG document);
  // Makes the bar's control; called by the pane inside the bar.
  BOOL CreateControl(CWnd* pane);

  CQVBDEFS m_store;
  CQVJDEJobItem m_job;
  CaptureTree m_tree;
  CQVBDEUIIndexWnd m_grid;
  CQVBDEIndexItemList m_values;
  ULONG m_nDocument { 0 };
  CQVDockableBar m_wndTreeBar;
  CQVDockableBar m_wndIndexBar;
  CaptureViews m_views;
  CaptureScan m_scan;
  CString m_scanMessage;  // why the last batch ended early, as told; empty when it did not
  CaptureServices m_services { *this };

  // The docking layout of the bars, for the services.
  BOOL DockState(CDPXGMemBuffer& state) { return GetDockState(state); }
  BOOL ApplyDockState(CDPXGMemBuffer& state) { return SetDockState(state); }
  BOOL LoadLayoutFile(LPCWSTR path) { return LoadDockStateFile(path); }
  BOOL SaveLayoutFile(LPCWSTR path) { return SaveDockStateFile(path); }
  int LayoutFileError() const { return GetDockStateFileError(); }
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;
  void OnSelectUserScreenLayout(int index) override { m_services.ApplyLayout(index); }

protected:
  int OnCreate(LPCREATESTRUCT cs);
  void OnClose();
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnNewBatch();
  void OnNewDocument();
  void OnUpdateNewDocument(CCmdUI* cmdUI);
  // Scanning (CaptureScan.cpp).
  void OnScan();
  void OnUpdateScan(CCmdUI* cmdUI);
  void OnScanStop();
  void OnUpdateScanStop(CCmdUI* cmdUI);
  LRESULT OnScanEvent(WPARAM event, LPARAM document);
  void OnExit() { PostMessage(WM_CLOSE); }
  void OnImportPages() { m_views.ImportPages(); }
  void OnPageRemarks() { m_views.EditRemarks(); }
  void OnUpdateImportPages(CCmdUI* cmdUI) { cmdUI->Enable(m_nDocument != 0); }
  void OnUpdatePageRemarks(CCmdUI* cmdUI) { cmdUI->Enable(m_views.Page() != 0); }
  DECLARE_MESSAGE_MAP()

private:
  // The field list of the job's only document type.
  CQVJDEIndexFieldItemList* Fields();
  BOOL HasBatch();
  // A typed value is stored only when its field takes it; otherwise the row keeps it with its
  // error mark.
  void OnValueKeyed(CDPXPropertyGridRow* row);
  void SetDefaultValues(ULONG document);

  BOOL m_bFitting { FALSE };
};

class CaptureApp : public CQVWinApp {
public:
  CaptureApp();

  // The options of the command line: --appdir FOLDER, --drive FOLDER, --language NAME (en-us, the
  // default, or de-de).
  void ReadArguments(int argc, char** argv);
  CaptureUsers& Users() { return m_users; }
  // The job "Letters": made in the workgroup's Jobs folder when there is no folder of its name, read
  // on every start. A job folder, "job.info" or field file that cannot be read is left as it is
  // and refused with a message box (FALSE), never made anew.
  BOOL OpenJob(CQVJDEJobItem& job);

  // Says in a message box (over the main window when there is one) that the program cannot go on,
  // with the text of the key, "%1" replaced by `file` and "%2" by `why`; the program then ends with
  // a code that is not 0. The driver reads the text as "refusal".
  void Refuse(LPCWSTR key, const CString& file = CString(), const CString& why = CString());
  // The refusal for a workgroup folder that is not available: the redirection file not followed
  // and why, as the kernel recorded it.
  void RefuseFolder(LPCWSTR name);
  // The refusal of a store's folder too full to be listed, when a listing since the caller cleared
  // them was refused (DPXGetListingRefusal): said as Refuse says it; TRUE then.
  BOOL RefuseListing();
  // Why a file was not read, for errno as the workgroup's files give it.
  static CString WhyNotRead(int error);
  const CString& Refusal() const { return m_strRefusal; }
  int ExitInstance() override;

protected:
  void GetAppRootName(CString& name) override { name = u"CAPTUREDEMO"; }
  void _GetAppDir(CString& path) override;
  BOOL OnInitInstance() override;
  void OnPostShowMainFrame(CWnd* main) override;

private:
  // The job as the first start makes it, saved into `folder`.
  BOOL MakeJob(CQVJDEJobItem& job, const CString& folder);

  CString m_strAppDir;
  CString m_strLanguage { u"en-us" };
  CString m_strRefusal;
  CaptureUsers m_users;
};

CaptureApp& TheApp();
// The main frame; nullptr before it is made and after it has gone.
inline CaptureFrame* Frame() { return static_cast<CaptureFrame*>(CQVWinApp::GetMainFrame()); }
// The text of the key in the language the program runs in, "%1" replaced by `detail`.
CString CaptureText(LPCWSTR key, const CString& detail = CString());
// A text as the driver's state lines carry it.
inline QByteArray Utf8(const CString& text) { return QByteArray::fromStdString(text.ToUtf8()); }
// The bitmap as a new last page of the document, with its thumbnail and preview; `info`, when given,
// says how the image is kept. A page whose image cannot be stored is taken out again, so that the
// numbering stays dense (CaptureViews.cpp).
BOOL AppendPage(CQVBDEFS& store, ULONG document, CQVBitmapHandle& bitmap, QVBDEIMAGEINFO* info = nullptr);
// Answers the driver's requests for the program's state, from the logon on.
void ServeCaptureState();
