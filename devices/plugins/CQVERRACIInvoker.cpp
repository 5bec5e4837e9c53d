/*
 * Binds the four error entries of a plug-in, whose export names carry the "QVERRACI." prefix,
 * through the invoker base, and calls each with nothing, a DWORD cell or an error record.
 */
#include "devices/plugins/CQVERRACIInvoker.h"

#include "devices/plugins/CQVAPIProxy.h"

namespace {

// Order follows the Entry enum, which indexes m_entries.
const LPCWSTR kNames[] = {
    u"QVERRACI.ClearError",
    u"QVERRACI.GetLastError",
    u"QVERRACI.GetLastErrorMsg",
    u"QVERRACI.GetErrorMsg",
};

}  // namespace

BOOL CQVERRACIInvoker::ERRACI_Connect() { return ACI_Resolve(kNames, m_entries.data(), kEntryCount); }

void CQVERRACIInvoker::ERRACI_Disconnect() { m_entries.fill(nullptr); }

BOOL CQVERRACIInvoker::ERRACI_ClearError() { return ACI_Call(m_entries[kClearError], nullptr); }

BOOL CQVERRACIInvoker::ERRACI_GetLastError(DWORD& code) {
  DWORD cell = 0;
  // The plug-in writes into a local cell, so on a failed call the caller's `code` is left as it
  // was.
  if (!ACI_Call(m_entries[kGetLastError], &cell)) return FALSE;
  code = cell;
  return TRUE;
}

BOOL CQVERRACIInvoker::ERRACI_GetLastErrorMsg(DWORD& code, CString& message) {
  QVACI_ERROR_PARAM record {};
  if (!ACI_Call(m_entries[kGetLastErrorMsg], &record)) return FALSE;
  code = record.dwCode;
  // The text is taken from the record's message field through QVAPIFieldText with
  // QVAPI_TEXT_UNITS.
  message = QVAPIFieldText(record.szMessage, QVAPI_TEXT_UNITS);
  return TRUE;
}

BOOL CQVERRACIInvoker::ERRACI_GetErrorMsg(DWORD code, CString& message) {
  QVACI_ERROR_PARAM record {};
  // The code goes in and its text comes back in the same record.
  record.dwCode = code;
  if (!ACI_Call(m_entries[kGetErrorMsg], &record)) return FALSE;
  message = QVAPIFieldText(record.szMessage, QVAPI_TEXT_UNITS);
  return TRUE;
}
