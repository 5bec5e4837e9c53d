#pragma once
#pragma GCC visibility push(default)
// Proxy of a batch-output plug-in (type 2), with the plug-in's error and configuration interfaces.
// The records the caller passes go to the plug-in unread. Each method raises CQVException (no code)
// while the proxy is not connected.

#include <array>

#include "devices/plugins/CQVAPIProxy.h"
#include "devices/plugins/CQVCFGACIInvoker.h"
#include "devices/plugins/CQVERRACIInvoker.h"
#include "devices/plugins/QVAPIRecords.h"

class CQVBOFAPIProxy : public CQVAPIProxy {
  DECLARE_DYNAMIC(CQVBOFAPIProxy)
public:
  CQVBOFAPIProxy() = default;

  // Connects and binds every entry of the type and of both interfaces; FALSE leaves the proxy
  // unloaded.
  BOOL Connect(LPCWSTR path) override;
  void Disconnect() override;

  // The first text is cut to 511 units.
  BOOL Initialize(LPCWSTR text1, LONG value, LPCWSTR text2, LPCWSTR text3);
  BOOL Mode(int& mode);
  BOOL Setup(QVBOFAPI_SETUP_PARAM* param);
  // The first text is cut to 511 units.
  BOOL Validate(LPCWSTR text1, LPCWSTR text2, LPCWSTR text3);
  BOOL StartBatch(QVBOFAPI_STARTBATCH_PARAM* param);
  BOOL EndBatch(QVBOFAPI_ENDBATCH_PARAM* param);
  BOOL StartDoc(LONG value, LPCWSTR text1, LPCWSTR text2, LPCWSTR text3);
  BOOL EndDoc(LONG value1, LONG value2, LPCWSTR text);
  BOOL StartPage(LONG value, LPCWSTR text1, LPCWSTR text2);
  BOOL EndPage(LONG value, LPCWSTR text);
  BOOL XferImage(QVBOFAPI_XFERIMAGE_PARAM* param);
  // The text is cut to 511 units.
  BOOL XferFile(LONG value1, LONG value2, LONG value3, LPCWSTR text);
  BOOL Abort();

  CQVERRACIInvoker& GetErrorInvoker() { return m_errorInvoker; }
  CQVCFGACIInvoker& GetConfigInvoker() { return m_configInvoker; }

protected:
  void OnGetProxyInfo(QVAPI_PROXY_INFO* info) override;

private:
  enum EntryIndex {
    kInitialize, kMode, kSetup, kValidate, kStartBatch, kEndBatch, kStartDoc, kEndDoc, kStartPage,
    kEndPage, kXferImage, kXferFile, kAbort, kEntryCount
  };

  std::array<void*, kEntryCount> m_entries {};
  CQVERRACIInvoker m_errorInvoker { this };
  CQVCFGACIInvoker m_configInvoker { this };
};
#pragma GCC visibility pop
