/*
 * Calls the nineteen configuration entries of a plug-in by index into m_entries, which follows the
 * order of kNames. Three helpers shape most calls. GetInto empties the buffer and fills it from
 * the plug-in's data. PassThrough hands the buffer's block out in a QVACI_DATA and takes back what
 * the plug-in leaves, and CallWithName sends a name in a fixed field. Names go through CopyName,
 * which refuses a long name rather than cutting it.
 */
#include "devices/plugins/CQVCFGACIInvoker.h"

#include "devices/plugins/CQVAPIProxy.h"
#include "platform/core/CString.h"
#include "platform/sdk/CQVException.h"
#include "platform/ui/afx/CWnd.h"

namespace {

// The order must match the Entry enum, because this array and m_entries go to ACI_Resolve side by
// side and the wrappers index m_entries by Entry.
const LPCWSTR kNames[] = {
    u"QVCFGACI.GetDefaultConfig",  u"QVCFGACI.ValidateConfig",    u"QVCFGACI.SaveConfig",
    u"QVCFGACI.LoadConfig",        u"QVCFGACI.GetCurrentConfig",  u"QVCFGACI.SetCurrentConfig",
    u"QVCFGACI.SaveCurrentConfig", u"QVCFGACI.LoadCurrentConfig", u"QVCFGACI.GetSupportedUIMode",
    u"QVCFGACI.BeginUI",           u"QVCFGACI.MoveUI",            u"QVCFGACI.UpdateUI",
    u"QVCFGACI.ValidateUIConfig",  u"QVCFGACI.GetUIConfig",       u"QVCFGACI.SetUIConfig",
    u"QVCFGACI.SaveUIConfig",      u"QVCFGACI.LoadUIConfig",      u"QVCFGACI.EndUI",
    u"QVCFGACI.ShowModalUI",
};

// FALSE for a name that does not fit the field with its NUL.
BOOL CopyName(LPCWSTR name, WCHAR* field) {
  // A null name counts as empty and is accepted.
  const CString text(name ? name : u"");
  // Refuses rather than cuts: a name of QVAPI_TEXT_UNITS - 1 units fits with its NUL, while one
  // unit more returns FALSE.
  if (text.GetLength() > QVAPI_TEXT_UNITS - 1) return FALSE;
  QVAPICopyText(text, field, QVAPI_TEXT_UNITS);
  return TRUE;
}

}  // namespace

BOOL CQVCFGACIInvoker::CFGACI_Connect() { return ACI_Resolve(kNames, m_entries.data(), kEntryCount); }

void CQVCFGACIInvoker::CFGACI_Disconnect() { m_entries.fill(nullptr); }

BOOL CQVCFGACIInvoker::GetInto(Entry entry, CDPXGMemBuffer& buffer) {
  if (!m_entries[entry]) CQVException::Throw();
  // The buffer is emptied before the call, so on FALSE it stays empty.
  buffer.Free();
  QVACI_DATA data;
  if (!ACI_Call(m_entries[entry], &data)) return FALSE;
  return ACI_Convert(buffer, data);
}

BOOL CQVCFGACIInvoker::PassThrough(Entry entry, CDPXGMemBuffer& buffer, QVACI_DATA& data, void* record) {
  if (!m_entries[entry]) CQVException::Throw();
  if (!ACI_Convert(data, buffer)) return FALSE;
  const BOOL result = ACI_Call(m_entries[entry], record);
  // This runs whatever the call answered, so the buffer holds the block the plug-in left; a
  // failing conversion outranks the call's result.
  if (!ACI_Convert(buffer, data)) return FALSE;
  return result;
}

BOOL CQVCFGACIInvoker::CallWithName(Entry entry, LPCWSTR name) {
  if (!m_entries[entry]) CQVException::Throw();
  QVACI_NAME_PARAM record {};
  if (!CopyName(name, record.szName)) return FALSE;
  return ACI_Call(m_entries[entry], &record);
}

BOOL CQVCFGACIInvoker::CFGACI_GetDefaultConfig(CDPXGMemBuffer& buffer) { return GetInto(kGetDefaultConfig, buffer); }

BOOL CQVCFGACIInvoker::CFGACI_ValidateConfig(CDPXGMemBuffer& buffer) {
  QVACI_DATA data;
  // The plug-in gets the bare data record.
  return PassThrough(kValidateConfig, buffer, data, &data);
}

BOOL CQVCFGACIInvoker::CFGACI_SaveConfig(CDPXGMemBuffer& buffer, LPCWSTR name) {
  // The entry is checked before the name, so an unconnected interface throws instead of returning
  // FALSE for a long name; the data sits inside the record beside the name.
  if (!m_entries[kSaveConfig]) CQVException::Throw();
  QVACI_DATANAME_PARAM record {};
  if (!CopyName(name, record.szName)) return FALSE;
  return PassThrough(kSaveConfig, buffer, record.data, &record);
}

