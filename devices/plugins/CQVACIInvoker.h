#pragma once
#pragma GCC visibility push(default)
// The base of the invokers, which bind a general interface of a plug-in (named entries resolved
// through the session of a proxy) and move configuration data between the kernel's buffers and
// the carriers that cross the interface.

#include "devices/plugins/QVACI.h"
#include "foundation/util/CDPXBuffer.h"

class CQVAPIProxy;

class CQVACIInvoker {
public:
  // The invoker uses the proxy's session and does not own the proxy.
  explicit CQVACIInvoker(CQVAPIProxy* proxy) : m_pProxy(proxy) {}

protected:
  // Null without a proxy or session.
  QVAPI_SESSION_INFO* ACI_GetSession() const;
  // FALSE without a proxy, or when the plug-in refuses the name or cannot be asked.
  BOOL ACI_GetProcAddress(LPCWSTR name, void** function) const;
  // Hand the block from one side to the other, leaving the source empty (and freeing what the
  // target held); an empty source gives an empty target. FALSE, with the block freed, when the
  // target cannot take it.
  static BOOL ACI_Convert(QVACI_DATA& data, CDPXGMemBuffer& buffer);
  static BOOL ACI_Convert(CDPXGMemBuffer& buffer, QVACI_DATA& data);

  // Resolves `count` names in order into `slots`; at the first refusal every slot is cleared and
  // the answer is FALSE.
  BOOL ACI_Resolve(const LPCWSTR* names, void** slots, int count) const;
  // Calls an entry with the session and a record; raises CQVException (no code) when the entry is
  // not bound.
  BOOL ACI_Call(void* entry, void* record) const;

private:
  CQVAPIProxy* m_pProxy { nullptr };
};
#pragma GCC visibility pop
