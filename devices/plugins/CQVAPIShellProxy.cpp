/*
 * Loads one plug-in library and binds its five exports; each call goes through Bound, so an
 * unbound export raises instead of being called. Connect holds CQVENV::g_csPath for the whole
 * load. It builds the dependency search path from a "path.msc" profile beside the plug-in, or from
 * defaults, preloads the dependencies, loads the library and passes the current language on to it.
 * The $appdir$ and $shareddir$ folders are process-wide statics guarded by g_csSearchPath. Unload
 * is the single release path and clears every bound pointer, so calls made after it throw.
 */
#include "devices/plugins/CQVAPIShellProxy.h"

#include "devices/plugins/QVPluginDependencies.h"
#include "foundation/language/CQVRCM.h"
#include "foundation/util/CDPXScriptFile.h"
#include "foundation/util/CDPXScriptItem.h"
#include "foundation/util/CQVENV.h"
#include "foundation/util/DPXPath.h"
#include "platform/core/module.h"
#include "platform/sdk/CQVException.h"

IMPLEMENT_DYNAMIC(CQVAPIShellProxy, CObject)

CCriticalSection CQVAPIShellProxy::g_csSearchPath;
CString CQVAPIShellProxy::g_strAppDir;
CString CQVAPIShellProxy::g_strSharedDir;

namespace {

template <typename Function>
Function Bind(HMODULE module, LPCSTR name) {
  FARPROC proc = ::GetProcAddress(module, name);
  if (!proc) CQVException::Throw();
  return reinterpret_cast<Function>(proc);
}

template <typename Function>
Function Bound(Function function) {
  if (!function) CQVException::Throw();
  return function;
}

}  // namespace

CQVAPIShellProxy::~CQVAPIShellProxy() { Unload(); }

BOOL CQVAPIShellProxy::Connect(LPCWSTR path) {
  Unload();
  // The lock is held until return, including the Unload of a failed load, so no two loads overlap.
  CSingleLock loading(&CQVENV::g_csPath, TRUE);
  try {
    if (!path || !*path) CQVException::Throw();
    CString searchPath;
    GetPluginSearchPath(path, searchPath);
    QVPluginDependencies dependencies;
    // The dependencies are preloaded from the search path before the plug-in itself is loaded.
    dependencies.Preload(path, searchPath);
    // LOAD_WITH_ALTERED_SEARCH_PATH makes the system resolve the library's own imports starting
    // from the library's folder rather than the program's.
    m_hModule = ::LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!m_hModule) CQVException::Throw();
    m_strPath = path;
    CString language;
    // A plug-in loaded while a language is set receives that language; with no current language
    // the module is left as it loaded.
    if (CQVRCM::GetCurrentLanguage(language) && !language.IsEmpty())
      CQVRCM::SetCurrentLanguage(language, m_hModule, TRUE);
    // Any missing export throws and the catch unloads the library, so a proxy is either fully
    // bound or empty.
    m_pfnGetInfo = Bind<PFN_QVAPI_GETINFO>(m_hModule, "QVAPI_GETINFO");
    m_pfnOpenSession = Bind<PFN_QVAPI_OPENSESSION>(m_hModule, "QVAPI_OPENSESSION");
    m_pfnGetInfoEx = Bind<PFN_QVAPI_GETINFOEX>(m_hModule, "QVAPI_GETINFOEX");
    m_pfnGetProcAddress = Bind<PFN_QVAPI_GETPROCADDRESS>(m_hModule, "QVAPI_GETPROCADDRESS");
    m_pfnCloseSession = Bind<PFN_QVAPI_CLOSESESSION>(m_hModule, "QVAPI_CLOSESESSION");
    return TRUE;
  } catch (CException* error) {
    error->Delete();
    Unload();
    return FALSE;
  }
}

void CQVAPIShellProxy::Disconnect() { Unload(); }

BOOL CQVAPIShellProxy::Reconnect() {
  // The path is copied first because Disconnect empties m_strPath; Disconnect and Connect are
  // virtual, so a derived proxy also reconnects its session and entries.
  const CString path = m_strPath;
  Disconnect();
  return Connect(path);
}

void CQVAPIShellProxy::Unload() {
  if (m_hModule) ::FreeLibrary(m_hModule);
  m_hModule = nullptr;
  m_pfnGetInfo = nullptr;
  m_pfnOpenSession = nullptr;
  m_pfnGetInfoEx = nullptr;
  m_pfnGetProcAddress = nullptr;
  m_pfnCloseSession = nullptr;
  m_strPath.Empty();
}

