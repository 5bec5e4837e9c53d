// The demonstration capture program's main frame: the batch tree and the index grid in docked
// bars, the batch and document commands, and the scan command that only users with the right see
// enabled.

#include "tests/capture-demo/CaptureDemo.h"

#include "batchstore/jobs/CQVJDEDefaultValueTags.h"
#include "batchstore/jobs/CQVJDEIndexFieldItem.h"
#include "foundation/language/CQVRCM.h"
#include "foundation/util/CDPXStringList.h"
#include "foundation/util/DPXStoreListing.h"
#include "framework/app/CQVMenu.h"
#include "framework/grids/CDPXPropertyGridRow.h"
#include "platform/ui/afx/MessageMap.h"

#include <algorithm>
#include <ctime>

namespace {

// The frame's menu: a Batch popup of the frame's commands, then whatever Services_Script adds.
// CaptureFrame's constructor names it through RUNTIME_CLASS, which is why it declares and
// implements dynamic creation.
class CaptureMenu : public CaptureServicesMenu {
  DECLARE_DYNCREATE(CaptureMenu)
protected:
  void Menu_Script() override {
    BeginPopupMenu(u"MNU_BATCH");
    AddItem(ID_BATCH_NEW, FALSE, FALSE);
    AddItem(ID_DOCUMENT_NEW, FALSE, FALSE);
    AddItem(ID_SCAN, FALSE, FALSE);
    AddItem(ID_SCAN_STOP, FALSE, FALSE);
    AddItem(ID_PAGES_IMPORT, FALSE, FALSE);
    AddItem(ID_PAGE_REMARKS, FALSE, FALSE);
    // The exit item is the only one given its text key explicitly.
    AddItem(ID_CAPTURE_EXIT, u"MNU_APP_EXIT", FALSE, FALSE);
    EndPopup();
    Services_Script();
  }
};
IMPLEMENT_DYNCREATE(CaptureMenu, CaptureServicesMenu)

}  // namespace

// ---- Tree and panes -------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CaptureTree, CQVBDEUITreeWnd)

BOOL CaptureTree::OnSelChange(HTREEITEM item) {
  // A chosen page with image 0 is passed on as image 1, so its first image shows: page 3, image 0
  // gives Choose(document, 3, 1). With page 0 (the document itself) the image goes through as
  // given.
  ULONG document = 0, page = 0, image = 0;
  GetAddress(item, document, page, image);
  if (CaptureFrame* frame = Frame()) frame->m_views.Choose(document, page, page && !image ? 1 : image);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CapturePane, CWnd)

BEGIN_MESSAGE_MAP(CapturePane, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
END_MESSAGE_MAP()

int CapturePane::OnCreate(LPCREATESTRUCT cs) {
  // The pane has the frame make its one child control; a missing frame or a failed control fails
  // the pane's creation with -1.
  if (CWnd::OnCreate(cs) == -1) return -1;
  CaptureFrame* frame = Frame();
  return frame && frame->CreateControl(this) ? 0 : -1;
}

void CapturePane::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // The single child control is kept filling the whole pane on each resize.
  if (CWnd* control = GetWindow(GW_CHILD)) control->MoveWindow(0, 0, cx, cy);
}

// ---- Main frame -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CaptureFrame, CQVMainFrame)

BEGIN_MESSAGE_MAP(CaptureFrame, CQVMainFrame)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_COMMAND(ID_BATCH_NEW, &CaptureFrame::OnNewBatch)
  ON_COMMAND(ID_DOCUMENT_NEW, &CaptureFrame::OnNewDocument)
  ON_UPDATE_COMMAND_UI(ID_DOCUMENT_NEW, &CaptureFrame::OnUpdateNewDocument)
  ON_COMMAND(ID_SCAN, &CaptureFrame::OnScan)
  ON_UPDATE_COMMAND_UI(ID_SCAN, &CaptureFrame::OnUpdateScan)
  ON_COMMAND(ID_SCAN_STOP, &CaptureFrame::OnScanStop)
  ON_UPDATE_COMMAND_UI(ID_SCAN_STOP, &CaptureFrame::OnUpdateScanStop)
  ON_MESSAGE(WM_CAPTURE_SCAN, &CaptureFrame::OnScanEvent)
  ON_COMMAND(ID_CAPTURE_EXIT, &CaptureFrame::OnExit)
  ON_COMMAND(ID_PAGES_IMPORT, &CaptureFrame::OnImportPages)
  ON_UPDATE_COMMAND_UI(ID_PAGES_IMPORT, &CaptureFrame::OnUpdateImportPages)
  ON_COMMAND(ID_PAGE_REMARKS, &CaptureFrame::OnPageRemarks)
  ON_UPDATE_COMMAND_UI(ID_PAGE_REMARKS, &CaptureFrame::OnUpdatePageRemarks)