BOOL CQVCFGACIInvoker::CFGACI_LoadConfig(CDPXGMemBuffer& buffer, LPCWSTR name) {
  if (!m_entries[kLoadConfig]) CQVException::Throw();
  QVACI_DATANAME_PARAM record {};
  if (!CopyName(name, record.szName)) return FALSE;
  // The buffer is freed only after the name passes, so a refused name leaves it untouched.
  buffer.Free();
  if (!ACI_Call(m_entries[kLoadConfig], &record)) return FALSE;
  return ACI_Convert(buffer, record.data);
}

BOOL CQVCFGACIInvoker::CFGACI_GetCurrentConfig(CDPXGMemBuffer& buffer) { return GetInto(kGetCurrentConfig, buffer); }

BOOL CQVCFGACIInvoker::CFGACI_SetCurrentConfig(CDPXGMemBuffer& buffer) {
  QVACI_DATA data;
  return PassThrough(kSetCurrentConfig, buffer, data, &data);
}

BOOL CQVCFGACIInvoker::CFGACI_SaveCurrentConfig(LPCWSTR name) { return CallWithName(kSaveCurrentConfig, name); }

BOOL CQVCFGACIInvoker::CFGACI_LoadCurrentConfig(LPCWSTR name) { return CallWithName(kLoadCurrentConfig, name); }

BOOL CQVCFGACIInvoker::CFGACI_GetSupportedUIMode(int& ownUI, int& defaultUI) {
  // Both outputs are zeroed first, so they read 0 whenever FALSE is returned.
  ownUI = 0;
  defaultUI = 0;
  QVACI_2INT_PARAM record {};
  if (!ACI_Call(m_entries[kGetSupportedUIMode], &record)) return FALSE;
  ownUI = record.n1;
  defaultUI = record.n2;
  return TRUE;
}

BOOL CQVCFGACIInvoker::CFGACI_BeginUI(CDPXGMemBuffer& buffer, CWnd* parent) {
  if (!m_entries[kBeginUI]) CQVException::Throw();
  // Only the pointer is checked; for a CWnd with no window, GetSafeHwnd yields a null handle, and
  // that handle is passed on as the parent.
  if (!parent) return FALSE;
  QVACI_DATAWND_PARAM record {};
  record.hWndParent = parent->GetSafeHwnd();
  return PassThrough(kBeginUI, buffer, record.data, &record);
}

BOOL CQVCFGACIInvoker::CFGACI_MoveUI(int x, int y, int width, int height) {
  // The fields take x, y, width and height in declaration order.
  QVACI_4INT_PARAM record { x, y, width, height };
  return ACI_Call(m_entries[kMoveUI], &record);
}

BOOL CQVCFGACIInvoker::CFGACI_UpdateUI(int value1, int value2) {
  QVACI_2INT_PARAM record { value1, value2 };
  return ACI_Call(m_entries[kUpdateUI], &record);
}

// No record goes with this call.
BOOL CQVCFGACIInvoker::CFGACI_ValidateUIConfig() { return ACI_Call(m_entries[kValidateUIConfig], nullptr); }

BOOL CQVCFGACIInvoker::CFGACI_GetUIConfig(CDPXGMemBuffer& buffer) { return GetInto(kGetUIConfig, buffer); }

BOOL CQVCFGACIInvoker::CFGACI_SetUIConfig(CDPXGMemBuffer& buffer) {
  QVACI_DATA data;
  return PassThrough(kSetUIConfig, buffer, data, &data);
}

BOOL CQVCFGACIInvoker::CFGACI_SaveUIConfig(LPCWSTR name) { return CallWithName(kSaveUIConfig, name); }

BOOL CQVCFGACIInvoker::CFGACI_LoadUIConfig(LPCWSTR name) { return CallWithName(kLoadUIConfig, name); }

BOOL CQVCFGACIInvoker::CFGACI_EndUI(CDPXGMemBuffer& buffer) { return GetInto(kEndUI, buffer); }

BOOL CQVCFGACIInvoker::CFGACI_ShowModalUI(CDPXGMemBuffer& buffer, CWnd* parent) {
  if (!m_entries[kShowModalUI]) CQVException::Throw();
  // Unlike BeginUI, this also refuses a parent that has no window.
  if (!parent || !parent->GetSafeHwnd()) return FALSE;
  QVACI_DATAWND_PARAM record {};
  record.hWndParent = parent->GetSafeHwnd();
  return PassThrough(kShowModalUI, buffer, record.data, &record);
}
