/*
 * The invoker is bound to the member proxy at construction; BeginPluginUI connects the proxy to
 * the library at the path, then the invoker, and runs BeginUI, while EndPluginUI and the
 * destructor end the interface before ReleasePlugin disconnects invoker then proxy.
 */
#include "devices/plugins/CQVPLGCFGACIFrameWndEx.h"

#include "foundation/language/CQVRCM.h"

IMPLEMENT_DYNCREATE(CQVPLGCFGACIFrameWndEx, CQVPLGCFGACIFrameWnd)

CQVPLGCFGACIFrameWndEx::CQVPLGCFGACIFrameWndEx() : m_invoker(&m_proxy) {}

CQVPLGCFGACIFrameWndEx::~CQVPLGCFGACIFrameWndEx() {
  CDPXGMemBuffer scratch;
  // Ends an interface still up while the plug-in is connected; the base destructor's later EndUI
  // then finds kNone and returns at once.
  if (m_nUIMode != kNone) EndUI(scratch);
  ReleasePlugin();
}

void CQVPLGCFGACIFrameWndEx::ReleasePlugin() {
  m_strPluginPath.Empty();
  m_invoker.CFGACI_Disconnect();
  m_proxy.Disconnect();
}

BOOL CQVPLGCFGACIFrameWndEx::BeginPluginUI(LPCWSTR path, CDPXGMemBuffer& configuration, LPCWSTR language) {
  if (m_nUIMode != kNone) return FALSE;
  // A null path becomes empty and is trimmed, so a path of only spaces is refused like an empty
  // one.
  CString pluginPath(path ? path : u"");
  pluginPath.Trim();
  if (pluginPath.IsEmpty()) return FALSE;
  CString languageName(language ? language : u"");
  if (languageName.IsEmpty()) CQVRCM::GetCurrentLanguage(languageName);

  // Proxy info is reset to empty strings before each load.
  m_proxy.SetProxyInfo(u"", u"", u"");
  m_proxy.SetProxyLanguage(languageName);
  m_strPluginPath = pluginPath;
  if (!m_proxy.Connect(pluginPath) || !m_invoker.CFGACI_Connect()) {
    ReleasePlugin();
    // On a failed load the mode is set directly, bypassing BeginUI: no configuration is copied and
    // EndPluginUI later answers FALSE.
    m_nUIMode = kErrorUI;
    ShowErrorPage();
    return TRUE;
  }
  return BeginUI(&m_invoker, configuration);
}

BOOL CQVPLGCFGACIFrameWndEx::EndPluginUI(CDPXGMemBuffer& configuration) {
  if (m_nUIMode == kNone) return FALSE;
  const BOOL result = EndUI(configuration);
  ReleasePlugin();
  return result;
}
