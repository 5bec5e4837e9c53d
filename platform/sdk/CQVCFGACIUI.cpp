/*
 * Create builds the window from the stored template name, while Refresh and OnPreSave run data
 * exchange in each direction. Both return FALSE while no window exists.
 */
#include "platform/sdk/CQVCFGACIUI.h"

IMPLEMENT_DYNAMIC(CQVCFGACIUI, CDialog)

CQVCFGACIUI::CQVCFGACIUI(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

CQVCFGACIUI::CQVCFGACIUI(LPCWSTR templateName, CWnd* parent) : CDialog(templateName, parent) {}

CQVCFGACIUI::~CQVCFGACIUI() = default;

BOOL CQVCFGACIUI::Create(CWnd* parent) { return CDialog::Create(m_lpszTemplateName, parent); }

BOOL CQVCFGACIUI::Refresh() { return GetSafeHwnd() && UpdateData(FALSE); }

BOOL CQVCFGACIUI::OnPreSave() { return GetSafeHwnd() && UpdateData(TRUE); }
