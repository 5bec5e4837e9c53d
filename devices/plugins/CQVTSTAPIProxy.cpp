/*
 * Proxy of the drawing test plug-in. Connect binds, in order, the library through the base proxy,
 * the two named entries into m_entries, and the error and configuration invokers; any failure
 * undoes all of it. Each drawing overload packs its arguments into its entry's record for
 * CallEntry, and the CDC, RECT and CWnd forms only unwrap to handles.
 */
#include "devices/plugins/CQVTSTAPIProxy.h"

#include "platform/gdi/CDC.h"
#include "platform/ui/afx/CWnd.h"

IMPLEMENT_DYNAMIC(CQVTSTAPIProxy, CQVAPIProxy)

namespace {
const LPCWSTR kNames[] = { u"Draw", u"DrawEx" };
}  // namespace

void CQVTSTAPIProxy::OnGetProxyInfo(QVAPI_PROXY_INFO* info) {
  CQVAPIProxy::OnGetProxyInfo(info);
  info->dwType = QVAPI_TYPE_TST;
  info->dwAPIVersion = QVAPI_API_VERSION;
}

BOOL CQVTSTAPIProxy::Connect(LPCWSTR path) {
  // Qualified, so this class's own clean-up runs even under an override and clears any earlier
  // connection first.
  CQVTSTAPIProxy::Disconnect();
  if (CQVAPIProxy::Connect(path) && ResolveEntries(kNames, m_entries.data(), kEntryCount) &&
      m_errorInvoker.ERRACI_Connect() && m_configInvoker.CFGACI_Connect())
    return TRUE;
  CQVTSTAPIProxy::Disconnect();
  return FALSE;
}

void CQVTSTAPIProxy::Disconnect() {
  // Released in the reverse of the order Connect binds them.
  m_entries.fill(nullptr);
  m_errorInvoker.ERRACI_Disconnect();
  m_configInvoker.CFGACI_Disconnect();
  CQVAPIProxy::Disconnect();
}

BOOL CQVTSTAPIProxy::Draw(HDC dc, int left, int top, int right, int bottom) {
  QVTSTAPI_DRAW_PARAM record { dc, left, top, right, bottom };
  return CallEntry(m_entries[kDraw], &record);
}

BOOL CQVTSTAPIProxy::DrawEx(HWND window) {
  QVTSTAPI_DRAWEX_PARAM record { window };
  return CallEntry(m_entries[kDrawEx], &record);
}

BOOL CQVTSTAPIProxy::Draw(CDC* dc, int left, int top, int right, int bottom) {
  return dc ? Draw(dc->GetSafeHdc(), left, top, right, bottom) : FALSE;
}

BOOL CQVTSTAPIProxy::Draw(CDC* dc, const RECT& rect) { return Draw(dc, rect.left, rect.top, rect.right, rect.bottom); }

BOOL CQVTSTAPIProxy::DrawEx(CWnd* window) { return window ? DrawEx(window->GetSafeHwnd()) : FALSE; }