END_MESSAGE_MAP()

CaptureFrame::CaptureFrame() { m_pMenuClass = RUNTIME_CLASS(CaptureMenu); }

BOOL CaptureFrame::PreCreateWindow(CREATESTRUCT& cs) {
  // A fixed starting size of 1200 by 960; the base class handles the rest.
  cs.cx = 1200;
  cs.cy = 960;
  return CQVMainFrame::PreCreateWindow(cs);
}

int CaptureFrame::OnCreate(LPCREATESTRUCT cs) {
  if (CFrameWnd::OnCreate(cs) == -1) return -1;
  // The job must open before anything else, since its root directory is what the store works in; a
  // failure returns -1 and no frame is made.
  if (!TheApp().OpenJob(m_job)) return -1;
  CString root;
  m_job.GetJobRootDir(root);
  m_store.GetHelper().SetJobRootDir(root);
  // Docking must be enabled on the frame before any DockControlBar call below.
  EnableDocking(CBRS_ALIGN_ANY);
  const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_SIZE_DYNAMIC;
  // Both bars hold a CapturePane whose OnCreate calls CreateControl, so the tree's bar must be
  // created first: the first call makes the tree and the second makes the grid.
  if (!m_wndTreeBar.Create(this, RUNTIME_CLASS(CapturePane), nullptr, CaptureText(u"STR_BAR_BATCH"), style, ID_BAR_TREE) ||
      !m_wndIndexBar.Create(this, RUNTIME_CLASS(CapturePane), nullptr, CaptureText(u"STR_BAR_INDEX"), style, ID_BAR_INDEX))
    return -1;
  // Widths when docked at a side; RecalcLayout later changes the cx of the first side bar it
  // finds.
  m_wndTreeBar.m_szVert = CSize(220, 400);
  m_wndIndexBar.m_szVert = CSize(340, 400);
  m_wndTreeBar.EnableDocking(CBRS_ALIGN_ANY);
  m_wndIndexBar.EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndTreeBar, AFX_IDW_DOCKBAR_LEFT);
  DockControlBar(&m_wndIndexBar, AFX_IDW_DOCKBAR_RIGHT);
  return m_views.Create(this) ? 0 : -1;
}

void CaptureFrame::RecalcLayout(BOOL notify) {
  CQVMainFrame::RecalcLayout(notify);
  CWnd* centre = GetDlgItem(AFX_IDW_PANE_FIRST);
  // The nested layout call below re-enters this override, and m_bFitting stops it there; the other
  // checks skip fitting until the index bar, the preview bar and the centre pane exist.
  if (m_bFitting || !centre || !m_wndIndexBar.GetSafeHwnd() || !m_views.PreviewBar().GetSafeHwnd()) return;
  // The first of these docked at a side takes the room or gives it back.
  CQVDockableBar* const sides[] = {&m_views.PreviewBar(), &m_views.InfoBar(), &m_wndTreeBar, &m_wndIndexBar};
  CQVDockableBar* taker = nullptr;
  // Room the centre got is spare; a bar docked at a side that reaches past the client area (a
  // side's bars are placed at their widths however little room the side got) needs room back.
  CRect client, spare;
  GetClientRect(&client);
  ClientToScreen(&client);
  centre->GetWindowRect(&spare);
  int missing = 0;
  for (CQVDockableBar* bar : sides) {
    if (!bar->IsVisible() || !bar->IsVertDocked()) continue;
    if (!taker) taker = bar;
    CRect place;
    bar->GetWindowRect(&place);
    // How far a bar passes the client's right edge beyond the 2-pixel tuck: a right edge at 1210
    // against a client right of 1200 gives 8. Only the largest overrun is kept, and never below 0.
    missing = std::max<int>(missing, static_cast<int>(place.right - client.right) - 2);
  }
  if (!taker) return;
  // Spare centre width wins: a centre 50 wide makes the taker 50 wider. Otherwise the taker
  // shrinks by the overrun, but not below its minimum: missing 8 with cx 220 and minimum 150 gives
  // -8, while cx 155 gives -5.
  const int change =
      spare.Width() > 0 ? spare.Width() : -std::min<int>(missing, taker->m_szVert.cx - taker->m_szMinVert.cx);
  if (change == 0) return;
  taker->m_szVert.cx += change;
  // The flag is set only around the second layout so that call returns right after the base
  // layout.
  m_bFitting = TRUE;
  CQVMainFrame::RecalcLayout(notify);
  m_bFitting = FALSE;
}

