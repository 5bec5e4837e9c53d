/*
 * Creates the browser window and links it with its document's store in both directions. Each
 * update of the document repaints every cell.
 */
#include "viewer/browser/CDocumentBrowserView.h"

#include "viewer/model/CIBSPlant.h"

IMPLEMENT_DYNCREATE(CDocumentBrowserView, CQVCtrlView)

BOOL CDocumentBrowserView::OnCreateCtrl(CWnd* ctrl) {
  // Only the view's own browser is created here; any other control is refused.
  if (ctrl != &m_browser) return FALSE;
  if (!m_browser.GetSafeHwnd()) {
    CRect client;
    GetClientRect(&client);
    if (!m_browser.CreateEx(0, WS_CHILD | WS_VISIBLE, client, this, 1000)) return FALSE;
  }
  // A missing store fails creation, even when the browser window already exists.
  CIBSPlant* store = GetDocumentStore();
  if (!store) return FALSE;
  m_browser.SetStore(store);
  store->SetBrowser(&m_browser);
  return TRUE;
}

void CDocumentBrowserView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
  CQVCtrlView::OnUpdate(sender, hint, hintObject);
  // Invalidating the view leaves its child as it was painted.
  if (m_browser.GetSafeHwnd()) m_browser.RefreshAll();
}

BOOL CDocumentBrowserView::PreTranslateMessage(MSG*) { return FALSE; }
