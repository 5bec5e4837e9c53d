/*
 * Adds a plug-in session on top of the loaded library. Connect loads the library through the base
 * class, fills a zeroed QVAPI_PROXY_INFO with the host texts and language, and keeps the session
 * the plug-in opens. Disconnect closes that session before the library is freed. The information
 * queries read variable-size records through QueryRecord, which asks for the size first and
 * refuses sizes outside a fixed range. Typed proxies extend OnGetProxyInfo and bind their entries
 * through ResolveEntries and CallEntry, and failures raised inside are caught and returned as
 * FALSE.
 */
#include "devices/plugins/CQVAPIProxy.h"

#include <algorithm>
#include <memory>
#include <new>

#include "platform/sdk/CQVException.h"

IMPLEMENT_DYNAMIC(CQVAPIProxy, CQVAPIShellProxy)

namespace {

// Sizes a plug-in may ask for its information records; anything larger is not believed.
constexpr ULONG kMaxInfoSize = 64 * 1024;

// Runs the two-call size protocol of the information exports: the size first, then the record in
// a zero-filled block of at least `minimum` bytes.
template <typename Record, typename Call>
std::unique_ptr<BYTE[]> QueryRecord(ULONG minimum, Call call) {
  // The first call passes no record and only learns the size; a reported 0, or 100000 against the
  // 65536 limit, throws before any allocation.
  ULONG size = 0;
  if (!call(nullptr, &size) || size < minimum || size > kMaxInfoSize) CQVException::Throw();
  // The trailing () zero-fills the block, so fields the plug-in leaves unwritten read as zero;
  // nothrow turns an allocation failure into the throw below.
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size]());
  if (!block) CQVException::Throw();
  if (!call(reinterpret_cast<Record*>(block.get()), &size)) CQVException::Throw();
  return block;
}

}  // namespace

CString QVAPIFieldText(const WCHAR* field, int units) {
  // The length is the distance to the first NUL, or `units` when the field has none; e.g. "ab"
  // followed by NULs gives "ab".
  return CString(field, static_cast<int>(std::find(field, field + units, u'\0') - field));
}

void QVAPICopyText(LPCWSTR text, WCHAR* field, int units) {
  // Zeroing the whole field first keeps it NUL-terminated after the copy; with units 4, "hello"
  // becomes "hel" followed by a NUL.
  std::fill(field, field + units, u'\0');
  if (!text) return;
  for (int i = 0; i < units - 1 && text[i]; ++i) field[i] = text[i];
}

CQVAPIProxy::~CQVAPIProxy() { CQVAPIProxy::Disconnect(); }

BOOL CQVAPIProxy::Connect(LPCWSTR path) {
  // Close the old session while its library is still bound; the base Connect unloads and clears
  // the CloseSession export, after which closing would throw.
  CQVAPIProxy::Disconnect();
  if (!CQVAPIShellProxy::Connect(path)) return FALSE;
  try {
    // make_unique value-initialises the record, so every field not set here or by OnGetProxyInfo
    // is zero.
    auto info = std::make_unique<QVAPI_PROXY_INFO>();
    info->dwSize = sizeof(QVAPI_PROXY_INFO);
    info->dwAPIShellVersion = QVAPI_SHELL_VERSION;
    // Virtual, so a typed proxy adds its type and API version here before the plug-in sees the
    // record.
    OnGetProxyInfo(info.get());
    m_pSession = OpenSession(info.get());
    if (!m_pSession) CQVException::Throw();
    return TRUE;
  } catch (CException* error) {
    error->Delete();
    // Closes nothing when the session never opened, but frees the library, so a failed Connect
    // leaves the proxy unloaded.
    CQVAPIProxy::Disconnect();
    return FALSE;
  }
}

void CQVAPIProxy::Disconnect() {
  // CloseSession calls into the library, so it must run before the base class frees it; its
  // failure is swallowed and the session is cleared either way.
  if (m_pSession) {
    try {
      CloseSession(m_pSession);
    } catch (CException* error) {
      error->Delete();
    }
    m_pSession = nullptr;
  }
  CQVAPIShellProxy::Disconnect();
}

