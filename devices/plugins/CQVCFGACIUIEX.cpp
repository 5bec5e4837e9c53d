/*
 * Both constructors share CommonConstructor, OnInitDialog runs the SDK set-up and then the four
 * virtual steps, and the message map sends background erasing through the erase flag and every
 * tool-tip text request to the dialog helper.
 */
#include "devices/plugins/CQVCFGACIUIEX.h"

#include "platform/ui/afx/MessageMap.h"

IMPLEMENT_DYNAMIC(CQVCFGACIUIEX, CQVCFGACIUI)

BEGIN_MESSAGE_MAP(CQVCFGACIUIEX, CQVCFGACIUI)
  ON_WM_ERASEBKGND()
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, &CQVCFGACIUIEX::OnToolTipNotify)
END_MESSAGE_MAP()

CQVCFGACIUIEX::CQVCFGACIUIEX(UINT templateId, CWnd* parent)
    : CQVCFGACIUI(templateId, parent), CQVDialogHelper(this), m_nTemplateID(templateId) {
  CommonConstructor();
}

CQVCFGACIUIEX::CQVCFGACIUIEX(LPCWSTR templateName, CWnd* parent)
    : CQVCFGACIUI(templateName, parent), CQVDialogHelper(this), m_strTemplateName(templateName ? templateName : u"") {
  // A null template name is stored as an empty string, so the CString is never built from a null
  // pointer.
  CommonConstructor();
}

void CQVCFGACIUIEX::CommonConstructor() {
  // These match the member initializers; a derived constructor body runs after this and can still
  // turn any flag off.
  m_bLayout = TRUE;
  m_bTranslate = TRUE;
  m_bToolTips = TRUE;
  m_bEraseBkgnd = TRUE;
}

BOOL CQVCFGACIUIEX::OnInitDialog() {
  CQVCFGACIUI::OnInitDialog();
  // Short-circuit order: a FALSE from one step skips every later step and EnableToolTips, and the
  // base's own OnInitDialog answer is ignored.
  if (!OnInitControls() || !OnInitIDMap() || !OnInitLayout() || !OnInitSettings()) return FALSE;
  EnableToolTips(m_bToolTips);
  return TRUE;
}

// A page whose language file names no layout script has nothing to lay out and is still set up.
BOOL CQVCFGACIUIEX::OnInitLayout() { return InitLayout(m_bLayout, m_bTranslate); }

// With the flag off the page answers TRUE without painting, which tells Windows the background
// counts as erased.
BOOL CQVCFGACIUIEX::OnEraseBkgnd(CDC* dc) { return m_bEraseBkgnd ? CQVCFGACIUI::OnEraseBkgnd(dc) : TRUE; }

// The map registers this for control ids 0 to 0xFFFF, so every wide tool-tip text request ends up
// in the helper.
BOOL CQVCFGACIUIEX::OnToolTipNotify(UINT id, NMHDR* nmhdr, LRESULT* result) { return _OnToolTipNotify(id, nmhdr, result); }
