#pragma once
#pragma GCC visibility push(default)
// CQVMAPIMessage: a mail for CQVMAPISession::Send: recipients by class, subject, text and the
// files to attach. A caller that wants the files to reach the receiver under other names fills
// m_aAttachmentNames itself, index for index with m_aAttachmentPaths.

#include "devices/mail/CQVMAPIRecipient.h"
#include "platform/core/CArray.h"

class CQVMAPIMessage {
public:
  enum RECIPIENT_TYPE { TO = 0, CC = 1, BCC = 2 };

  CQVMAPIMessage() = default;
  virtual ~CQVMAPIMessage() = default;
  CQVMAPIMessage(const CQVMAPIMessage&) = default;
  CQVMAPIMessage& operator=(const CQVMAPIMessage&) = default;

  // Empties every field; the flags become 0.
  void Initialize();

  // Adds the recipients of a text as users type them: pieces cut at ',' and ';' (not inside double
  // quotes or angle brackets), each "Name <address>", "<address>" or an address. A '<' never
  // closed gives the name and an empty address; an empty name takes the address; a name in double
  // quotes loses them. Blank pieces and pieces with neither name nor address add nothing, and so
  // does a type other than TO, CC and BCC. TRUE.
  BOOL AddRecipients(LPCWSTR text, int type);
  // Adds the paths of a text whose paths are joined by '*', each trimmed; blank pieces are
  // skipped. FALSE for an empty text.
  BOOL AddAttachments(LPCWSTR text);
  // Empties the attachment paths and names.
  void RemoveAllAttachments();

  CArray<CQVMAPIRecipient> m_aTo;
  CArray<CQVMAPIRecipient> m_aCc;
  CArray<CQVMAPIRecipient> m_aBcc;
  CString m_strSubject;
  CString m_strNoteText;
  CArray<CString> m_aAttachmentPaths;
  CArray<CString> m_aAttachmentNames;
  // Kept and copied with the message; Send does not pass them on.
  CQVMAPIRecipient m_Originator;
  CString m_strDateReceived;
  CString m_strConversationID;
  // Passed to the provider as the message's flags.
  ULONG m_nFlags { 0 };
};
#pragma GCC visibility pop
