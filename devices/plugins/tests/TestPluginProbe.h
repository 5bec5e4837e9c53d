#pragma once
// What the test plug-in tells its tests about the calls it received, through its entry
// "Test.Probe". The plug-in's behaviour comes from the definitions it is built with.

#include "devices/plugins/QVAPI.h"

constexpr int kProbeRecordBytes = 2048;

struct TestPluginProbe {
  WCHAR szLastEntry[64];
  // The record pointer of the last entry called and a copy of its bytes as they arrived.
  const void* pLastRecord;
  BYTE lastRecord[kProbeRecordBytes];
  DWORD dwLastRecordSize;
  // The host record of the session that was opened last, as it arrived.
  QVAPI_PROXY_INFO proxyInfo;
  int nOpenSessions;
  int nCalls;
};

// What the plug-in's next entries answer: "Test.SetAnswer" with a pointer to an int.
// Its error entries answer code 7 with the message "disk full".
constexpr DWORD kTestErrorCode = 7;
