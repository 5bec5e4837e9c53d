// The demonstration capture program's state for its driver, one "key=value" a line:
//
//   refusal                       the message that the program cannot go on, once it is shown
//   logon.user, logon.password    the logon dialog's user name and the length of its password,
//   logon.password.rect           and where the password field is, while the dialog is active
//   user, batch, tree.documents   who logged on, the active batch, the documents in the tree
//   tree.selected, tree.page      the IDs of the document and the page chosen in the tree, 0 for
//                                 none (page 0: the document itself is chosen)
//   tree.ID                       the middle of the document's item on the screen, "x,y"
//   menu.scan, menu.document      "enabled" or "disabled" in the Batch menu as last shown
//   bars.outside                  the titles of docked bars not wholly inside the frame, by commas
//   bars.captions                 the captions of the bars Batch, Index, Preview, Pages and Image,
//                                 by "|"
//   grid.heads                    the index grid's column headings, by "|"
//   frame.client.rect             the frame's client area on the screen
//   field.NAME                    the grid's value cell of the field
//   field.NAME.mark               1 while the row shows its error mark
//   field.NAME.cell               the middle of the value cell on the screen, "x,y"
//   stored.NAME                   the document's value as the store on disk holds it
//   scan.state                    "scanning", "storing" (the batch ended, pages still on their
//                                 way to the store) or "idle"
//   scan.end                      the last batch: "none", "running", "ended" (by its stop hook,
//                                 also when the user stopped it) or "cancelled"
//   scan.delivered, scan.stored,  the last batch's pages handed over by the scanner, written to
//   scan.failed                   the store, and lost on the way
//   scan.stopped.at               the pages delivered when the stop was asked for, -1 without one
//   scan.message                  why the last batch ended early, as the message box told it;
//                                 empty when it did not

#include "tests/capture-demo/CaptureDemo.h"

#include "framework/grids/CDPXPropertyGridPane.h"
#include "framework/grids/CDPXPropertyGridRow.h"
#include "platform/ui/bars/CDockBar.h"
#include "platform/ui/tests/DemoSupport.h"

namespace {

QByteArray MenuState(HWND frame, UINT id) {
  const UINT state = GetMenuState(::GetMenu(frame), id, MF_BYCOMMAND);
  return state == static_cast<UINT>(-1) ? "missing" : (state & (MF_GRAYED | MF_DISABLED)) ? "disabled" : "enabled";
}

void GridLines(QByteArray& out, CaptureFrame& frame) {
  CQVBDEUIIndexWnd& grid = frame.m_grid;
  CQVBDEIndexItemList stored;
  if (frame.m_nDocument) frame.m_store.LoadDocumentIndexData(stored, frame.m_nDocument, 0);
  CRect pane;
  grid.GetPane()->GetWindowRect(&pane);
  const int valueX = pane.left + (grid.GetDividers()[0] + pane.Width()) / 2;
  const auto& rows = grid.GetDisplayedRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    int catalog = -1;
    CQVJDEIndexFieldItemList* fields = nullptr;
    CString name, shown, kept;
    if (!grid.Row_FieldItem(rows[i], catalog, fields, name)) continue;
    rows[i]->GetCellText(1, shown);
    int source = 0, accuracy = 0;
    stored.GetIndex(name, kept, source, accuracy);
    const QByteArray key = "field." + Utf8(name);
    const int y = pane.top + static_cast<int>(i) * CDPXPropertyGrid::kRowHeight - grid.GetScrollPosition() +
                  CDPXPropertyGrid::kRowHeight / 2;
    StateLine(out, key, Utf8(shown));
    StateLine(out, key + ".mark", rows[i]->GetIcon() ? "1" : "0");
    StateLine(out, key + ".cell", QByteArray::number(valueX) + ',' + QByteArray::number(y));
    StateLine(out, "stored." + Utf8(name), Utf8(kept));
  }
}

void TreeLines(QByteArray& out, CaptureTree& tree) {
  ULONG selected = 0, page = 0, image = 0;
  tree.GetAddress(tree.GetSelectedItem(), selected, page, image);
  StateLine(out, "tree.selected", QByteArray::number(static_cast<qulonglong>(selected)));
  StateLine(out, "tree.page", QByteArray::number(static_cast<qulonglong>(page)));
  int documents = 0;
  for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item), ++documents) {
    CRect rect;
    CString id;
    if (!tree.GetItemRect(item, &rect, TRUE) || !CQVBDEHelper::ID(static_cast<ULONG>(tree.GetItemData(item)), id))
      continue;
    tree.ClientToScreen(&rect);
    StateLine(out, "tree." + Utf8(id), QByteArray::number(rect.CenterPoint().x) + ',' +
                                            QByteArray::number(rect.CenterPoint().y));
  }
  StateLine(out, "tree.documents", QByteArray::number(documents));
}

