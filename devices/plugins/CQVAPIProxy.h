#pragma once
#pragma GCC visibility push(default)
// A plug-in library with an open session: Connect loads the library, tells the plug-in about its
// host through a QVAPI_PROXY_INFO record and keeps the session that the plug-in answers; every
// further call into the plug-in passes that session.

#include "devices/plugins/CQVAPIShellProxy.h"

class CQVAPIProxy : public CQVAPIShellProxy {
  DECLARE_DYNAMIC(CQVAPIProxy)
public:
  CQVAPIProxy() = default;
  // Closes the session and frees the library.
  ~CQVAPIProxy() override;

  // Any session and library go first. FALSE leaves the proxy unloaded.
  BOOL Connect(LPCWSTR path) override;
  // Closes the session (its answer does not matter) and frees the library.
  void Disconnect() override;

  // Texts handed to the plug-in at the next Connect; null stores an empty text. Empty by default.
  void SetProxyInfo(LPCWSTR hostText1, LPCWSTR hostText2, LPCWSTR hostText3);
  void SetProxyLanguage(LPCWSTR language);

  QVAPI_SESSION_INFO* GetSession() const { return m_pSession; }

  // The versions and type the loaded library reports; works without a session.
  BOOL GetPluginInfo(DWORD& shellVersion, DWORD& type, DWORD& apiVersion, DWORD& version);
  // The same for the library at `path`, loaded and connected for the question only.
  static BOOL GetPluginInfo(LPCWSTR path, DWORD& shellVersion, DWORD& type, DWORD& apiVersion, DWORD& version);
  // The plug-in's name, description and copyright text; needs a session.
  BOOL GetPluginInfoEx(CString& name, CString& description, CString& copyright);

protected:
  // Fills the record the plug-in gets when the session opens; size and shell version are set
  // already. A typed proxy adds the type and API version it expects.
  virtual void OnGetProxyInfo(QVAPI_PROXY_INFO* info);

  // Resolves the named entries through the session, in order, into `slots`; FALSE at the first
  // name the plug-in refuses.
  BOOL ResolveEntries(const LPCWSTR* names, void** slots, int count);
  // The bound entry in `slot`, cast to its type; raises CQVException (no code) when it is not bound.
  template <typename Function>
  Function Entry(void* slot) const {
    return reinterpret_cast<Function>(RequireEntry(slot));
  }
  // Calls an entry that takes the session and one record.
  BOOL CallEntry(void* slot, void* record) const {
    return Entry<PFN_QVAPI_ENTRY>(slot)(m_pSession, record) ? TRUE : FALSE;
  }

private:
  static void* RequireEntry(void* slot);

  CString m_strHostText1;
  CString m_strHostText2;
  CString m_strHostText3;
  CString m_strLanguage;
  QVAPI_SESSION_INFO* m_pSession { nullptr };
};

// Copies a text into a fixed field, cut to leave room for the NUL; the rest of the field is zero.
void QVAPICopyText(LPCWSTR text, WCHAR* field, int units);
// The text of a fixed field a plug-in filled, up to its NUL or the end of the field.
CString QVAPIFieldText(const WCHAR* field, int units);
#pragma GCC visibility pop
