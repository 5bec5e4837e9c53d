#pragma once
#pragma GCC visibility push(default)
// MapiEntryPoints: the eight entry points of a loaded mail provider, bound by name. A provider
// that lacks any of them is not one a session can use, so binding is all or nothing. The struct
// does not own the library: whoever loaded it frees it after Clear.

#include "platform/mapi/mapi.h"

struct MapiEntryPoints {
  // Binds every entry point of `library`; false, with nothing bound, when one is missing or the
  // library is null.
  bool Bind(HMODULE library);
  void Clear();

  LPMAPILOGON Logon { nullptr };
  LPMAPILOGOFF Logoff { nullptr };
  LPMAPISENDMAIL SendMail { nullptr };
  LPMAPIRESOLVENAME ResolveName { nullptr };
  LPMAPIFREEBUFFER FreeBuffer { nullptr };
  LPMAPIREADMAIL ReadMail { nullptr };
  LPMAPIFINDNEXT FindNext { nullptr };
  LPMAPIDELETEMAIL DeleteMail { nullptr };
};
#pragma GCC visibility pop
