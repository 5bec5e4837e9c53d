#pragma once
#pragma GCC visibility push(default)
// Proxy of the test plug-in (type 0x80000001), which draws, with the plug-in's error and
// configuration interfaces. Each method raises CQVException (no code) while the proxy is not
// connected.

#include <array>

#include "devices/plugins/CQVAPIProxy.h"
#include "devices/plugins/CQVCFGACIInvoker.h"
#include "devices/plugins/CQVERRACIInvoker.h"
#include "devices/plugins/QVAPIRecords.h"

class CQVTSTAPIProxy : public CQVAPIProxy {
  DECLARE_DYNAMIC(CQVTSTAPIProxy)
public:
  CQVTSTAPIProxy() = default;

  // Connects and binds every entry of the type and of both interfaces; FALSE leaves the proxy
  // unloaded.
  BOOL Connect(LPCWSTR path) override;
  void Disconnect() override;

  BOOL Draw(HDC dc, int left, int top, int right, int bottom);
  BOOL DrawEx(HWND window);
  // FALSE without a call for a null object.
  BOOL Draw(CDC* dc, int left, int top, int right, int bottom);
  BOOL Draw(CDC* dc, const RECT& rect);
  BOOL DrawEx(CWnd* window);

  CQVERRACIInvoker& GetErrorInvoker() { return m_errorInvoker; }
  CQVCFGACIInvoker& GetConfigInvoker() { return m_configInvoker; }

protected:
  void OnGetProxyInfo(QVAPI_PROXY_INFO* info) override;

private:
  enum EntryIndex { kDraw, kDrawEx, kEntryCount };

  std::array<void*, kEntryCount> m_entries {};
  CQVERRACIInvoker m_errorInvoker { this };
  CQVCFGACIInvoker m_configInvoker { this };
};
#pragma GCC visibility pop
