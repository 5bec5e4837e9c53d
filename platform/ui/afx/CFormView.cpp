/*
 * Makes a view's window from a dialog template as a child of its frame, and routes keys so the
 * frames around the form handle accelerators before the dialog manager. The window procedure falls
 * back to the dialog default, because the window is a dialog.
 */
#include "platform/ui/afx/CFormView.h"

#include "platform/ui/afx/CFrameWnd.h"
#include "platform/ui/afx/CWinApp.h"
#include "platform/ui/internal/DialogManager.h"

IMPLEMENT_DYNAMIC(CFormView, CView)

CFormView::CFormView(UINT templateId) { m_lpszTemplateName = MAKEINTRESOURCEW(templateId); }

CFormView::CFormView(LPCWSTR templateName) : m_templateName(templateName) {
  // An integer resource ID is kept as is. A name points into the owned copy, so it outlives the
  // caller's string.
  m_lpszTemplateName = IS_INTRESOURCE(templateName) ? templateName : m_templateName.GetString();
}

// The class and window names are ignored. Create fails without a template or a parent, WS_CHILD is
// always added, and the context travels as the creation LPARAM.
BOOL CFormView::Create(LPCWSTR, LPCWSTR, DWORD style, const RECT& rect, CWnd* parent, UINT id, void* context) {
  const DialogTemplate* t = FindDialogTemplate(nullptr, m_lpszTemplateName);
  if (!t || !parent) return FALSE;
  RECT place = rect;
  qvui::ChildPlacement child {static_cast<DWORD>(style | WS_CHILD), id, &place};
  return qvui::CreateDialogWindow(*t, AfxGetResourceHandle(), parent->GetSafeHwnd(), nullptr,
                                  reinterpret_cast<LPARAM>(context), this, &child) != nullptr;
}

void CFormView::OnInitialUpdate() {
  // The members go into the controls before the base class's initial update runs.
  UpdateData(FALSE);
  CView::OnInitialUpdate();
}

BOOL CFormView::PreTranslateMessage(MSG* msg) {
  if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
  // The dialog manager keeps every key of the form's controls, so the frames around the form
  // see them first: their accelerators work wherever the focus is in the form.
  for (CFrameWnd* frame = GetParentFrame(); frame; frame = frame->GetParentFrame())
    if (frame->PreTranslateMessage(msg)) return TRUE;
  return ::IsDialogMessageW(m_hWnd, msg);
}

LRESULT CFormView::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A subclassed window hands messages to the procedure it replaced.
  if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefDlgProcW(m_hWnd, message, wParam, lParam);
}
