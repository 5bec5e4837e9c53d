/*
 * Keep appends a UTF-8 copy and answers its buffer; Read converts back.
 */
#include "platform/mapi/MapiTexts.h"

LPSTR MapiTexts::Keep(const CString& text) {
  m_texts.push_back(text.ToUtf8());
  return m_texts.back().data();
}

CString MapiTexts::Read(LPCSTR text) { return CString::FromUtf8(text ? text : ""); }
