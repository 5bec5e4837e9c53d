/*
 * Looks up a plug-in's named entries through its proxy's session and calls them with that session
 * and a record. The conversion pair moves one global memory block between a carrier and a buffer
 * without copying it.
 */
#include "devices/plugins/CQVACIInvoker.h"

#include <algorithm>

#include "devices/plugins/CQVAPIProxy.h"
#include "platform/sdk/CQVException.h"

QVAPI_SESSION_INFO* CQVACIInvoker::ACI_GetSession() const { return m_pProxy ? m_pProxy->GetSession() : nullptr; }

BOOL CQVACIInvoker::ACI_GetProcAddress(LPCWSTR name, void** function) const {
  if (!m_pProxy) return FALSE;
  try {
    // An exception from the proxy turns into FALSE. It is thrown by pointer, so it is deleted
    // here.
    return m_pProxy->GetProcAddress(ACI_GetSession(), name, function);
  } catch (CException* error) {
    error->Delete();
    return FALSE;
  }
}

BOOL CQVACIInvoker::ACI_Convert(QVACI_DATA& data, CDPXGMemBuffer& buffer) {
  data.Free();
  HGLOBAL block = buffer.Detach();
  if (!block) return TRUE;
  if (data.Attach(block)) return TRUE;
  ::GlobalFree(block);
  return FALSE;
}

BOOL CQVACIInvoker::ACI_Convert(CDPXGMemBuffer& buffer, QVACI_DATA& data) {
  buffer.Free();
  HGLOBAL block = data.Detach();
  if (!block) return TRUE;
  if (buffer.Attach(block)) return TRUE;
  ::GlobalFree(block);
  return FALSE;
}

BOOL CQVACIInvoker::ACI_Resolve(const LPCWSTR* names, void** slots, int count) const {
  std::fill(slots, slots + count, nullptr);
  for (int i = 0; i < count; ++i) {
    void* function = nullptr;
    if (!ACI_GetProcAddress(names[i], &function) || !function) {
      // Clearing every slot again means a partial resolve never leaves earlier slots pointing at
      // entries.
      std::fill(slots, slots + count, nullptr);
      return FALSE;
    }
    slots[i] = function;
  }
  return TRUE;
}

BOOL CQVACIInvoker::ACI_Call(void* entry, void* record) const {
  if (!entry) CQVException::Throw();
  return reinterpret_cast<PFN_QVAPI_ENTRY>(entry)(ACI_GetSession(), record) ? TRUE : FALSE;
}
