/*
 * Wraps one IStillImageW interface, made on first need, behind calls that each answer TRUE or
 * FALSE. The service lists devices, and the item lists search those listings. GetDeviceEventList
 * reads a device's events straight from the registry, and GetLaunchInfoEx joins the two by looking
 * up the launch event's GUID in that list. Each call that needs the service goes through GetSTI
 * first, so a missing service makes every call answer FALSE and a later call tries again. Result
 * lists are emptied before any work and again when filling fails partway.
 */
#include "devices/sti/CQVSTI.h"

#include "foundation/util/DPXPath.h"
#include "platform/core/globalmem.h"
#include "platform/core/module.h"
#include "platform/core/registry.h"

IMPLEMENT_DYNCREATE(CQVSTI, CObject)

namespace {

// What the registry keeps as text is read into a buffer of this many bytes; a longer value is
// taken as missing. Key names are at most 255 units long.
constexpr DWORD kValueBytes = 256;
constexpr DWORD kKeyNameLength = 256;

// A text value of the key; FALSE when it is missing, not text, or longer than the buffer. Texts
// kept without their terminator are read whole all the same.
BOOL ReadText(HKEY key, LPCWSTR name, CString& value) {
  // One WCHAR more than the 256 bytes RegQueryValueExW may fill, so the zeroed last unit always
  // ends the text even when the value fills the buffer.
  WCHAR buffer[kValueBytes / sizeof(WCHAR) + 1] = {};
  DWORD type = 0;
  DWORD size = kValueBytes;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return FALSE;
  // size counts bytes and may include a stored terminator: "Scan" kept with its terminator gives
  // 10 bytes, that is 5 units, and the next line cuts it to 4.
  value = CString(buffer, static_cast<int>(size / sizeof(WCHAR)));
  value = CString(value.GetString());  // up to the terminator, when there is one
  return TRUE;
}

}  // namespace

CQVSTI::~CQVSTI() {
  // Only a made interface is released; GetSTI leaves m_pSTI null whenever making it failed.
  if (m_pSTI) m_pSTI->Release();
}

IStillImageW* CQVSTI::GetSTI() {
  // Reset to null on failure so nothing StiCreateInstanceW left in the out parameter is kept, and
  // the next call tries again.
  if (!m_pSTI && FAILED(StiCreateInstanceW(GetModuleHandleW(nullptr), STI_VERSION, &m_pSTI, nullptr)))
    m_pSTI = nullptr;
  return m_pSTI;
}

BOOL CQVSTI::RegisterApp(LPCWSTR name, LPCWSTR path) {
  IStillImageW* sti = GetSTI();
  if (!sti) return FALSE;
  // A null path and an empty one both fall through to this program's own module path.
  CString program(path ? path : u"");
  if (program.IsEmpty()) DPXGetModuleFilePath(nullptr, program);
  // Only S_OK counts as success.
  return sti->RegisterLaunchApplication(name, program) == S_OK;
}

BOOL CQVSTI::UnRegisterApp(LPCWSTR name) {
  IStillImageW* sti = GetSTI();
  return sti && sti->UnregisterLaunchApplication(name) == S_OK;
}

BOOL CQVSTI::GetLaunchInfo(CString& device, CString& event) {
  IStillImageW* sti = GetSTI();
  if (!sti) return FALSE;
  WCHAR deviceName[STI_MAX_INTERNAL_NAME_LENGTH] = {};
  WCHAR eventName[STI_MAX_INTERNAL_NAME_LENGTH] = {};
  DWORD eventCode = 0;
  if (sti->GetSTILaunchInformation(deviceName, &eventCode, eventName) != S_OK) return FALSE;
  // A terminator is forced into the last unit so that a name filling the whole buffer still ends
  // inside it.
  deviceName[STI_MAX_INTERNAL_NAME_LENGTH - 1] = 0;
  eventName[STI_MAX_INTERNAL_NAME_LENGTH - 1] = 0;
  device = deviceName;
  event = eventName;
  return TRUE;
}

BOOL CQVSTI::GetLaunchInfoEx(CString& device, CString& eventGUID, CString& eventName, int& index) {
  // When there is no launch information, the function returns here and index keeps whatever the
  // caller passed.
  if (!GetLaunchInfo(device, eventGUID)) return FALSE;
  CQVSTIEventItemList events;
  // A failed event listing leaves events empty, so the look-up below gives -1.
  GetDeviceEventList(device, events);
  index = events.FindByGUID(eventGUID);
  if (index < 0) return FALSE;
  CString key;
  // eventGUID is overwritten with the list's spelling, which may differ in case from the launch
  // text; the key is fetched only because Get requires it.
  return events.Get(index, key, eventName, eventGUID);
}

