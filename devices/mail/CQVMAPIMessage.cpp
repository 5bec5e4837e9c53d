#include "devices/mail/CQVMAPIMessage.h"

namespace {

// The pieces of a recipient text: cut at ',' and ';' outside double quotes and angle brackets,
// so that "Doe, John" <j@x.org> and <a;b@x.org> stay whole.
CArray<CString> RecipientPieces(const CString& text) {
  CArray<CString> pieces;
  CString piece;
  bool quoted = false;
  bool bracketed = false;
  for (int i = 0; i < text.GetLength(); ++i) {
    const WCHAR ch = text[i];
    if (ch == u'"' && !bracketed) quoted = !quoted;
    else if (ch == u'<' && !quoted) bracketed = true;
    else if (ch == u'>' && !quoted) bracketed = false;
    if ((ch == u',' || ch == u';') && !quoted && !bracketed) {
      pieces.Add(piece);
      piece.Empty();
    } else {
      piece.AppendChar(ch);
    }
  }
  pieces.Add(piece);
  return pieces;
}

// The first '<' that is not inside double quotes, -1 when there is none.
int OpeningBracket(const CString& piece) {
  bool quoted = false;
  for (int i = 0; i < piece.GetLength(); ++i) {
    if (piece[i] == u'"') quoted = !quoted;
    else if (piece[i] == u'<' && !quoted) return i;
  }
  return -1;
}

CQVMAPIRecipient ReadRecipient(const CString& piece) {
  CQVMAPIRecipient recipient;
  const int open = OpeningBracket(piece);
  if (open < 0) {
    recipient.m_strAddress = piece;
  } else {
    recipient.m_strName = piece.Left(open);
    const int close = piece.Find(u'>', open + 1);
    if (close > open) recipient.m_strAddress = piece.Mid(open + 1, close - open - 1);
  }
  recipient.m_strName.Trim();
  recipient.m_strAddress.Trim();
  const int length = recipient.m_strName.GetLength();
  if (length >= 2 && recipient.m_strName[0] == u'"' && recipient.m_strName[length - 1] == u'"') {
    recipient.m_strName = recipient.m_strName.Mid(1, length - 2);
    recipient.m_strName.Trim();
  }
  if (recipient.m_strName.IsEmpty()) recipient.m_strName = recipient.m_strAddress;
  return recipient;
}

}  // namespace

void CQVMAPIMessage::Initialize() {
  m_aTo.RemoveAll();
  m_aCc.RemoveAll();
  m_aBcc.RemoveAll();
  m_strSubject.Empty();
  m_strNoteText.Empty();
  RemoveAllAttachments();
  m_Originator.Initialize();
  m_strDateReceived.Empty();
  m_strConversationID.Empty();
  m_nFlags = 0;
}

BOOL CQVMAPIMessage::AddRecipients(LPCWSTR text, int type) {
  CArray<CQVMAPIRecipient>* list = type == TO ? &m_aTo : type == CC ? &m_aCc : type == BCC ? &m_aBcc : nullptr;
  if (!list || !text) return TRUE;
  const CArray<CString> pieces = RecipientPieces(CString(text));
  for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
    // A blank piece (two separators in a row, one at the end) would give the provider a
    // recipient without an address, and the whole mail would be refused.
    const CQVMAPIRecipient recipient = ReadRecipient(pieces[i]);
    if (recipient.m_strName.IsEmpty() && recipient.m_strAddress.IsEmpty()) continue;
    list->Add(recipient);
  }
  return TRUE;
}

BOOL CQVMAPIMessage::AddAttachments(LPCWSTR text) {
  if (!text || !*text) return FALSE;
  const CString paths(text);
  int start = 0;
  while (start <= paths.GetLength()) {
    int end = paths.Find(u'*', start);
    if (end < 0) end = paths.GetLength();
    // A blank piece would reach the provider as a file without a name, which fails the mail.
    CString path = paths.Mid(start, end - start).Trim();
    if (!path.IsEmpty()) m_aAttachmentPaths.Add(path);
    start = end + 1;
  }
  return TRUE;
}

void CQVMAPIMessage::RemoveAllAttachments() {
  m_aAttachmentPaths.RemoveAll();
  m_aAttachmentNames.RemoveAll();
}
