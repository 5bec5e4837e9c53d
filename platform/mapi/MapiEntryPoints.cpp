/*
 * Binds the provider's eight Simple MAPI entry points by their exported names, stopping at the
 * first one missing.
 */
#include "platform/mapi/MapiEntryPoints.h"

#include "platform/core/module.h"

namespace {

template <typename Function>
bool BindOne(HMODULE library, const char* name, Function& pointer) {
  pointer = reinterpret_cast<Function>(GetProcAddress(library, name));
  return pointer != nullptr;
}

}  // namespace

bool MapiEntryPoints::Bind(HMODULE library) {
  // The && chain stops at the first failure, so later pointers may keep older values until Clear
  // resets them all.
  const bool complete = library && BindOne(library, "MAPILogon", Logon) && BindOne(library, "MAPILogoff", Logoff) &&
                        BindOne(library, "MAPISendMail", SendMail) &&
                        BindOne(library, "MAPIResolveName", ResolveName) &&
                        BindOne(library, "MAPIFreeBuffer", FreeBuffer) &&
                        BindOne(library, "MAPIReadMail", ReadMail) && BindOne(library, "MAPIFindNext", FindNext) &&
                        BindOne(library, "MAPIDeleteMail", DeleteMail);
  if (!complete) Clear();
  return complete;
}

// Assigning a value-initialised struct nulls every pointer at once.
void MapiEntryPoints::Clear() { *this = MapiEntryPoints {}; }
