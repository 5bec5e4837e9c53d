#pragma once
#pragma GCC visibility push(default)
// Proxy of the sample arithmetic plug-in (type 1). Each method raises CQVException (no code) while
// the proxy is not connected.

#include <array>

#include "devices/plugins/CQVAPIProxy.h"
#include "devices/plugins/QVAPIRecords.h"

class CQVDMAPIProxy : public CQVAPIProxy {
  DECLARE_DYNAMIC(CQVDMAPIProxy)
public:
  CQVDMAPIProxy() = default;

  // Connects and binds every entry of the type; FALSE leaves the proxy unloaded.
  BOOL Connect(LPCWSTR path) override;
  void Disconnect() override;

  BOOL Reset(double& result);
  BOOL Plus(double operand, double& result);
  BOOL Minus(double operand, double& result);
  BOOL Swap(double& value);
  BOOL GetResult(LPCWSTR text, CString& result);
  BOOL ShowResult(CWnd* parent);
  void DrawResult(CDC* dc, int x, int y, DWORD value);

protected:
  void OnGetProxyInfo(QVAPI_PROXY_INFO* info) override;

private:
  enum EntryIndex { kReset, kPlus, kMinus, kSwap, kGetResult, kShowResult, kDrawResult, kEntryCount };

  BOOL Operate(EntryIndex entry, double operand, double& result);

  std::array<void*, kEntryCount> m_entries {};
};
#pragma GCC visibility pop
