#pragma once
#pragma GCC visibility push(default)
// The binary interface between the kernel and its plug-in libraries, for x86-64 Linux: every text is
// UTF-16 (char16_t), every word is 32 bits, pointers and handles are 8 bytes. The records are laid out
// exactly as the asserts below say; a plug-in built against this header reads them the same way.

#include <cstddef>

#include "platform/core/wintypes.h"

// Versions pack major (bits 24-31), minor (bits 16-23) and build (bits 0-15).
constexpr DWORD QVAPI_MAKEVERSION(DWORD major, DWORD minor, DWORD build) {
  return (major & 0xFF) << 24 | (minor & 0xFF) << 16 | (build & 0xFFFF);
}
// The shell interface and API version this kernel speaks; a plug-in asking for more is not used.
constexpr DWORD QVAPI_SHELL_VERSION = QVAPI_MAKEVERSION(1, 0, 1);
constexpr DWORD QVAPI_API_VERSION = QVAPI_MAKEVERSION(1, 0, 1);

constexpr DWORD QVAPI_TYPE_DM = 1;            // sample arithmetic plug-in
constexpr DWORD QVAPI_TYPE_BOF = 2;           // batch-output plug-in
constexpr DWORD QVAPI_TYPE_FRE = 3;           // recognition-engine plug-in
constexpr DWORD QVAPI_TYPE_TST = 0x80000001;  // test plug-in that draws

// Units of every fixed text field, the terminating NUL included.
constexpr int QVAPI_TEXT_UNITS = 256;

// What a plug-in reports about itself before any session; only the four words after the first
// are read.
struct QVAPI_PLUGIN_INFO {
  DWORD dwReserved;
  DWORD dwAPIShellVersion;
  DWORD dwType;
  DWORD dwAPIVersion;
  DWORD dwVersion;
};
static_assert(sizeof(QVAPI_PLUGIN_INFO) == 20);

// What the host tells a plug-in when it opens a session.
struct QVAPI_PROXY_INFO {
  DWORD dwSize;
  DWORD dwAPIShellVersion;
  DWORD dwType;
  DWORD dwAPIVersion;
  WCHAR szHostText1[QVAPI_TEXT_UNITS];
  WCHAR szHostText2[QVAPI_TEXT_UNITS];
  WCHAR szHostText3[QVAPI_TEXT_UNITS];
  WCHAR szLanguage[QVAPI_TEXT_UNITS];
};
static_assert(sizeof(QVAPI_PROXY_INFO) == 2064);
static_assert(offsetof(QVAPI_PROXY_INFO, szHostText1) == 16);
static_assert(offsetof(QVAPI_PROXY_INFO, szLanguage) == 1552);

// What a plug-in reports about itself within a session; the first 20 bytes are not read.
struct QVAPI_PLUGIN_INFOEX {
  BYTE reserved[20];
  WCHAR szName[QVAPI_TEXT_UNITS];
  WCHAR szDescription[QVAPI_TEXT_UNITS];
  WCHAR szCopyright[QVAPI_TEXT_UNITS];
};
static_assert(offsetof(QVAPI_PLUGIN_INFOEX, szName) == 20);
static_assert(offsetof(QVAPI_PLUGIN_INFOEX, szDescription) == 532);
static_assert(offsetof(QVAPI_PLUGIN_INFOEX, szCopyright) == 1044);
static_assert(sizeof(QVAPI_PLUGIN_INFOEX) == 1556);

// A session is the plug-in's own record; the kernel only hands the pointer back.
struct QVAPI_SESSION_INFO;

// The five exports of every plug-in library. The size arguments follow a two-call protocol: with a
// null buffer the plug-in answers the size it needs, with a buffer it fills it.
extern "C" {
using PFN_QVAPI_GETINFO = BOOL (*)(QVAPI_PLUGIN_INFO* info, ULONG* size);
using PFN_QVAPI_OPENSESSION = QVAPI_SESSION_INFO* (*)(QVAPI_PROXY_INFO* proxyInfo);
using PFN_QVAPI_GETINFOEX = BOOL (*)(QVAPI_SESSION_INFO* session, QVAPI_PLUGIN_INFOEX* info, ULONG* size);
using PFN_QVAPI_GETPROCADDRESS = BOOL (*)(QVAPI_SESSION_INFO* session, LPCWSTR name, void** function);
using PFN_QVAPI_CLOSESESSION = BOOL (*)(QVAPI_SESSION_INFO* session);
}

// Named entry points take the session and one record; their integer result is a BOOL.
using PFN_QVAPI_ENTRY = BOOL (*)(QVAPI_SESSION_INFO* session, void* record);
#pragma GCC visibility pop