BOOL CQVAPIShellProxy::GetInfo(QVAPI_PLUGIN_INFO* info, ULONG* size) { return Bound(m_pfnGetInfo)(info, size); }

QVAPI_SESSION_INFO* CQVAPIShellProxy::OpenSession(QVAPI_PROXY_INFO* proxyInfo) {
  return Bound(m_pfnOpenSession)(proxyInfo);
}

BOOL CQVAPIShellProxy::GetInfoEx(QVAPI_SESSION_INFO* session, QVAPI_PLUGIN_INFOEX* info, ULONG* size) {
  return Bound(m_pfnGetInfoEx)(session, info, size);
}

BOOL CQVAPIShellProxy::GetProcAddress(QVAPI_SESSION_INFO* session, LPCWSTR name, void** function) {
  return Bound(m_pfnGetProcAddress)(session, name, function);
}

BOOL CQVAPIShellProxy::CloseSession(QVAPI_SESSION_INFO* session) { return Bound(m_pfnCloseSession)(session); }

void CQVAPIShellProxy::SetAppDir(LPCWSTR folder) {
  CSingleLock lock(&g_csSearchPath, TRUE);
  g_strAppDir = folder ? folder : u"";
}

void CQVAPIShellProxy::GetAppDir(CString& folder) {
  {
    CSingleLock lock(&g_csSearchPath, TRUE);
    // Only the copy is made under the lock; the trimming and the default work on the copy.
    folder = g_strAppDir;
  }
  // Trim changes `folder` in place, and a blank setting falls back to the program's folder.
  if (folder.Trim().IsEmpty()) DPXGetModuleFolder(nullptr, folder);
  DPXAppendBackslash(folder);
}

void CQVAPIShellProxy::SetSharedDir(LPCWSTR folder) {
  CSingleLock lock(&g_csSearchPath, TRUE);
  g_strSharedDir = folder ? folder : u"";
}

void CQVAPIShellProxy::GetSharedDir(CString& folder) {
  {
    CSingleLock lock(&g_csSearchPath, TRUE);
    folder = g_strSharedDir;
  }
  DPXAppendBackslash(folder);
}

void CQVAPIShellProxy::PreprocessDir(CString& folder) {
  folder.Trim();
  folder.Replace(u'\\', u'/');
  while (folder.GetLength() > 1 && folder[folder.GetLength() - 1] == u'/') folder.Truncate(folder.GetLength() - 1);
  folder.Trim();
}

void CQVAPIShellProxy::GetPluginSearchPath(LPCWSTR library, CString& searchPath) {
  CString appDir, sharedDir, pluginDir;
  GetAppDir(appDir);
  GetSharedDir(sharedDir);
  DPXGetFolderOfPath(library, pluginDir);
  // The getters append a separator, which PreprocessDir takes off again so that the macros expand
  // without a doubled one.
  PreprocessDir(appDir);
  PreprocessDir(sharedDir);
  PreprocessDir(pluginDir);

  searchPath.Empty();
  CDPXScriptFile profile;
  CDPXScriptItemList values;
  CString file = pluginDir + u"/path.msc";
  if (profile.Open(file) && profile.GetKeyItems(u"path", u"path", values)) {
    for (POSITION pos = values.GetHeadPosition(); pos;) {
      CString value;
      static_cast<CDPXScriptItem*>(values.GetNext(pos))->GetValue(value);
      // Backslashes are replaced only after expansion, so folders substituted from the macros are
      // normalised too.
      value.Replace(u"$appdir$", appDir);
      value.Replace(u"$shareddir$", sharedDir);
      value.Replace(u"$plugindir$", pluginDir);
      // Profiles are written on either platform.
      value.Replace(u'\\', u'/');
      // Trim changes `value` in place, so the trimmed text is what gets appended; blank values are
      // skipped.
      if (value.Trim().IsEmpty()) continue;
      if (!searchPath.IsEmpty()) searchPath += u";";
      searchPath += value;
    }
  }
  // E.g. app folder "C:/A" and plug-in folder "C:/P" give "C:/A;C:/P" when the profile is missing,
  // cannot be read or yields no values.
  if (searchPath.IsEmpty()) searchPath = appDir + u";" + pluginDir;
}
