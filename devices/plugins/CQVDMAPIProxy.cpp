/*
 * Binds the seven exported entries of the arithmetic plug-in by name and wraps each in a typed
 * call. The value methods fill a record, pass it through CallEntry and copy the plug-in's answer
 * back out; DrawResult calls its export directly.
 */
#include "devices/plugins/CQVDMAPIProxy.h"

IMPLEMENT_DYNAMIC(CQVDMAPIProxy, CQVAPIProxy)

namespace {
// Names in EntryIndex order: ResolveEntries fills m_entries[i] from kNames[i], so the list and the
// enum must keep the same order and length.
const LPCWSTR kNames[] = { u"Reset", u"+", u"-", u"Swap", u"GetResult", u"ShowResult", u"drawresult" };
}  // namespace

void CQVDMAPIProxy::OnGetProxyInfo(QVAPI_PROXY_INFO* info) {
  CQVAPIProxy::OnGetProxyInfo(info);
  info->dwType = QVAPI_TYPE_DM;
  info->dwAPIVersion = QVAPI_API_VERSION;
}

BOOL CQVDMAPIProxy::Connect(LPCWSTR path) {
  // Drops any earlier plug-in and its entries before a new one loads; the qualified call runs this
  // class's version rather than a derived override.
  CQVDMAPIProxy::Disconnect();
  if (CQVAPIProxy::Connect(path) && ResolveEntries(kNames, m_entries.data(), kEntryCount)) return TRUE;
  // Either failure, loading or resolving, clears a partly filled table and unloads again.
  CQVDMAPIProxy::Disconnect();
  return FALSE;
}

void CQVDMAPIProxy::Disconnect() {
  m_entries.fill(nullptr);
  CQVAPIProxy::Disconnect();
}

BOOL CQVDMAPIProxy::Reset(double& result) {
  QVDMAPI_VALUE_PARAM record {};
  const BOOL answer = CallEntry(m_entries[kReset], &record);
  // The output is copied even when the plug-in answers FALSE, so it then holds whatever the
  // zero-initialized record holds after the call.
  result = record.dValue;
  return answer;
}

// Shared by Plus and Minus: the index picks the export, and one record carries the operand in and
// the result out.
BOOL CQVDMAPIProxy::Operate(EntryIndex entry, double operand, double& result) {
  QVDMAPI_OPERATION_PARAM record {};
  record.dOperand = operand;
  const BOOL answer = CallEntry(m_entries[entry], &record);
  result = record.dResult;
  return answer;
}

BOOL CQVDMAPIProxy::Plus(double operand, double& result) { return Operate(kPlus, operand, result); }

BOOL CQVDMAPIProxy::Minus(double operand, double& result) { return Operate(kMinus, operand, result); }

BOOL CQVDMAPIProxy::Swap(double& value) {
  // The value goes in and is read back from the same field, so one argument serves both ways.
  QVDMAPI_VALUE_PARAM record { value };
  const BOOL answer = CallEntry(m_entries[kSwap], &record);
  value = record.dValue;
  return answer;
}

BOOL CQVDMAPIProxy::GetResult(LPCWSTR text, CString& result) {
  QVDMAPI_GETRESULT_PARAM record { text, CString() };
  const BOOL answer = CallEntry(m_entries[kGetResult], &record);
  result = record.strResult;
  return answer;
}

BOOL CQVDMAPIProxy::ShowResult(CWnd* parent) {
  QVDMAPI_SHOWRESULT_PARAM record { parent };
  return CallEntry(m_entries[kShowResult], &record);
}

void CQVDMAPIProxy::DrawResult(CDC* dc, int x, int y, DWORD value) {
  // Calls the entry as a PFN_QVDMAPI_DRAWRESULT with the session and the arguments instead of a
  // record, and returns nothing.
  Entry<PFN_QVDMAPI_DRAWRESULT>(m_entries[kDrawResult])(GetSession(), dc, x, y, value);
}
