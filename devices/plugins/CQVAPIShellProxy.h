#pragma once
#pragma GCC visibility push(default)
// One plug-in library loaded by path, with its five exports bound.
//
// The libraries a plug-in needs itself are looked for in the folders that a "path.msc" profile
// beside it names (section "path", every key "path", with the macros $appdir$, $shareddir$ and
// $plugindir$), or in the application folder and the plug-in folder when it names none. Loads are
// serialised process-wide by CQVENV::g_csPath; the process environment is never changed.

#include "devices/plugins/QVAPI.h"
#include "platform/core/CObject.h"
#include "platform/core/CString.h"
#include "platform/core/sync.h"

class CQVAPIShellProxy : public CObject {
  DECLARE_DYNAMIC(CQVAPIShellProxy)
public:
  CQVAPIShellProxy() = default;
  // Frees the library.
  ~CQVAPIShellProxy() override;

  // Frees any library, then loads the one at `path` and binds its exports. FALSE leaves nothing
  // loaded.
  virtual BOOL Connect(LPCWSTR path);
  virtual void Disconnect();
  // Disconnect, then Connect with the path loaded last.
  BOOL Reconnect();

  BOOL IsLoaded() const { return m_hModule != nullptr; }
  const CString& GetPath() const { return m_strPath; }
  HMODULE GetModule() const { return m_hModule; }

  // Calls of the five exports; each raises CQVException (no code) when its export is not bound.
  BOOL GetInfo(QVAPI_PLUGIN_INFO* info, ULONG* size);
  QVAPI_SESSION_INFO* OpenSession(QVAPI_PROXY_INFO* proxyInfo);
  BOOL GetInfoEx(QVAPI_SESSION_INFO* session, QVAPI_PLUGIN_INFOEX* info, ULONG* size);
  BOOL GetProcAddress(QVAPI_SESSION_INFO* session, LPCWSTR name, void** function);
  BOOL CloseSession(QVAPI_SESSION_INFO* session);

  // The folders behind $appdir$ and $shareddir$, shared by all proxies. The getters answer them
  // with a trailing separator; the application folder defaults to the program's folder.
  static void SetAppDir(LPCWSTR folder);
  static void GetAppDir(CString& folder);
  static void SetSharedDir(LPCWSTR folder);
  static void GetSharedDir(CString& folder);

protected:
  // The folders, separated by ';', where the libraries that the plug-in at `library` needs are
  // looked for.
  void GetPluginSearchPath(LPCWSTR library, CString& searchPath);
  // Trims a folder and removes its trailing separators.
  static void PreprocessDir(CString& folder);

private:
  void Unload();

  CString m_strPath;
  HMODULE m_hModule { nullptr };
  PFN_QVAPI_GETINFO m_pfnGetInfo { nullptr };
  PFN_QVAPI_OPENSESSION m_pfnOpenSession { nullptr };
  PFN_QVAPI_GETINFOEX m_pfnGetInfoEx { nullptr };
  PFN_QVAPI_GETPROCADDRESS m_pfnGetProcAddress { nullptr };
  PFN_QVAPI_CLOSESESSION m_pfnCloseSession { nullptr };

  static CCriticalSection g_csSearchPath;
  static CString g_strAppDir;
  static CString g_strSharedDir;
};
#pragma GCC visibility pop
