#pragma once
#pragma GCC visibility push(default)
// The plug-ins found by a folder search: for each file found, the keeper reads the plug-in's
// information, makes the typed proxy that fits its type and versions and connects it. Files that
// are no plug-in, or that no proxy fits, are passed over. The search hooks run on the search's
// thread; every public operation locks the list and may be called from any thread.
//
// The keeper loads, and so runs, every library the search finds: the folder searched must not be
// writable by anyone the host does not trust.

#include <memory>
#include <vector>

#include "devices/plugins/CQVAPIProxy.h"
#include "foundation/util/CDPXFileFinder.h"

// One plug-in of the keeper: its library path and its connected proxy.
class __CQVAPIPluginItem : public CObject {
  DECLARE_DYNAMIC(__CQVAPIPluginItem)
public:
  explicit __CQVAPIPluginItem(LPCWSTR path) : m_strPath(path) {}

  CString m_strPath;
  std::unique_ptr<CQVAPIProxy> m_pProxy;
};

class CQVAPIPluginKeeper : public CDPXFileFinder {
  DECLARE_DYNAMIC(CQVAPIPluginKeeper)
public:
  CQVAPIPluginKeeper() = default;
  // Stops a running search, then disconnects and drops every plug-in.
  ~CQVAPIPluginKeeper() override;

  int GetPluginCount();
  // FALSE, with an empty path, for a bad index.
  BOOL GetPluginFilename(int index, CString& path);
  // Null for a bad index. The keeper keeps the proxy.
  CQVAPIProxy* GetPluginProxy(int index);

  // These wait while a search runs, then work through the list in order.
  void RemoveAll();
  // Connects each proxy again to its library; a plug-in that fails stays listed, unconnected.
  void ReconnectAll();
  void ConnectAll() { ReconnectAll(); }
  void DisconnectAll();
  // Texts that reach each plug-in at its next connect.
  void SetProxyInfo(LPCWSTR hostText1, LPCWSTR hostText2, LPCWSTR hostText3);
  void SetProxyLanguage(LPCWSTR language);

protected:
  // Empties the list.
  BOOL OnBeginSearch() override;
  // Takes the file when it is a plug-in that a proxy fits and that connects; FALSE only when the
  // list cannot be locked, so that the search goes on past files that are no plug-in.
  BOOL OnCheckFile(LPCWSTR path) override;
  void OnStopSearch(BOOL) override {}
  void OnEndSearch() override {}
  // The proxy for a plug-in of these versions and type, or none. A derived keeper can add kinds.
  virtual std::unique_ptr<CQVAPIProxy> CreateProxy(DWORD shellVersion, DWORD type, DWORD apiVersion);

private:
  template <typename Visit>
  void ForEach(Visit visit);

  CCriticalSection m_csKeeper;
  std::vector<std::unique_ptr<__CQVAPIPluginItem>> m_plugins;
};
#pragma GCC visibility pop
