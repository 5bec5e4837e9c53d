#pragma once
#pragma GCC visibility push(default)
// CQVMAPISession: sends mail through the system's mail provider ("MAPI32.DLL" in the program's
// folder), loaded when the session is made. Without the provider, or with one that lacks any of
// its eight entry points, nothing is bound and every call answers FALSE without reaching it; the
// last failure code is then MAPI_E_FAILURE and GetLoadError tells why. Texts go to the provider as
// UTF-8. Nothing is shown and nothing is thrown: calls answer BOOL and keep the provider's last
// failure code, which stays unchanged when a call is refused before it reaches the provider.

#include "platform/mapi/MapiEntryPoints.h"
#include "devices/mail/CQVMAPIMessage.h"

class CWnd;

class CQVMAPISession {
public:
  // Loads the provider; whether that worked shows in the answers of the calls.
  CQVMAPISession();
  // Logs an open session off and frees the provider.
  virtual ~CQVMAPISession();
  CQVMAPISession(const CQVMAPISession&) = delete;
  CQVMAPISession& operator=(const CQVMAPISession&) = delete;

  BOOL LoggedOn() const { return m_hSession != 0; }
  // Logs on in a new session, logging an open one off first. An empty (or blank) profile lets the
  // provider ask the user, over `parent`, else the main window, else the desktop; should that fail
  // other than by the user's cancelling, the provider's shared session is joined instead. A named
  // profile is logged on to with its password and no dialog, and its failure stands: falling back
  // to the shared session would send under another sender than the caller asked for.
  BOOL Logon(LPCWSTR profile, LPCWSTR password, CWnd* parent, BOOL forceDownload);
  // Joins the provider's shared session, logging an open one off first. The argument is not used.
  BOOL SharedLogon(int unused);
  void Logoff();
  // The provider's record for a name, in an open session; the caller frees it with the provider's
  // MAPIFreeBuffer.
  BOOL Resolve(LPCWSTR name, MapiRecipDesc** result);
  // Sends the message: To, Cc and Bcc recipients and the files. With `resolveNames` each
  // recipient without an address of its own (none, or the name itself) is first resolved by its
  // name in the open session, and a resolved recipient takes the provider's name and address in
  // `message` too. With `showDialog` the provider shows the mail
  // over `parent` (else the main window, else the desktop) before it goes. Without an open session
  // the provider is asked to log on for this mail.
  BOOL Send(CQVMAPIMessage& message, BOOL resolveNames, BOOL showDialog, CWnd* parent);
  // The provider's code of the last call that failed in it; MAPI_E_FAILURE when no provider could
  // be bound, never SUCCESS_SUCCESS after a call that answered FALSE for that.
  ULONG GetLastError() const { return m_nLastError; }
  // Why no provider is bound: the loader's error, ERROR_MOD_NOT_FOUND when there is none,
  // ERROR_BAD_EXE_FORMAT when it is no library of this system, ERROR_PROC_NOT_FOUND when it lacks
  // one of the eight entry points. 0 while one is bound.
  DWORD GetLoadError() const { return m_nLoadError; }

protected:
  // Binds the provider afresh (an open session is logged off first); FALSE leaves nothing bound.
  BOOL ConnectMAPI();
  // Logs off, frees the provider and unbinds every entry point.
  void DisconnectMAPI();

private:
  // The window a provider dialog stands over: the parent, else the main window, else the desktop.
  static ULONG_PTR DialogWindow(CWnd* parent);

  HMODULE m_hLibrary { nullptr };
  MapiEntryPoints m_provider;
  LHANDLE m_hSession { 0 };
  ULONG m_nLastError { 0 };
  DWORD m_nLoadError { 0 };
};
#pragma GCC visibility pop
