/*
 * Wraps the Simple MAPI functions of a mail provider library: the constructor loads the library
 * and binds its functions, and the destructor logs off an open session and frees the library.
 * Logon opens a session, with the provider's logon UI when no profile is given and a window
 * exists. SendMail turns a SimpleMapiMessage into MAPI records, resolving bare names first, and
 * sends it through the session or, without one, lets the provider log on for the send. Calls that
 * reach the provider keep its result in m_nLastError; a function the library lacks makes its call
 * return FALSE.
 */
#include "viewer/mail/CSimpleMapiSession.h"

#include "platform/core/module.h"
#include "platform/mapi/MapiMailRecords.h"
#include "platform/mapi/MapiTexts.h"
#include "platform/ui/afx/CWinApp.h"
#include "platform/ui/afx/CWnd.h"

#include <utility>
#include <vector>

CSimpleMapiSession::CSimpleMapiSession(LPCWSTR library) { Load(library); }

CSimpleMapiSession::~CSimpleMapiSession() {
  if (m_hSession && m_provider.Logoff) m_nLastError = m_provider.Logoff(m_hSession, 0, 0, 0);
  m_hSession = 0;
  Unload();
}

void CSimpleMapiSession::Load(LPCWSTR library) {
  m_hLibrary = LoadLibraryW(library);
  // When binding fails the library is freed and the functions cleared, so every later call finds
  // its function missing and returns FALSE.
  if (!m_provider.Bind(m_hLibrary)) Unload();
}

void CSimpleMapiSession::Unload() {
  if (m_hLibrary) FreeLibrary(m_hLibrary);
  m_hLibrary = nullptr;
  m_provider.Clear();
}

ULONG_PTR CSimpleMapiSession::WindowOf(CWnd* parent) {
  // A null parent falls back to the main window; 0 when there is none, which keeps Logon from
  // asking for UI.
  if (!parent) parent = AfxGetMainWnd();
  return parent ? reinterpret_cast<ULONG_PTR>(parent->GetSafeHwnd()) : 0;
}

BOOL CSimpleMapiSession::Logon(const CString& profile, const CString& password, CWnd* parent, BOOL forceDownload) {
  if (!m_provider.Logon) return FALSE;
  // A second Logon ends the earlier session first.
  if (m_hSession) {
    m_nLastError = m_provider.Logoff(m_hSession, 0, 0, 0);
    m_hSession = 0;
  }
  MapiTexts texts;
  ULONG_PTR window = 0;
  FLAGS flags = MAPI_NEW_SESSION;
  // Without a profile the provider's logon UI is allowed, but only when a window exists to own it.
  if (profile.IsEmpty()) {
    window = WindowOf(parent);
    if (window) flags |= MAPI_LOGON_UI;
  }
  if (forceDownload) flags |= MAPI_FORCE_DOWNLOAD;
  ULONG result = profile.IsEmpty()
                     ? m_provider.Logon(window, nullptr, nullptr, flags, 0, &m_hSession)
                     : m_provider.Logon(0, texts.Keep(profile), texts.Keep(password), flags, 0, &m_hSession);
  // A user cancel ends at once, leaving m_nLastError as it was.
  if (result == MAPI_USER_ABORT) return FALSE;
  // A profileless logon that failed for another reason is tried once more with no flags, that is,
  // without forcing a new session or the UI.
  if (result != SUCCESS_SUCCESS && profile.IsEmpty())
    result = m_provider.Logon(window, nullptr, nullptr, 0, 0, &m_hSession);
  if (result != SUCCESS_SUCCESS) {
    m_hSession = 0;
    m_nLastError = result;
    return FALSE;
  }
  m_nLastError = 0;
  return TRUE;
}

BOOL CSimpleMapiSession::ResolveName(const CString& name, SimpleMapiRecipient& resolved) {
  if (!m_provider.ResolveName || !m_provider.FreeBuffer) return FALSE;
  MapiTexts texts;
  MapiRecipDesc* recip = nullptr;
  const ULONG result = m_provider.ResolveName(m_hSession, 0, texts.Keep(name), 0, 0, &recip);
  if (result != SUCCESS_SUCCESS || !recip) {
    // A success result without a record is stored as MAPI_E_FAILURE, so this failure never leaves
    // m_nLastError at 0.
    m_nLastError = result ? result : ULONG(MAPI_E_FAILURE);
    return FALSE;
  }
  resolved.strName = MapiTexts::Read(recip->lpszName);
  resolved.strAddress = MapiTexts::Read(recip->lpszAddress);
  m_provider.FreeBuffer(recip);
  return TRUE;
}

BOOL CSimpleMapiSession::SendMail(SimpleMapiMessage& message, BOOL resolveNames, BOOL showDialog, CWnd* parent) {
  if (!m_provider.SendMail) return FALSE;
  MapiMailRecords records;
  const std::pair<std::vector<SimpleMapiRecipient>*, ULONG> classes[] = {
      {&message.to, MAPI_TO}, {&message.cc, MAPI_CC}, {&message.bcc, MAPI_BCC}};
  for (const auto& [list, recipClass] : classes) {
    for (SimpleMapiRecipient& recipient : *list) {
      SimpleMapiRecipient resolved;
      // Only a recipient without an address of its own is looked up by name: a name must never
      // replace the address written beside it.
      const bool ownAddress = !recipient.strAddress.IsEmpty() && recipient.strAddress != recipient.strName;
      // A failed lookup sends the recipient unchanged.
      if (resolveNames && !ownAddress && ResolveName(recipient.strName, resolved)) recipient = resolved;
      records.AddRecipient(recipClass, recipient.strName, recipient.strAddress);
    }
  }
  for (const SimpleMapiAttachment& attachment : message.attachments)
    records.AddFile(attachment.strPath, attachment.strName);
  MapiMessage mapi = records.Message(message.strSubject, message.strBody, static_cast<FLAGS>(message.nFlags));

  // Without a session the provider may show its logon UI during the send.
  FLAGS flags = m_hSession ? 0 : MAPI_LOGON_UI;
  ULONG_PTR window = 0;
  if (showDialog) {
    flags |= MAPI_DIALOG;
    window = WindowOf(parent);
  }
  const ULONG result = m_provider.SendMail(m_hSession, window, &mapi, flags, 0);
  m_nLastError = result;
  return result == SUCCESS_SUCCESS;
}

BOOL CSimpleMapiSession::Logoff() {
  // FALSE without a session; the handle is cleared even when the provider's logoff fails, so the
  // destructor does not log off a second time.
  if (!m_hSession || !m_provider.Logoff) return FALSE;
  const ULONG result = m_provider.Logoff(m_hSession, 0, 0, 0);
  m_hSession = 0;
  m_nLastError = result;
  return result == SUCCESS_SUCCESS;
}