void CQVAPIProxy::SetProxyInfo(LPCWSTR hostText1, LPCWSTR hostText2, LPCWSTR hostText3) {
  m_strHostText1 = hostText1 ? hostText1 : u"";
  m_strHostText2 = hostText2 ? hostText2 : u"";
  m_strHostText3 = hostText3 ? hostText3 : u"";
}

void CQVAPIProxy::SetProxyLanguage(LPCWSTR language) { m_strLanguage = language ? language : u""; }

void CQVAPIProxy::OnGetProxyInfo(QVAPI_PROXY_INFO* info) {
  QVAPICopyText(m_strHostText1, info->szHostText1, QVAPI_TEXT_UNITS);
  QVAPICopyText(m_strHostText2, info->szHostText2, QVAPI_TEXT_UNITS);
  QVAPICopyText(m_strHostText3, info->szHostText3, QVAPI_TEXT_UNITS);
  QVAPICopyText(m_strLanguage, info->szLanguage, QVAPI_TEXT_UNITS);
}

void* CQVAPIProxy::RequireEntry(void* slot) {
  if (!slot) CQVException::Throw();
  return slot;
}

BOOL CQVAPIProxy::ResolveEntries(const LPCWSTR* names, void** slots, int count) {
  try {
    for (int i = 0; i < count; ++i) {
      void* function = nullptr;
      // This is the base class's session-based lookup, not the system one; slots before a refused
      // name stay filled and later ones are left untouched.
      if (!GetProcAddress(m_pSession, names[i], &function) || !function) return FALSE;
      slots[i] = function;
    }
    return TRUE;
  } catch (CException* error) {
    error->Delete();
    return FALSE;
  }
}

BOOL CQVAPIProxy::GetPluginInfo(DWORD& shellVersion, DWORD& type, DWORD& apiVersion, DWORD& version) {
  try {
    const auto block = QueryRecord<QVAPI_PLUGIN_INFO>(
        sizeof(QVAPI_PLUGIN_INFO), [this](QVAPI_PLUGIN_INFO* info, ULONG* size) { return GetInfo(info, size); });
    const auto* info = reinterpret_cast<const QVAPI_PLUGIN_INFO*>(block.get());
    shellVersion = info->dwAPIShellVersion;
    type = info->dwType;
    apiVersion = info->dwAPIVersion;
    version = info->dwVersion;
    return TRUE;
  } catch (CException* error) {
    error->Delete();
    return FALSE;
  }
}

BOOL CQVAPIProxy::GetPluginInfo(LPCWSTR path, DWORD& shellVersion, DWORD& type, DWORD& apiVersion,
                                DWORD& version) {
  // The local proxy opens a full session just for the question and closes it again when it leaves
  // scope.
  CQVAPIProxy proxy;
  return proxy.Connect(path) && proxy.GetPluginInfo(shellVersion, type, apiVersion, version);
}

BOOL CQVAPIProxy::GetPluginInfoEx(CString& name, CString& description, CString& copyright) {
  // GetInfoEx takes the session, so without one there is nothing to ask.
  if (!m_pSession) return FALSE;
  try {
    const auto block = QueryRecord<QVAPI_PLUGIN_INFOEX>(
        sizeof(QVAPI_PLUGIN_INFOEX),
        [this](QVAPI_PLUGIN_INFOEX* info, ULONG* size) { return GetInfoEx(m_pSession, info, size); });
    const auto* info = reinterpret_cast<const QVAPI_PLUGIN_INFOEX*>(block.get());
    name = QVAPIFieldText(info->szName, QVAPI_TEXT_UNITS);
    description = QVAPIFieldText(info->szDescription, QVAPI_TEXT_UNITS);
    copyright = QVAPIFieldText(info->szCopyright, QVAPI_TEXT_UNITS);
    return TRUE;
  } catch (CException* error) {
    error->Delete();
    return FALSE;
  }
}
