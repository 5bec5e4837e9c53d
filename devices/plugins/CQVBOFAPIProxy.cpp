/*
 * Proxy of one plug-in type. Connect opens the session announcing this type and API version,
 * resolves thirteen named entries into m_entries, and connects the error and configuration
 * interfaces; if any step fails, everything is disconnected. Each wrapper either copies its
 * arguments into a zeroed record on the stack or passes the caller's record on, then calls its
 * entry through CallEntry, which raises while the entry is unbound.
 */
#include "devices/plugins/CQVBOFAPIProxy.h"

IMPLEMENT_DYNAMIC(CQVBOFAPIProxy, CQVAPIProxy)

namespace {
// The order must match EntryIndex, because ResolveEntries stores the entry for kNames[i] in
// m_entries[i].
const LPCWSTR kNames[] = { u"Initialize", u"Mode",     u"Setup",   u"Validate",  u"StartBatch",
                           u"EndBatch",   u"StartDoc", u"EndDoc",  u"StartPage", u"EndPage",
                           u"XferImage",  u"XferFile", u"Abort" };
}  // namespace

void CQVBOFAPIProxy::OnGetProxyInfo(QVAPI_PROXY_INFO* info) {
  CQVAPIProxy::OnGetProxyInfo(info);
  info->dwType = QVAPI_TYPE_BOF;
  info->dwAPIVersion = QVAPI_API_VERSION;
}

BOOL CQVBOFAPIProxy::Connect(LPCWSTR path) {
  CQVBOFAPIProxy::Disconnect();
  if (CQVAPIProxy::Connect(path) && ResolveEntries(kNames, m_entries.data(), kEntryCount) &&
      m_errorInvoker.ERRACI_Connect() && m_configInvoker.CFGACI_Connect())
    return TRUE;
  // Clears whatever part had connected, so a FALSE leaves the proxy unloaded.
  CQVBOFAPIProxy::Disconnect();
  return FALSE;
}

void CQVBOFAPIProxy::Disconnect() {
  // The entries are cleared before the base class frees the library they point into.
  m_entries.fill(nullptr);
  m_errorInvoker.ERRACI_Disconnect();
  m_configInvoker.CFGACI_Disconnect();
  CQVAPIProxy::Disconnect();
}

BOOL CQVBOFAPIProxy::Initialize(LPCWSTR text1, LONG value, LPCWSTR text2, LPCWSTR text3) {
  QVBOFAPI_INITIALIZE_PARAM record {};
  // The first text goes into a fixed field and is cut to fit; the other two pass as pointers that
  // the plug-in reads during the call, so they need only live that long.
  QVAPICopyText(text1, record.szText, QVBOFAPI_TEXT_UNITS);
  record.lValue = value;
  record.pszText2 = text2;
  record.pszText3 = text3;
  return CallEntry(m_entries[kInitialize], &record);
}

BOOL CQVBOFAPIProxy::Mode(int& mode) {
  QVBOFAPI_INT_PARAM record {};
  const BOOL answer = CallEntry(m_entries[kMode], &record);
  // Written even on FALSE; it comes from the zeroed record, so it is 0 unless the plug-in set it.
  mode = record.nValue;
  return answer;
}

BOOL CQVBOFAPIProxy::Setup(QVBOFAPI_SETUP_PARAM* param) { return CallEntry(m_entries[kSetup], param); }

BOOL CQVBOFAPIProxy::Validate(LPCWSTR text1, LPCWSTR text2, LPCWSTR text3) {
  QVBOFAPI_VALIDATE_PARAM record {};
  QVAPICopyText(text1, record.szText, QVBOFAPI_TEXT_UNITS);
  record.pszText2 = text2;
  record.pszText3 = text3;
  return CallEntry(m_entries[kValidate], &record);
}

BOOL CQVBOFAPIProxy::StartBatch(QVBOFAPI_STARTBATCH_PARAM* param) { return CallEntry(m_entries[kStartBatch], param); }

BOOL CQVBOFAPIProxy::EndBatch(QVBOFAPI_ENDBATCH_PARAM* param) { return CallEntry(m_entries[kEndBatch], param); }

BOOL CQVBOFAPIProxy::StartDoc(LONG value, LPCWSTR text1, LPCWSTR text2, LPCWSTR text3) {
  // The fields take the arguments in declaration order; the text pointers still belong to the
  // caller.
  QVBOFAPI_STARTDOC_PARAM record { value, text1, text2, text3 };
  return CallEntry(m_entries[kStartDoc], &record);
}

BOOL CQVBOFAPIProxy::EndDoc(LONG value1, LONG value2, LPCWSTR text) {
  QVBOFAPI_ENDDOC_PARAM record { value1, value2, text };
  return CallEntry(m_entries[kEndDoc], &record);
}

BOOL CQVBOFAPIProxy::StartPage(LONG value, LPCWSTR text1, LPCWSTR text2) {
  QVBOFAPI_STARTPAGE_PARAM record { value, text1, text2 };
  return CallEntry(m_entries[kStartPage], &record);
}

BOOL CQVBOFAPIProxy::EndPage(LONG value, LPCWSTR text) {
  QVBOFAPI_ENDPAGE_PARAM record { value, text };
  return CallEntry(m_entries[kEndPage], &record);
}

BOOL CQVBOFAPIProxy::XferImage(QVBOFAPI_XFERIMAGE_PARAM* param) { return CallEntry(m_entries[kXferImage], param); }

BOOL CQVBOFAPIProxy::XferFile(LONG value1, LONG value2, LONG value3, LPCWSTR text) {
  QVBOFAPI_XFERFILE_PARAM record {};
  record.lValue1 = value1;
  record.lValue2 = value2;
  record.lValue3 = value3;
  QVAPICopyText(text, record.szText, QVBOFAPI_TEXT_UNITS);
  return CallEntry(m_entries[kXferFile], &record);
}

// Abort carries no record.
BOOL CQVBOFAPIProxy::Abort() { return CallEntry(m_entries[kAbort], nullptr); }