BOOL CaptureFrame::CreateControl(CWnd* pane) {
  const CRect none(0, 0, 300, 300);
  // The tree's bar is made first.
  if (!m_tree.GetSafeHwnd())
    return m_tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                         none, pane, ID_TREE);
  // Column headings are set before the grid is created.
  m_grid.SetColumnHead_FieldName(CaptureText(u"STR_GRID_FIELD"), FALSE);
  m_grid.SetColumnHead_FieldValue(CaptureText(u"STR_GRID_VALUE"), FALSE);
  if (!m_grid.Create(WS_CHILD | WS_VISIBLE, none, pane, ID_GRID)) return FALSE;
  // The frame gets the grid's notifications, so OnNotify sees edit-ended.
  m_grid.SetNotifyWindow(this);
  return TRUE;
}

void CaptureFrame::OnClose() {
  // The scan is shut down first; it waits until every delivered page is stored or counted as
  // failed. The grid then lets go of the values list and the field catalog before the window
  // closes.
  m_scan.Shutdown();
  m_services.Quit();
  m_grid.SetCatalogData(0, nullptr, FALSE);
  m_grid.SetCatalog(0, u"", nullptr, FALSE);
  CFrameWnd::OnClose();
}

BOOL CaptureFrame::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
  // The services see each command first; the frame's normal routing runs only when they do not
  // handle it.
  return m_services.OnCmdMsg(id, code, extra, info) || CQVMainFrame::OnCmdMsg(id, code, extra, info);
}

CString CaptureText(LPCWSTR key, const CString& detail) {
  CString text;
  CQVRCM::LoadText(key, text);
  // Every "%1" in the loaded text becomes detail.
  text.Replace(u"%1", detail);
  return text;
}

void CaptureFrame::Tell(LPCWSTR key, const CString& detail, UINT icon) {
  ::MessageBoxW(GetSafeHwnd(), CaptureText(key, detail), CaptureText(u"STR_TITLE"), MB_OK | icon);
}

void CaptureFrame::UpdateMainTitle() {
  // The title is STR_TITLE, with " - " and the active batch added when there is one: batch B1
  // gives "<title> - B1".
  CQVRCM::LoadText(u"STR_TITLE", m_strMainTitle);
  CString batch;
  m_store.GetHelper().GetActiveBatch(batch);
  if (!batch.IsEmpty()) m_strMainTitle += u" - " + batch;
  SetWindowText(m_strMainTitle);
}

CQVJDEIndexFieldItemList* CaptureFrame::Fields() {
  // The fields of the job's first document type, or null when it has none.
  CQVJDEDocTypeItem* type = m_job.GetDocTypeItems().GetDocType(0);
  return type ? &type->GetIndexFieldItems() : nullptr;
}

BOOL CaptureFrame::OpenStore() {
  DPXClearListingRefusal();
  CDPXStringList batches;
  // A failed listing stops the opening only when the app refuses it; otherwise work goes on with
  // an empty list.
  if (!m_store.GetBatchList(batches) && TheApp().RefuseListing()) return FALSE;
  if (batches.GetCount() > 0) {
    CString last;
    // The list's last batch becomes active, and the tree's helper is synced to it.
    batches.GetAtIndex(batches.GetCount() - 1, last);
    m_store.GetHelper().SetActiveBatch(last);
    m_tree.GetHelper().SyncFrom(&m_store.GetHelper());
  }
  m_tree.OpenItem(nullptr, TRUE, TRUE);
  UpdateMainTitle();
  CQVBDEIDList documents;
  if (!m_store.GetDocumentList(documents) && TheApp().RefuseListing()) return FALSE;
  ULONG last = 0;
  documents.GetAt(documents.GetSize() - 1, last);
  // The store's last document is selected and shown; with 0, ShowDocument clears the grid.
  if (last) m_tree.SelectItem(m_tree.FindItem(nullptr, last));
  ShowDocument(last);
  return TRUE;
}

void CaptureFrame::ShowDocument(ULONG document) {
  // The values are emptied first so that document 0 shows no values; the "Letter" catalog is set
  // only with a document.
  m_nDocument = document;
  m_values.DeleteAllIndexValues();
  if (document) m_store.LoadDocumentIndexData(m_values, document, 0);
  m_grid.SetCatalog(0, document ? u"Letter" : u"", Fields(), TRUE);
  m_grid.SetCatalogData(0, &m_values, TRUE);
  m_views.ShowDocument(document);
}

