/*
 * Keeps the plug-ins that a file search finds. OnBeginSearch empties the list. OnCheckFile reads
 * each candidate's info, builds the proxy matching its type and versions, and keeps the item only
 * if it connects. Accessors read the list under m_csKeeper. The all-plug-in operations call
 * WaitWhileBusy and then visit each item under the lock. Each item owns its proxy, so clearing the
 * list destroys the proxies.
 */
#include "devices/plugins/CQVAPIPluginKeeper.h"

#include "devices/plugins/CQVBOFAPIProxy.h"
#include "devices/plugins/CQVDMAPIProxy.h"
#include "devices/plugins/CQVFREAPIProxy.h"
#include "devices/plugins/CQVTSTAPIProxy.h"

IMPLEMENT_DYNAMIC(__CQVAPIPluginItem, CObject)
IMPLEMENT_DYNAMIC(CQVAPIPluginKeeper, CDPXFileFinder)

CQVAPIPluginKeeper::~CQVAPIPluginKeeper() {
  // The search thread calls this object's hooks; it must end before the list goes.
  RequestStop(TRUE);
  RemoveAll();
}

int CQVAPIPluginKeeper::GetPluginCount() {
  CSingleLock lock(&m_csKeeper, TRUE);
  return static_cast<int>(m_plugins.size());
}

BOOL CQVAPIPluginKeeper::GetPluginFilename(int index, CString& path) {
  CSingleLock lock(&m_csKeeper, TRUE);
  path.Empty();
  if (index < 0 || index >= static_cast<int>(m_plugins.size())) return FALSE;
  path = m_plugins[index]->m_strPath;
  return TRUE;
}

CQVAPIProxy* CQVAPIPluginKeeper::GetPluginProxy(int index) {
  CSingleLock lock(&m_csKeeper, TRUE);
  if (index < 0 || index >= static_cast<int>(m_plugins.size())) return nullptr;
  // The item keeps ownership, so the pointer is valid only until a new search or RemoveAll clears
  // the list.
  return m_plugins[index]->m_pProxy.get();
}

template <typename Visit>
void CQVAPIPluginKeeper::ForEach(Visit visit) {
  WaitWhileBusy();
  CSingleLock lock(&m_csKeeper, TRUE);
  for (auto& item : m_plugins) visit(*item);
}

void CQVAPIPluginKeeper::RemoveAll() {
  WaitWhileBusy();
  CSingleLock lock(&m_csKeeper, TRUE);
  m_plugins.clear();
}

void CQVAPIPluginKeeper::ReconnectAll() {
  ForEach([](__CQVAPIPluginItem& item) { item.m_pProxy->Connect(item.m_strPath); });
}

void CQVAPIPluginKeeper::DisconnectAll() {
  ForEach([](__CQVAPIPluginItem& item) { item.m_pProxy->Disconnect(); });
}

void CQVAPIPluginKeeper::SetProxyInfo(LPCWSTR hostText1, LPCWSTR hostText2, LPCWSTR hostText3) {
  ForEach([&](__CQVAPIPluginItem& item) { item.m_pProxy->SetProxyInfo(hostText1, hostText2, hostText3); });
}

void CQVAPIPluginKeeper::SetProxyLanguage(LPCWSTR language) {
  ForEach([&](__CQVAPIPluginItem& item) { item.m_pProxy->SetProxyLanguage(language); });
}

BOOL CQVAPIPluginKeeper::OnBeginSearch() {
  CSingleLock lock(&m_csKeeper, TRUE);
  m_plugins.clear();
  return TRUE;
}

BOOL CQVAPIPluginKeeper::OnCheckFile(LPCWSTR path) {
  CSingleLock lock(&m_csKeeper);
  // When the lock cannot be taken, the hook answers FALSE; every other outcome below answers TRUE.
  if (!lock.Lock()) return FALSE;
  DWORD shellVersion = 0, type = 0, apiVersion = 0, version = 0;
  // A file with no readable plug-in info, no matching proxy, or a failed connect is skipped, and
  // the search goes on.
  if (!CQVAPIProxy::GetPluginInfo(path, shellVersion, type, apiVersion, version)) return TRUE;
  auto item = std::make_unique<__CQVAPIPluginItem>(path);
  item->m_pProxy = CreateProxy(shellVersion, type, apiVersion);
  if (!item->m_pProxy || !item->m_pProxy->Connect(path)) return TRUE;
  m_plugins.push_back(std::move(item));
  return TRUE;
}

std::unique_ptr<CQVAPIProxy> CQVAPIPluginKeeper::CreateProxy(DWORD shellVersion, DWORD type, DWORD apiVersion) {
  // Versions newer than the host's are refused. Equal or older ones pass, so an api version equal
  // to QVAPI_API_VERSION is accepted.
  if (shellVersion > QVAPI_SHELL_VERSION || apiVersion > QVAPI_API_VERSION) return nullptr;
  switch (type) {
    case QVAPI_TYPE_DM:
      return std::make_unique<CQVDMAPIProxy>();
    case QVAPI_TYPE_BOF:
      return std::make_unique<CQVBOFAPIProxy>();
    case QVAPI_TYPE_FRE:
      return std::make_unique<CQVFREAPIProxy>();
    case QVAPI_TYPE_TST:
      return std::make_unique<CQVTSTAPIProxy>();
    default:
      // An unknown type gives null, and OnCheckFile then skips the file.
      return nullptr;
  }
}
