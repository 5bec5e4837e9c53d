/*
 * Each default constructor names its page's own template, while the other constructors pass the
 * caller's template and parent through. The default and error pages each map one control to a text
 * key in OnInitIDMap, and the error page stretches its message over the client area on every
 * resize.
 */
#include "devices/plugins/CQVPLGCFGACIViews.h"

#include "platform/ui/afx/MessageMap.h"

IMPLEMENT_DYNCREATE(CQVPLGCFGACIEmptyView, CQVCFGACIUIEX)
IMPLEMENT_DYNCREATE(CQVPLGCFGACIDefaultView, CQVCFGACIUIEX)
IMPLEMENT_DYNCREATE(CQVPLGCFGACIErrorView, CQVCFGACIUIEX)

CQVPLGCFGACIEmptyView::CQVPLGCFGACIEmptyView() : CQVCFGACIUIEX(u"ORB_ECF") {}
CQVPLGCFGACIEmptyView::CQVPLGCFGACIEmptyView(LPCWSTR templateName, CWnd* parent) : CQVCFGACIUIEX(templateName, parent) {}
CQVPLGCFGACIEmptyView::CQVPLGCFGACIEmptyView(UINT templateId, CWnd* parent) : CQVCFGACIUIEX(templateId, parent) {}

CQVPLGCFGACIDefaultView::CQVPLGCFGACIDefaultView() : CQVCFGACIUIEX(u"ORB_DCF") {}
CQVPLGCFGACIDefaultView::CQVPLGCFGACIDefaultView(LPCWSTR templateName, CWnd* parent)
    : CQVCFGACIUIEX(templateName, parent) {}
CQVPLGCFGACIDefaultView::CQVPLGCFGACIDefaultView(UINT templateId, CWnd* parent) : CQVCFGACIUIEX(templateId, parent) {}

// The set-up button has no handler: what it would do is left to a later host.
BOOL CQVPLGCFGACIDefaultView::OnInitIDMap() {
  // The item is mapped between BeginIDMap and EndIDMap, under the same name as the page's own
  // template.
  BeginIDMap(u"ORB_DCF");
  DlgItem(IDC_SETUP, u"ORB_DCF_SETUP", TRUE);
  EndIDMap();
  return TRUE;
}

BEGIN_MESSAGE_MAP(CQVPLGCFGACIErrorView, CQVCFGACIUIEX)
  ON_WM_SIZE()
END_MESSAGE_MAP()

CQVPLGCFGACIErrorView::CQVPLGCFGACIErrorView() : CQVCFGACIUIEX(u"ORB_XCF") { SetLayout(FALSE); }
// Only the default constructor turns layout off; a page built from another template keeps layout
// on.
CQVPLGCFGACIErrorView::CQVPLGCFGACIErrorView(LPCWSTR templateName, CWnd* parent) : CQVCFGACIUIEX(templateName, parent) {}
CQVPLGCFGACIErrorView::CQVPLGCFGACIErrorView(UINT templateId, CWnd* parent) : CQVCFGACIUIEX(templateId, parent) {}

BOOL CQVPLGCFGACIErrorView::OnInitIDMap() {
  // The item is mapped between BeginIDMap and EndIDMap, under the same name as the page's own
  // template.
  BeginIDMap(u"ORB_XCF");
  DlgItem(IDC_MESSAGE, u"ORB_XCF_MESSAGE", TRUE);
  EndIDMap();
  return TRUE;
}

void CQVPLGCFGACIErrorView::OnSize(UINT type, int cx, int cy) {
  // The base handles the size first; the message is moved afterwards so it matches the new client
  // area.
  CQVCFGACIUIEX::OnSize(type, cx, cy);
  // GetDlgItem gives null when no IDC_MESSAGE control exists yet or at all, and then nothing
  // moves.
  if (CWnd* message = GetDlgItem(IDC_MESSAGE)) {
    CRect client;
    GetClientRect(&client);
    message->MoveWindow(&client);
  }
}