void CaptureFrame::OnNewBatch() {
  // Named by the time, with a counter for batches made within one second.
  CString name;
  // Up to 99 tries: the first name is the local time as YYYYmmdd-HHMMSS, a second try adds "-2",
  // and so on. When every try fails, name stays empty and nothing changes.
  for (int n = 1; n < 100; ++n) {
    char text[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", std::localtime(&now));
    name = CString::FromUtf8(text) + (n > 1 ? CString::FromUtf8(("-" + std::to_string(n)).c_str()) : CString());
    if (m_store.CreateBatch(name)) break;
    name.Empty();
  }
  if (name.IsEmpty()) return;
  m_store.GetHelper().SetActiveBatch(name);
  m_tree.GetHelper().SyncFrom(&m_store.GetHelper());
  // A new batch has no documents, so the tree is emptied and no document is shown.
  m_tree.DeleteAllItems(nullptr);
  ShowDocument(0);
  UpdateMainTitle();
}

void CaptureFrame::OnNewDocument() {
  ULONG low = 0, high = 0;
  m_store.GetDocumentRange(low, high);
  // One past the store's highest ID: a range of 1 to 4 gives 5.
  const ULONG document = high + 1;
  if (!m_store.CreateDocument(document)) return;
  // Defaults are saved before the grid shows the document, so they appear at once.
  SetDefaultValues(document);
  HTREEITEM item = m_tree.InsertItemAuto(nullptr, document);
  m_tree.SelectItem(item);
  ShowDocument(document);
}

BOOL CaptureFrame::HasBatch() {
  CString batch;
  m_store.GetHelper().GetActiveBatch(batch);
  return !batch.IsEmpty();
}

void CaptureFrame::OnUpdateNewDocument(CCmdUI* cmdUI) { cmdUI->Enable(HasBatch()); }

void CaptureFrame::OnUpdateScan(CCmdUI* cmdUI) {
  // Scanning needs the scan feature, an active batch and a scan that is not busy, which includes
  // pages still being stored.
  cmdUI->Enable(TheApp().Users().HasFeature(kScanFeature) && HasBatch() && !m_scan.IsBusy());
}

void CaptureFrame::SetDefaultValues(ULONG document) {
  CQVJDEIndexFieldItemList* fields = Fields();
  if (!fields) return;
  CQVJDEDefaultValueTags tags;
  CQVBDEIndexItemList values;
  for (int i = 0; i < fields->GetCount(); ++i) {
    CQVJDEIndexFieldItem* field = fields->GetField(i);
    CString expression, name, value;
    field->GetDefaultValueExp(expression);
    int accuracy = 0;
    // Only fields with a default expression whose GetDefaultValue returns 0 get a value, marked as
    // from the system; the list is saved in one call, even when it is empty.
    if (expression.IsEmpty() || field->GetDefaultValue(tags, value, accuracy) != 0) continue;
    field->GetName(name);
    values.SetIndex(name, value, CQVBDEIndexItem::sourceSystem, accuracy);
  }
  m_store.SaveDocumentIndexData(values, document, 0);
}

BOOL CaptureFrame::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* record = reinterpret_cast<const NMPROPERTYGRID*>(lParam);
  // Only the grid's edit-ended notification is taken here, answered with result 0; everything else
  // goes to the base class.
  if (record && record->hdr.hwndFrom == m_grid.GetSafeHwnd() &&
      static_cast<int>(record->hdr.code) == CDPXPropertyGrid::kNotifyEditEnded) {
    OnValueKeyed(record->row);
    *result = 0;
    return TRUE;
  }
  return CQVMainFrame::OnNotify(wParam, lParam, result);
}

void CaptureFrame::OnValueKeyed(CDPXPropertyGridRow* row) {
  CQVJDEIndexFieldItem* field = nullptr;
  CQVBDEIndexItemList* values = nullptr;
  CString name, typed;
  // Needs a shown document and a row that maps to a field.
  if (!row || !m_nDocument || !m_grid.Row_Item(row, field, values, name)) return;
  row->GetCellText(1, typed);
  // A value that fails validation gets the hand icon as its error mark and is not saved.
  if (field->ValidateInput(typed) != 0) {
    m_grid.SetIcon(row, LoadIconW(nullptr, IDI_HAND));
    m_grid.Redraw();
    return;
  }
  // A valid value is kept as manual with accuracy 10000, and the whole values list is written back
  // to the store.
  values->SetIndex(name, typed, CQVBDEIndexItem::sourceManual, 10000);
  m_store.SaveDocumentIndexData(*values, m_nDocument, 0);
  m_grid.UpdateRowData(row);
  m_grid.Redraw();
}