// The docked bars that do not lie wholly in the frame's client area (they may reach 2 pixels
// past it, where the first and last bar of a row tuck under its edges).
void DockedBarLines(QByteArray& out, CaptureFrame& frame) {
  CRect client;
  frame.GetClientRect(&client);
  frame.ClientToScreen(&client);
  StateLine(out, "frame.client.rect", QByteArray::number(client.left) + ',' + QByteArray::number(client.top) + ',' +
                                          QByteArray::number(client.right) + ',' + QByteArray::number(client.bottom));
  client.InflateRect(2, 2);
  QByteArray outside;
  for (UINT side : {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT, AFX_IDW_DOCKBAR_BOTTOM}) {
    auto* dock = dynamic_cast<CDockBar*>(frame.GetControlBar(side));
    for (INT_PTR i = 0; dock && i < dock->m_arrBars.GetSize(); ++i) {
      CControlBar* bar = dock->m_arrBars[i];
      CRect rect;
      if (!bar || !bar->IsWindowVisible()) continue;
      bar->GetWindowRect(&rect);
      CString title;
      bar->GetWindowText(title);
      if ((rect & client) != rect) outside += (outside.isEmpty() ? "" : ",") + Utf8(title);
    }
  }
  StateLine(out, "bars.outside", outside);
  QByteArray captions;
  const char* separator = "";
  for (CQVDockableBar* bar : {&frame.m_wndTreeBar, &frame.m_wndIndexBar, &frame.m_views.PreviewBar(),
                              &frame.m_views.ThumbBar(), &frame.m_views.InfoBar()}) {
    CString caption;
    bar->GetWindowText(caption);
    captions += separator + Utf8(caption);
    separator = "|";
  }
  StateLine(out, "bars.captions", captions);
  StateLine(out, "grid.heads", Utf8(frame.m_grid.GetColumnTitle(0)) + '|' + Utf8(frame.m_grid.GetColumnTitle(1)));
}

void ScanLines(QByteArray& out, const CaptureScan& scan) {
  static const char* const ends[] = {"none", "running", "ended", "cancelled"};
  StateLine(out, "scan.state", scan.IsScanning() ? "scanning" : scan.IsBusy() ? "storing" : "idle");
  StateLine(out, "scan.end", ends[scan.HowEnded()]);
  StateLine(out, "scan.delivered", QByteArray::number(scan.Delivered()));
  StateLine(out, "scan.stored", QByteArray::number(scan.Stored()));
  StateLine(out, "scan.failed", QByteArray::number(scan.Failed()));
  StateLine(out, "scan.stopped.at", QByteArray::number(scan.StoppedAt()));
}

void LogonLines(QByteArray& out) {
  HWND dialog = ::GetActiveWindow();
  HWND password = dialog ? ::GetDlgItem(dialog, 1017) : nullptr;
  if (!password) return;
  WCHAR text[64] {};
  ::GetDlgItemTextW(dialog, 1016, text, 64);
  StateLine(out, "logon.user", Utf8(CString(text)));
  StateLine(out, "logon.password", QByteArray::number(::GetWindowTextLengthW(password)));
  ScreenLines(out, password, "logon.password");
}

}  // namespace

void ServeCaptureState() {
  ServeDriver([] {
    QByteArray out;
    StateLine(out, "refusal", Utf8(TheApp().Refusal()).replace('\n', ' '));
    LogonLines(out);
    auto* frame = static_cast<CaptureFrame*>(CQVWinApp::GetMainFrame());
    if (!frame || !frame->m_grid.GetSafeHwnd()) return out;
    CString batch;
    frame->m_store.GetHelper().GetActiveBatch(batch);
    StateLine(out, "user", Utf8(TheApp().Users().User()));
    StateLine(out, "batch", Utf8(batch));
    TreeLines(out, frame->m_tree);
    StateLine(out, "menu.scan", MenuState(frame->GetSafeHwnd(), ID_SCAN));
    StateLine(out, "menu.document", MenuState(frame->GetSafeHwnd(), ID_DOCUMENT_NEW));
    GridLines(out, *frame);
    DockedBarLines(out, *frame);
    ScanLines(out, frame->m_scan);
    StateLine(out, "scan.message", Utf8(frame->m_scanMessage));
    frame->m_views.StateLines(out);
    frame->m_services.StateLines(out);
    return out;
  });
}
