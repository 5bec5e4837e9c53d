// Recipient and attachment texts as users type them (the input as UTF-8): whatever they hold, no
// recipient is without both name and address, no name, address or path keeps blanks at its ends,
// and a recipient without a name of its own carries its address as name.

#include "devices/mail/CQVMAPIMessage.h"
#include "tools/fuzz/FuzzSupport.h"

namespace {

bool Trimmed(const CString& text) {
  CString copy(text);
  return copy.Trim().GetLength() == text.GetLength();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CString text = CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  CQVMAPIMessage message;
  fuzz::Check(message.AddRecipients(text, CQVMAPIMessage::CC) == TRUE, "recipients refused");
  for (INT_PTR i = 0; i < message.m_aCc.GetSize(); ++i) {
    const CQVMAPIRecipient& recipient = message.m_aCc[i];
    fuzz::Check(!recipient.m_strName.IsEmpty(), "a recipient without a name");
    fuzz::Check(Trimmed(recipient.m_strName) && Trimmed(recipient.m_strAddress), "blanks kept at the ends");
  }
  fuzz::Check(message.m_aTo.IsEmpty() && message.m_aBcc.IsEmpty(), "recipients in another list");

  message.AddAttachments(text);
  for (INT_PTR i = 0; i < message.m_aAttachmentPaths.GetSize(); ++i) {
    const CString& path = message.m_aAttachmentPaths[i];
    fuzz::Check(!path.IsEmpty() && Trimmed(path) && path.Find(u'*') < 0, "a path blank, untrimmed or not split");
  }
  return 0;
}
