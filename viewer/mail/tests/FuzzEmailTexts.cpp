// The viewer's e-mail texts as index values make them: the input is a recipient text, a form
// feed, then a formula. Recipients never come out blank, their names lose the blanks at their
// ends, and an address is the text's own where nothing is quoted; the same text as one index
// value comes back whole as one recipient; a formula's check ends inside the text.

#include "tools/fuzz/FuzzSupport.h"
#include "viewer/mail/CFormula.h"
#include "viewer/mail/SimpleMapiMessage.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t feed = input.find('\f');
  const CString recipients = CString::FromUtf8(input.substr(0, feed));
  const CString text = feed == std::string_view::npos ? CString() : CString::FromUtf8(input.substr(feed + 1));

  SimpleMapiMessage message;
  fuzz::Check(AddRecipientList(message, recipients, 0), "a recipient list is refused");
  for (const SimpleMapiRecipient& recipient : message.to) {
    fuzz::Check(!recipient.strName.IsEmpty(), "a recipient has no name");
    fuzz::Check(CString(recipient.strName).Trim() == recipient.strName, "a recipient's name keeps blanks");
    fuzz::Check(recipients.Find(u'"') >= 0 || recipients.Find(recipient.strAddress) >= 0,
                "an address is not part of the text");
  }
  SimpleMapiMessage value;
  AddRecipientList(value, QuotedRecipientValue(recipients), 1);
  fuzz::Check(CString(recipients).Trim().IsEmpty() ? value.cc.empty()
                                                   : value.cc.size() == 1 && value.cc[0].strAddress == CString(recipients).Trim(),
              "an index value does not come back whole");

  CFormula formula;
  formula.SetLabels({u"Kunde", u"Nummer"});
  formula.AddExtraItem(CFormula::kIndexDataItem);
  formula.SetText(text);
  int position = -1;
  CString token;
  const BOOL valid = formula.Check(position, token);
  fuzz::Check(position >= 0 && position <= text.GetLength(), "a fault lies outside the formula");
  fuzz::Check(valid || token.IsEmpty() || text.Mid(position, token.GetLength()) == token,
              "the named field is not where the fault is");
  return 0;
}
