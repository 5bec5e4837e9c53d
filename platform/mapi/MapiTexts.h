#pragma once
#pragma GCC visibility push(default)
// MapiTexts: the UTF-8 copies of the texts handed to the mail provider in one call. Each copy
// stays where it is until the holder goes, however many follow it, so the records of the call can
// point into them.

#include "platform/core/CString.h"

#include <deque>
#include <string>

class MapiTexts {
public:
  // The UTF-8 copy of `text`, owned by the holder.
  LPSTR Keep(const CString& text);

  // A text of the provider's; null reads as empty.
  static CString Read(LPCSTR text);

private:
  std::deque<std::string> m_texts;  // a deque does not move what it holds when it grows
};
#pragma GCC visibility pop
