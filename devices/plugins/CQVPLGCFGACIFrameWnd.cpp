/*
 * Implements the configuration frame. The three host pages are made on first use in their slots,
 * created hidden as children in CreateEx, and kept at the client size together with the plug-in's
 * own interface. BeginUI copies the configuration, asks the invoker which modes it supports and
 * picks user, default or error mode; EndUI shows the empty page, hands back the configuration and
 * resets everything. m_nUIMode is the state both methods and the destructors check.
 */
#include "devices/plugins/CQVPLGCFGACIFrameWnd.h"

#include "devices/plugins/CQVPLGCFGACIViews.h"
#include "platform/ui/afx/MessageMap.h"

IMPLEMENT_DYNCREATE(CQVPLGCFGACIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CQVPLGCFGACIFrameWnd, CFrameWnd)
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CQVPLGCFGACIFrameWnd::CQVPLGCFGACIFrameWnd() = default;

// EndUI runs first, so an interface still up is ended through the invoker before the pages are
// deleted; its configuration lands in a scratch buffer that is dropped.
CQVPLGCFGACIFrameWnd::~CQVPLGCFGACIFrameWnd() {
  CDPXGMemBuffer scratch;
  EndUI(scratch);
  delete m_pErrorView;
  delete m_pDefaultView;
  delete m_pEmptyView;
}

CQVCFGACIUIEX* CQVPLGCFGACIFrameWnd::GetObject(CQVCFGACIUIEX*& slot, CRuntimeClass* defaultClass,
                                               CRuntimeClass* runtimeClass) {
  if (slot) return slot;
  CRuntimeClass* made = runtimeClass && runtimeClass->IsDerivedFrom(defaultClass) ? runtimeClass : defaultClass;
  CObject* object = made->CreateObject();
  // CreateObject may make something that is no CQVCFGACIUIEX; the cast then yields null, the
  // object is deleted and the slot stays empty, so the next call tries again.
  slot = dynamic_cast<CQVCFGACIUIEX*>(object);
  if (!slot) delete object;
  return slot;
}

CQVCFGACIUIEX* CQVPLGCFGACIFrameWnd::GetEmptyView() {
  return GetObject(m_pEmptyView, RUNTIME_CLASS(CQVPLGCFGACIEmptyView), m_pEmptyViewClass);
}
CQVCFGACIUIEX* CQVPLGCFGACIFrameWnd::GetDefaultView() {
  return GetObject(m_pDefaultView, RUNTIME_CLASS(CQVPLGCFGACIDefaultView), m_pDefaultViewClass);
}
CQVCFGACIUIEX* CQVPLGCFGACIFrameWnd::GetErrorView() {
  return GetObject(m_pErrorView, RUNTIME_CLASS(CQVPLGCFGACIErrorView), m_pErrorViewClass);
}

namespace {
void ShowPage(CQVCFGACIUIEX* page, BOOL show) {
  // A page whose window was never created is skipped, so these calls do nothing before CreateEx.
  if (page && page->GetSafeHwnd()) page->ShowWindow(show ? SW_SHOW : SW_HIDE);
}
void MovePage(CQVCFGACIUIEX* page, int width, int height) {
  if (page && page->GetSafeHwnd()) page->MoveWindow(0, 0, width, height);
}
}  // namespace

void CQVPLGCFGACIFrameWnd::ShowEmptyView(BOOL show) { ShowPage(GetEmptyView(), show); }
void CQVPLGCFGACIFrameWnd::ShowDefaultView(BOOL show) { ShowPage(GetDefaultView(), show); }
void CQVPLGCFGACIFrameWnd::ShowErrorView(BOOL show) { ShowPage(GetErrorView(), show); }

void CQVPLGCFGACIFrameWnd::ShowUserView(BOOL show) {
  // The plug-in shows or hides its own interface; without an invoker nothing happens.
  if (m_pInvoker) m_pInvoker->CFGACI_UpdateUI(show, 1);
}

void CQVPLGCFGACIFrameWnd::ShowErrorPage() {
  // The error page goes up before the others are hidden, and everything is then sized to the
  // client.
  ShowErrorView(TRUE);
  ShowEmptyView(FALSE);
  ShowUserView(FALSE);
  ShowDefaultView(FALSE);
  ResizeViewsToClient();
}

