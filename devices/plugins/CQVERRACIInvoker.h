#pragma once
#pragma GCC visibility push(default)
// The error interface of a plug-in: its last error and the texts of its error codes. Every method
// raises CQVException (no code) while the interface is not connected.

#include <array>

#include "devices/plugins/CQVACIInvoker.h"
#include "platform/core/CString.h"

class CQVERRACIInvoker : public CQVACIInvoker {
public:
  explicit CQVERRACIInvoker(CQVAPIProxy* proxy) : CQVACIInvoker(proxy) {}

  // Binds all four entries of the interface, or none.
  BOOL ERRACI_Connect();
  void ERRACI_Disconnect();
  BOOL ERRACI_IsConnected() const { return m_entries[0] != nullptr; }

  BOOL ERRACI_ClearError();
  // The outputs are set only when the plug-in answers TRUE.
  BOOL ERRACI_GetLastError(DWORD& code);
  BOOL ERRACI_GetLastErrorMsg(DWORD& code, CString& message);
  BOOL ERRACI_GetErrorMsg(DWORD code, CString& message);

private:
  enum Entry { kClearError, kGetLastError, kGetLastErrorMsg, kGetErrorMsg, kEntryCount };

  std::array<void*, kEntryCount> m_entries {};
};
#pragma GCC visibility pop
