#include "viewer/mail/SimpleMapiMessage.h"

#include "platform/mapi/MailAddressCheck.h"

namespace {

// For each character of a text: whether it belongs to a quoted stretch (the quotes themselves,
// and a backslash inside quotes with the character it takes as it is).
std::vector<bool> QuotedMarks(const CString& text) {
  std::vector<bool> quoted(text.GetLength(), false);
  bool inside = false;
  for (int i = 0; i < text.GetLength(); ++i) {
    const WCHAR c = text[i];
    if (c == u'"') {
      quoted[i] = true;
      inside = !inside;
    } else if (inside) {
      quoted[i] = true;
      if (c == u'\\' && i + 1 < text.GetLength()) quoted[++i] = true;
    }
  }
  return quoted;
}

// The position of `wanted` at or after `from` outside quotes, -1 when there is none.
int FindOutsideQuotes(const CString& text, WCHAR wanted, int from = 0) {
  const std::vector<bool> quoted = QuotedMarks(text);
  for (int i = from; i < text.GetLength(); ++i)
    if (text[i] == wanted && !quoted[i]) return i;
  return -1;
}

// The text without its quotes, escaped characters as they are, without blanks at its ends.
CString Unquoted(const CString& text) {
  CString out;
  bool inside = false;
  for (int i = 0; i < text.GetLength(); ++i) {
    const WCHAR c = text[i];
    if (c == u'"')
      inside = !inside;
    else if (inside && c == u'\\' && i + 1 < text.GetLength())
      out += text[++i];
    else
      out += c;
  }
  return out.Trim();
}

// The pieces of a recipient text, cut at ',' and ';' outside quotes and angle brackets.
std::vector<CString> Pieces(const CString& text) {
  const std::vector<bool> quoted = QuotedMarks(text);
  std::vector<CString> pieces(1);
  bool bracketed = false;
  for (int i = 0; i < text.GetLength(); ++i) {
    const WCHAR c = text[i];
    if (!quoted[i] && c == u'<') bracketed = true;
    if (!quoted[i] && c == u'>') bracketed = false;
    if ((c == u',' || c == u';') && !quoted[i] && !bracketed)
      pieces.emplace_back();
    else
      pieces.back() += c;
  }
  return pieces;
}

}  // namespace

BOOL AddRecipientList(SimpleMapiMessage& message, const CString& text, int recipientClass) {
  std::vector<SimpleMapiRecipient>* list = recipientClass == 0   ? &message.to
                                           : recipientClass == 1 ? &message.cc
                                           : recipientClass == 2 ? &message.bcc
                                                                 : nullptr;
  if (!list) return TRUE;
  const std::vector<CString> pieces = Pieces(text);
  CString carried;
  for (size_t i = 0; i < pieces.size(); ++i) {
    CString piece = carried.IsEmpty() ? pieces[i] : carried + pieces[i];
    carried.Empty();
    if (CString(piece).Trim().IsEmpty()) continue;
    const int open = FindOutsideQuotes(piece, u'<');
    if (open < 0 && piece.Find(u'@') < 0 && i + 1 < pieces.size() && FindOutsideQuotes(pieces[i + 1], u'<') >= 0) {
      // "Doe, John <j@x.org>": the surname belongs to the name that follows.
      carried = piece + u",";
      continue;
    }
    SimpleMapiRecipient recipient;
    if (open >= 0) {
      recipient.strName = Unquoted(piece.Left(open));
      const int close = FindOutsideQuotes(piece, u'>', open + 1);
      if (close > open) recipient.strAddress = Unquoted(piece.Mid(open + 1, close - open - 1));
    } else {
      recipient.strAddress = Unquoted(piece);
    }
    if (recipient.strName.IsEmpty()) recipient.strName = recipient.strAddress;
    if (!recipient.strName.IsEmpty()) list->push_back(std::move(recipient));
  }
  return TRUE;
}

BOOL AreRecipientsUsable(const SimpleMapiMessage& message) {
  for (const auto* list : {&message.to, &message.cc, &message.bcc})
    for (const SimpleMapiRecipient& recipient : *list)
      if (!IsMailAddress(recipient.strAddress.ToUtf8())) return FALSE;
  return TRUE;
}

void AddAttachment(SimpleMapiMessage& message, const CString& path, const CString& name) {
  message.attachments.push_back({path, name});
}
