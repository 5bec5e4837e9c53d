/*
 * Loads the mail provider's library, binds its entry points into m_provider and holds one session
 * handle, then turns a CQVMAPIMessage into the provider's records for SendMail. The constructor
 * binds and the destructor unbinds; Logon or SharedLogon opens m_hSession, Send uses it (or asks
 * the provider to log on when there is none), and Resolve serves Send's name lookups. Every
 * failure that reaches the provider is kept in m_nLastError; m_nLoadError only tells why binding
 * failed.
 */
#include "devices/mail/CQVMAPISession.h"

#include "platform/core/module.h"
#include "platform/mapi/MapiMailRecords.h"
#include "platform/mapi/MapiTexts.h"
#include "platform/ui/afx/CWinApp.h"
#include "platform/ui/afx/CWnd.h"
#include "platform/ui/win/winuser.h"

CQVMAPISession::CQVMAPISession() { ConnectMAPI(); }

CQVMAPISession::~CQVMAPISession() { DisconnectMAPI(); }

BOOL CQVMAPISession::ConnectMAPI() {
  // Binding afresh first logs off and frees any library already held, so two libraries are never
  // held at once.
  DisconnectMAPI();
  m_nLoadError = 0;
  m_hLibrary = LoadLibraryW(u"MAPI32.DLL");
  if (!m_hLibrary) m_nLoadError = ::GetLastError();
  // Bind is reached even when loading failed; the loader's own error set above is kept and only a
  // missing one becomes ERROR_PROC_NOT_FOUND.
  if (!m_provider.Bind(m_hLibrary)) {
    if (!m_nLoadError) m_nLoadError = ERROR_PROC_NOT_FOUND;
    // A caller that asks why its mail failed must not read success.
    m_nLastError = MAPI_E_FAILURE;
    DisconnectMAPI();
    return FALSE;
  }
  return TRUE;
}

void CQVMAPISession::DisconnectMAPI() {
  // Logoff goes through m_provider.Logoff, which lives in the library, so it must run before
  // FreeLibrary.
  Logoff();
  if (m_hLibrary) FreeLibrary(m_hLibrary);
  m_hLibrary = nullptr;
  m_provider.Clear();
}

void CQVMAPISession::Logoff() {
  if (m_provider.Logoff && m_hSession) m_provider.Logoff(m_hSession, 0, 0, 0);
  // The handle is dropped even when no Logoff entry point is bound, so LoggedOn turns false.
  m_hSession = 0;
}

ULONG_PTR CQVMAPISession::DialogWindow(CWnd* parent) {
  if (parent && parent->GetSafeHwnd()) return reinterpret_cast<ULONG_PTR>(parent->GetSafeHwnd());
  if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) return reinterpret_cast<ULONG_PTR>(main->GetSafeHwnd());
  return reinterpret_cast<ULONG_PTR>(::GetDesktopWindow());
}

BOOL CQVMAPISession::Logon(LPCWSTR profile, LPCWSTR password, CWnd* parent, BOOL forceDownload) {
  if (!m_provider.Logon) return FALSE;
  Logoff();
  CString name(profile ? profile : u"");
  name.Trim();
  MapiTexts texts;
  ULONG_PTR window = 0;
  LPSTR profileText = nullptr;
  LPSTR passwordText = nullptr;
  FLAGS flags = MAPI_NEW_SESSION;
  if (name.IsEmpty()) {
    window = DialogWindow(parent);
    // Returning here leaves m_nLastError unchanged, since the provider was not reached.
    if (!window) return FALSE;
    flags |= MAPI_LOGON_UI;
  } else {
    // The UTF-8 copies live in `texts` until this method returns, which covers both provider calls
    // below.
    profileText = texts.Keep(name);
    passwordText = texts.Keep(CString(password ? password : u""));
  }
  if (forceDownload) flags |= MAPI_FORCE_DOWNLOAD;

  ULONG result = m_provider.Logon(window, profileText, passwordText, flags, 0, &m_hSession);
  if (result == SUCCESS_SUCCESS) return TRUE;
  m_hSession = 0;
  // A named profile's failure, or the user's cancelling, stands; only a failed dialog logon falls
  // back.
  if (result == MAPI_USER_ABORT || !name.IsEmpty()) {
    m_nLastError = result;
    return FALSE;
  }
  // No window, profile or flags: the provider's shared session is joined.
  result = m_provider.Logon(window, nullptr, nullptr, 0, 0, &m_hSession);
  if (result == SUCCESS_SUCCESS) return TRUE;
  m_hSession = 0;
  m_nLastError = result;
  return FALSE;
}

