#pragma once
#pragma GCC visibility push(default)
// CQVPLGCFGACIFrameWndEx: the configuration frame that loads the plug-in itself from a path and
// keeps it connected while its interface is up.

#include "devices/plugins/CQVAPIProxy.h"
#include "devices/plugins/CQVPLGCFGACIFrameWnd.h"

class CQVPLGCFGACIFrameWndEx : public CQVPLGCFGACIFrameWnd {
  DECLARE_DYNCREATE(CQVPLGCFGACIFrameWndEx)
public:
  CQVPLGCFGACIFrameWndEx();
  ~CQVPLGCFGACIFrameWndEx() override;

  // FALSE while an interface is up or for an empty path. A library that is no configurable plug-in
  // shows the error page and answers TRUE. An empty language is the current one.
  BOOL BeginPluginUI(LPCWSTR path, CDPXGMemBuffer& configuration, LPCWSTR language);
  // Ends the interface as EndUI does and lets the plug-in go.
  BOOL EndPluginUI(CDPXGMemBuffer& configuration);

  const CString& GetPluginPath() const { return m_strPluginPath; }

protected:
  void ReleasePlugin();

  CString m_strPluginPath;
  CQVAPIProxy m_proxy;
  CQVCFGACIInvoker m_invoker;
};
#pragma GCC visibility pop