BOOL CQVPLGCFGACIFrameWnd::CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // All three page objects must exist before the window is made.
  if (!GetEmptyView() || !GetDefaultView() || !GetErrorView()) return FALSE;
  if (!CWnd::CreateEx(exStyle, nullptr, nullptr, style, rect, parent, id)) return FALSE;
  // Without WS_EX_CLIENTEDGE in exStyle the edge is removed from the made window, and
  // SWP_FRAMECHANGED has its frame recomputed.
  if (!(exStyle & WS_EX_CLIENTEDGE)) ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
  for (CQVCFGACIUIEX* page : {m_pEmptyView, m_pDefaultView, m_pErrorView}) {
    // Each page becomes a hidden child of this frame; a failing Create returns FALSE with the
    // frame window already made.
    if (!page->Create(this)) return FALSE;
    page->ShowWindow(SW_HIDE);
  }
  ResizeViewsToClient();
  return TRUE;
}

void CQVPLGCFGACIFrameWnd::ResizeViews(int width, int height) {
  MovePage(m_pEmptyView, width, height);
  // The plug-in's interface gets the same rectangle as the pages, at the client origin.
  if (m_pInvoker) m_pInvoker->CFGACI_MoveUI(0, 0, width, height);
  MovePage(m_pDefaultView, width, height);
  MovePage(m_pErrorView, width, height);
}

void CQVPLGCFGACIFrameWnd::ResizeViewsToClient() {
  // Before the window exists there is no client rectangle to measure.
  if (!GetSafeHwnd()) return;
  CRect client;
  GetClientRect(&client);
  ResizeViews(client.Width(), client.Height());
}

BOOL CQVPLGCFGACIFrameWnd::BeginUI(CQVCFGACIInvoker* invoker, CDPXGMemBuffer& configuration) {
  // A second BeginUI before EndUI fails and changes nothing.
  if (m_nUIMode != kNone || !invoker) return FALSE;
  m_pInvoker = invoker;
  // The frame works on its own copy; a failed copy drops the invoker again, so the mode stays
  // kNone.
  if (!m_configuration.Copy(configuration)) {
    m_pInvoker = nullptr;
    return FALSE;
  }
  // Starts at error mode and rises only on what the plug-in reports: e.g. ownUI 1 with a failing
  // CFGACI_BeginUI and defaultUI 1 ends in kDefaultUI, while a failed CFGACI_GetSupportedUIMode
  // stays kErrorUI.
  m_nUIMode = kErrorUI;
  int ownUI = 0;
  int defaultUI = 0;
  if (m_pInvoker->CFGACI_GetSupportedUIMode(ownUI, defaultUI)) {
    if (ownUI && m_pInvoker->CFGACI_BeginUI(m_configuration, this))
      m_nUIMode = kUserUI;
    else if (defaultUI)
      m_nUIMode = kDefaultUI;
  }
  switch (m_nUIMode) {
  case kUserUI:
    ShowUserView(TRUE);
    ShowEmptyView(FALSE);
    ShowDefaultView(FALSE);
    ShowErrorView(FALSE);
    ResizeViewsToClient();
    break;
  case kDefaultUI:
    ShowDefaultView(TRUE);
    ShowEmptyView(FALSE);
    ShowUserView(FALSE);
    ShowErrorView(FALSE);
    ResizeViewsToClient();
    break;
  default:
    // Error mode keeps no invoker, so ShowUserView and ResizeViews no longer reach the plug-in;
    // BeginUI still answers TRUE.
    m_pInvoker = nullptr;
    ShowErrorPage();
    break;
  }
  return TRUE;
}

BOOL CQVPLGCFGACIFrameWnd::EndUI(CDPXGMemBuffer& configuration) {
  if (m_nUIMode == kNone) return FALSE;
  // The empty page goes up before the plug-in's interface is ended.
  ShowEmptyView(TRUE);
  ShowUserView(FALSE);
  ShowDefaultView(FALSE);
  ShowErrorView(FALSE);
  BOOL result = FALSE;
  if (m_nUIMode == kUserUI) {
    // m_pInvoker is set here, since BeginUI clears it only in error mode.
    result = m_pInvoker->CFGACI_EndUI(configuration);
  } else if (m_nUIMode == kDefaultUI) {
    // Default mode hands back the copy made in BeginUI by moving it; error mode leaves
    // `configuration` untouched and answers FALSE.
    configuration.MoveFrom(m_configuration);
    result = TRUE;
  }
  // Every mode resets all state, so the next BeginUI passes its guard.
  m_configuration.Free();
  m_pInvoker = nullptr;
  m_nUIMode = kNone;
  return result;
}

void CQVPLGCFGACIFrameWnd::OnSize(UINT type, int cx, int cy) {
  CFrameWnd::OnSize(type, cx, cy);
  // Children take the size carried by the message rather than a fresh GetClientRect.
  ResizeViews(cx, cy);
}

// Answers TRUE without painting, leaving the area to the child pages sized over it.
BOOL CQVPLGCFGACIFrameWnd::OnEraseBkgnd(CDC*) { return TRUE; }