BOOL CQVMAPISession::SharedLogon(int) {
  if (!m_provider.Logon) return FALSE;
  Logoff();
  const ULONG result = m_provider.Logon(0, nullptr, nullptr, 0, 0, &m_hSession);
  if (result == SUCCESS_SUCCESS) return TRUE;
  m_hSession = 0;
  m_nLastError = result;
  return FALSE;
}

BOOL CQVMAPISession::Resolve(LPCWSTR name, MapiRecipDesc** result) {
  if (!m_provider.ResolveName || !m_hSession || !result) return FALSE;
  MapiTexts texts;
  *result = nullptr;
  const ULONG code = m_provider.ResolveName(m_hSession, 0, texts.Keep(CString(name ? name : u"")), 0, 0, result);
  if (code == SUCCESS_SUCCESS && *result) return TRUE;
  // A success code with no record still counts as failure, recorded as MAPI_E_FAILURE so
  // GetLastError never reads success.
  m_nLastError = code == SUCCESS_SUCCESS ? ULONG(MAPI_E_FAILURE) : code;
  return FALSE;
}

BOOL CQVMAPISession::Send(CQVMAPIMessage& message, BOOL resolveNames, BOOL showDialog, CWnd* parent) {
  if (!m_provider.SendMail || !m_provider.FreeBuffer) return FALSE;
  // With no session, MAPI_LOGON_UI lets the provider log on for this one mail.
  FLAGS flags = m_hSession ? 0 : MAPI_LOGON_UI;
  ULONG_PTR window = 0;
  if (showDialog) {
    window = DialogWindow(parent);
    if (!window) return FALSE;
    flags |= MAPI_DIALOG;
  }

  MapiMailRecords records;
  CArray<CQVMAPIRecipient>* const lists[] = {&message.m_aTo, &message.m_aCc, &message.m_aBcc};
  const ULONG classes[] = {MAPI_TO, MAPI_CC, MAPI_BCC};
  for (int list = 0; list < 3; ++list) {
    for (INT_PTR i = 0; i < lists[list]->GetSize(); ++i) {
      CQVMAPIRecipient& recipient = lists[list]->ElementAt(i);
      MapiRecipDesc* resolved = nullptr;
      // Only a recipient without an address of its own is looked up by name: a name must never
      // replace the address written beside it.
      const bool ownAddress = !recipient.m_strAddress.IsEmpty() && recipient.m_strAddress != recipient.m_strName;
      if (resolveNames && !ownAddress && Resolve(recipient.m_strName, &resolved)) {
        recipient.m_strName = MapiTexts::Read(resolved->lpszName);
        recipient.m_strAddress = MapiTexts::Read(resolved->lpszAddress);
        // The record is freed only after its name and address are copied out.
        m_provider.FreeBuffer(resolved);
      }
      records.AddRecipient(classes[list], recipient.m_strName, recipient.m_strAddress);
    }
  }

  // A list of names shorter than the list of files names only the first ones.
  for (INT_PTR i = 0; i < message.m_aAttachmentPaths.GetSize(); ++i) {
    // Example: three paths and one name give the first file that name and the other two an empty
    // one.
    const bool named = i < message.m_aAttachmentNames.GetSize();
    records.AddFile(message.m_aAttachmentPaths[i], named ? message.m_aAttachmentNames[i] : CString());
  }

  MapiMessage mapi = records.Message(message.m_strSubject, message.m_strNoteText, message.m_nFlags);
  const ULONG result = m_provider.SendMail(m_hSession, window, &mapi, flags, 0);
  if (result == SUCCESS_SUCCESS) return TRUE;
  m_nLastError = result;
  return FALSE;
}