BOOL CQVSTI::GetLaunchInfoEx(CString& device, CString& eventGUID, CString& eventName) {
  int index = -1;
  // Takes the four-argument path and discards the index.
  return GetLaunchInfoEx(device, eventGUID, eventName, index);
}

BOOL CQVSTI::GetDeviceList(CQVSTIDeviceItemList& list) {
  // The list is emptied first, so every FALSE below leaves it empty.
  list.RemoveAll();
  IStillImageW* sti = GetSTI();
  if (!sti) return FALSE;
  DWORD count = 0;
  LPVOID buffer = nullptr;
  if (FAILED(sti->GetDeviceList(StiDeviceTypeDefault, 0, &count, &buffer)) || !buffer) {
    // A failed call may still hand back a buffer, which is freed with LocalFree just as on
    // success.
    if (buffer) LocalFree(buffer);
    return FALSE;
  }
  const auto* records = static_cast<const STI_DEVICE_INFORMATIONW*>(buffer);
  BOOL listed = TRUE;
  for (DWORD i = 0; i < count && listed; ++i) {
    const STI_DEVICE_INFORMATIONW& record = records[i];
    // The internal name is an array inside the record, measured up to its terminator; the other
    // texts are pointers, which Add stores as empty text when null.
    const CString internalName(record.szDeviceInternalName, static_cast<int>(std::char_traits<char16_t>::length(
                                                                 record.szDeviceInternalName)));
    listed = list.Add(internalName, record.pszVendorDescription, record.pszDeviceDescription, record.pszPortName,
                      record.pszLocalName) >= 0;
  }
  LocalFree(buffer);
  // One failed Add stops the loop, and the partial listing is dropped.
  if (!listed) list.RemoveAll();
  return listed;
}

BOOL CQVSTI::IsDeviceOnline(LPCWSTR device) {
  CQVSTIDeviceItemList list;
  // A fresh listing is made on each call, and the name is compared without regard to case.
  return GetDeviceList(list) && list.FindByDeviceName(device) >= 0;
}

BOOL CQVSTI::FindFirstQuelmScanner(CString& device) {
  CQVSTIDeviceItemList list;
  if (!GetDeviceList(list)) return FALSE;
  const int index = list.FindFirstQuelmScanner();
  CString vendor, description, port, local;
  // index is tested first, so device stays untouched when no device of the brand is listed.
  return index >= 0 && list.Get(index, device, vendor, description, port, local);
}

BOOL CQVSTI::GetDeviceTWAINName(LPCWSTR device, CString& name) {
  IStillImageW* sti = GetSTI();
  if (!sti) return FALSE;
  // As in ReadText, the extra zeroed unit keeps the answer terminated when the service fills all
  // 256 bytes; the value's type is not checked.
  WCHAR buffer[kValueBytes / sizeof(WCHAR) + 1] = {};
  DWORD type = 0;
  DWORD size = kValueBytes;
  if (sti->GetDeviceValue(device, u"TwainDS", &type, reinterpret_cast<BYTE*>(buffer), &size) != S_OK) return FALSE;
  name = buffer;
  return TRUE;
}

BOOL CQVSTI::GetDeviceEventList(LPCWSTR device, CQVSTIEventItemList& list) {
  list.RemoveAll();
  CString name(device ? device : u"");
  name.Trim();
  // A name with a separator would reach the keys of another device.
  if (name.IsEmpty() || name.Find(u'\\') >= 0) return FALSE;
  HKEY events = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\ControlSet001\\Control\\Class\\" + name + u"\\Events", 0, KEY_READ,
                    &events) != ERROR_SUCCESS)
    return FALSE;

  BOOL listed = TRUE;
  // Enumeration ends at the first index RegEnumKeyExW refuses, including the end of the subkeys; a
  // subkey that will not open is skipped and counting goes on.
  for (DWORD index = 0; listed; ++index) {
    WCHAR keyName[kKeyNameLength] = {};
    DWORD length = kKeyNameLength;
    if (RegEnumKeyExW(events, index, keyName, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY event = nullptr;
    if (RegOpenKeyExW(events, keyName, 0, KEY_READ, &event) != ERROR_SUCCESS) continue;
    CString eventName, guid;
    // Both reads always run, and the event is kept only when both texts are present and fit within
    // kValueBytes.
    const BOOL complete = ReadText(event, nullptr, eventName) & ReadText(event, u"GUID", guid);
    RegCloseKey(event);
    if (complete) listed = list.Add(keyName, eventName, guid) >= 0;
  }
  RegCloseKey(events);
  if (!listed) {
    list.RemoveAll();
    return FALSE;
  }
  // The list's Compare decides the order: by name, case-sensitive.
  list.Sort(1, FALSE);
  return TRUE;
}
