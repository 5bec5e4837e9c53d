// The Still Image service of this process: devices from SANE, registrations and device values in
// the registry, launch information from the environment (sti.h).
#include "platform/sti/SaneDevices.h"
#include "platform/sti/sti.h"

#include "platform/core/CString.h"
#include "platform/core/globalmem.h"
#include "platform/core/registry.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace qvsti {
namespace {

// Holds one text value per registered program, named by the program and holding its path.
// Registration creates the key, while unregistering only opens it.
constexpr const char16_t* kApplicationsKey = u"Software\\StillImage\\Registered Applications";
// The path ends in a backslash so DeviceKeyPath can append a device name directly: "test:1" gives
// "...\Class\test:1".
constexpr const char16_t* kClassKey = u"SYSTEM\\ControlSet001\\Control\\Class\\";
constexpr const char16_t* kServiceKey = u"SYSTEM\\CurrentControlSet\\Services\\StiSvc";
// This is the only "Start" value that ServiceDisabled treats as off; any other, such as the 3 the
// tests write to turn the service on again, allows creation.
constexpr DWORD kServiceDisabled = 4;

// Closes a registry key when it goes.
class RegistryKey {
public:
  RegistryKey() = default;
  ~RegistryKey() {
    if (m_key) RegCloseKey(m_key);
  }
  // Copying is deleted, so two objects never close the same handle.
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  bool Open(const CString& path) { return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &m_key) == ERROR_SUCCESS; }
  // Opens the key if it exists and creates it if not, so the first registration needs no prior
  // setup.
  bool Create(const CString& path) {
    return RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr) ==
           ERROR_SUCCESS;
  }
  HKEY Get() const { return m_key; }

  // A text value, empty when it is missing or no text.
  CString Text(LPCWSTR name) const {
    DWORD type = 0;
    DWORD size = 0;
    // The first query asks only for the byte size; a missing value or any type other than REG_SZ
    // answers empty instead of being read as text.
    if (RegQueryValueExW(m_key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return {};
    // One element more than the stored size, all zeroed, guarantees a terminator even when the
    // stored text has none: 14 bytes give 8 elements.
    std::vector<WCHAR> text(size / sizeof(WCHAR) + 1, 0);
    if (RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
      return {};
    return CString(text.data());
  }

private:
  HKEY m_key { nullptr };
};

// A device's key: its name must be one key's name, not a path of several.
bool DeviceKeyPath(LPCWSTR device, LPCWSTR sub, CString& path) {
  // A null, empty or backslash-holding name is refused, so "test:1\DeviceData" cannot address a
  // key below another device.
  if (!device || !*device || std::char_traits<char16_t>::find(device, std::char_traits<char16_t>::length(device), u'\\'))
    return false;
  path = CString(kClassKey) + device;
  if (sub) path += CString(u"\\") + sub;
  return true;
}

// One device in UTF-16, converted from SANE's UTF-8 fields; `type` holds one of the StiDeviceType
// values.
struct DeviceEntry {
  CString internalName;
  CString vendor;
  CString description;
  CString port;
  CString localName;
  DWORD type;
};

DWORD DeviceType(const std::string& saneType) {
  // A SANE type that mentions "camera", such as "still camera", is a camera; every other type,
  // "flatbed scanner" included, is a scanner.
  return saneType.find("camera") != std::string::npos ? StiDeviceTypeDigitalCamera : StiDeviceTypeScanner;
}

// Fails only when SANE cannot be listed. Devices with unusable names are skipped, so success may
// come with fewer entries than SANE found, or none. Entries are appended to what `entries` already
// holds.
bool ListDevices(std::vector<DeviceEntry>& entries) {
  std::vector<SaneDevice> devices;
  if (!ListSaneDevices(devices)) return false;
  for (const SaneDevice& device : devices) {
    DeviceEntry entry;
    entry.internalName = CString::FromUtf8(device.name);
    CString keyPath;
    // The name plus its terminator must fit the 128-unit record field, so 127 units are kept and
    // 128 are skipped.
    if (entry.internalName.GetLength() >= STI_MAX_INTERNAL_NAME_LENGTH || !DeviceKeyPath(entry.internalName, nullptr, keyPath))
      continue;
    entry.vendor = CString::FromUtf8(device.vendor);
    entry.description = CString::FromUtf8(device.model);
    entry.port = entry.internalName;
    RegistryKey key;
    // A missing key or FriendlyName leaves localName empty, which selects the "vendor model"
    // fallback below.
    if (key.Open(keyPath)) entry.localName = key.Text(u"FriendlyName");
    if (entry.localName.IsEmpty()) {
      entry.localName = entry.vendor + u" " + entry.description;
      // Trim drops the space left when vendor or model is empty; with both empty the local name
      // stays empty.
      entry.localName.Trim();
    }
    entry.type = DeviceType(device.type);
    entries.push_back(entry);
  }
  return true;
}

// Copies a text into a block and answers where it went; `at` moves past it.
LPWSTR Place(const CString& text, BYTE*& at) {
  // The byte count includes the terminator: "Noname" takes 7 * 2 = 14 bytes. The caller must
  // already have sized the block to take it.
  const size_t bytes = (static_cast<size_t>(text.GetLength()) + 1) * sizeof(WCHAR);
  std::memcpy(at, text.GetString(), bytes);
  auto* placed = reinterpret_cast<LPWSTR>(at);
  at += bytes;
  return placed;
}

bool CopyName(const char* value, LPWSTR buffer) {
  // An unset variable reads as empty and is refused, as is a name of 128 units or more; nothing is
  // written unless the name and its terminator fit.
  const CString name = CString::FromUtf8(value ? value : "");
  if (name.IsEmpty() || name.GetLength() >= STI_MAX_INTERNAL_NAME_LENGTH) return false;
  std::memcpy(buffer, name.GetString(), (static_cast<size_t>(name.GetLength()) + 1) * sizeof(WCHAR));
  return true;
}

// Keeps no state: each call reads SANE or the registry afresh, so changes made between calls are
// seen.
class StillImage final : public IStillImageW {
public:
  // There is no reference count: Release destroys the object at once, so each pointer from
  // StiCreateInstanceW is released once and not used afterwards.
  ULONG Release() override {
    delete this;
    return 0;
  }

  HRESULT GetDeviceList(DWORD type, DWORD, DWORD* count, LPVOID* buffer) override {
    // Both outputs are cleared before any work, so every later failure leaves count 0 and buffer
    // null.
    if (!count || !buffer) return STIERR_INVALID_PARAM;
    *count = 0;
    *buffer = nullptr;
    std::vector<DeviceEntry> entries;
    if (!ListDevices(entries)) return STIERR_GENERIC;
    // Type 0 keeps every entry, and any other type keeps only matching ones; a type that matches
    // nothing still succeeds with an empty list.
    std::erase_if(entries, [type](const DeviceEntry& entry) { return type != StiDeviceTypeDefault && entry.type != type; });

    // The records come first, then each record's four texts with one terminator apiece (the + 4).
    // For a test device that is 6 + 15 + 6 + 22 + 4 = 53 units.
    size_t size = entries.size() * sizeof(STI_DEVICE_INFORMATIONW);
    for (const DeviceEntry& entry : entries)
      size += (entry.vendor.GetLength() + entry.description.GetLength() + entry.port.GetLength() +
               entry.localName.GetLength() + 4) * sizeof(WCHAR);
    // LPTR zero-fills. With no entries the size is 0, so one byte is allocated and the caller
    // still gets a block to LocalFree.
    auto* block = static_cast<BYTE*>(LocalAlloc(LPTR, size ? size : 1));
    if (!block) return E_FAIL;
    auto* records = reinterpret_cast<STI_DEVICE_INFORMATIONW*>(block);
    BYTE* texts = block + entries.size() * sizeof(STI_DEVICE_INFORMATIONW);
    for (size_t i = 0; i < entries.size(); ++i) {
      STI_DEVICE_INFORMATIONW& record = records[i];
      record.dwSize = sizeof(STI_DEVICE_INFORMATIONW);
      record.DeviceType = entries[i].type;
      // The name fits because ListDevices skipped names of 128 units or more.
      std::memcpy(record.szDeviceInternalName, entries[i].internalName.GetString(),
                  (static_cast<size_t>(entries[i].internalName.GetLength()) + 1) * sizeof(WCHAR));
      // Each Place advances `texts`, so the texts are laid out in the same order that the size sum
      // counted them.
      record.pszVendorDescription = Place(entries[i].vendor, texts);
      record.pszDeviceDescription = Place(entries[i].description, texts);
      record.pszPortName = Place(entries[i].port, texts);
      record.pszLocalName = Place(entries[i].localName, texts);
    }
    *count = static_cast<DWORD>(entries.size());
    *buffer = block;
    return S_OK;
  }

  HRESULT GetDeviceValue(LPCWSTR device, LPCWSTR valueName, DWORD* type, BYTE* data, DWORD* size) override {
    CString path;
    // `type` and `data` may be null; only the value name and the size are required.
    if (!valueName || !size) return STIERR_INVALID_PARAM;
    if (!DeviceKeyPath(device, u"DeviceData", path)) return STIERR_INVALID_DEVICE_NAME;
    RegistryKey key;
    if (key.Open(path)) {
      // With null `data` the registry fills in only type and size.
      const LSTATUS status = RegQueryValueExW(key.Get(), valueName, nullptr, type, data, size);
      if (status == ERROR_SUCCESS) return S_OK;
      // On ERROR_MORE_DATA the registry has already stored the needed size in *size.
      if (status == ERROR_MORE_DATA) return STIERR_BUFFER_TOO_SMALL;
    }
    // A device SANE finds is its own TWAIN data source unless its key names another.
    if (CString(valueName).CompareNoCase(u"TwainDS") != 0) return STIERR_OBJECTNOTFOUND;
    // A missing DeviceData key, a missing value, or another registry failure falls through to
    // here. The fallback answers only for a device that SANE lists now.
    std::vector<DeviceEntry> entries;
    if (!ListDevices(entries)) return STIERR_GENERIC;
    for (const DeviceEntry& entry : entries) {
      // The match ignores case, so "TEST:0" finds test:0, and the answer is spelt as SANE spells
      // it.
      if (entry.internalName.CompareNoCase(device) != 0) continue;
      // For "test:0" this is (6 + 1) * 2 = 14 bytes.
      const DWORD needed = static_cast<DWORD>((entry.internalName.GetLength() + 1) * sizeof(WCHAR));
      if (type) *type = REG_SZ;
      const DWORD room = *size;
      *size = needed;
      if (!data) return S_OK;
      if (room < needed) return STIERR_BUFFER_TOO_SMALL;
      std::memcpy(data, entry.internalName.GetString(), needed);
      return S_OK;
    }
    return STIERR_OBJECTNOTFOUND;
  }

  HRESULT GetSTILaunchInformation(LPWSTR device, DWORD* eventCode, LPWSTR eventName) override {
    if (!device || !eventName) return STIERR_INVALID_PARAM;
    // The names go into local buffers first, so the caller's buffers stay untouched when either
    // variable fails.
    WCHAR deviceText[STI_MAX_INTERNAL_NAME_LENGTH];
    WCHAR eventText[STI_MAX_INTERNAL_NAME_LENGTH];
    if (!CopyName(std::getenv("QV_STI_DEVICE"), deviceText) || !CopyName(std::getenv("QV_STI_EVENT"), eventText))
      return STIERR_GENERIC;
    // All 128 units are copied, so each caller buffer must hold STI_MAX_INTERNAL_NAME_LENGTH
    // units.
    std::memcpy(device, deviceText, sizeof deviceText);
    std::memcpy(eventName, eventText, sizeof eventText);
    if (eventCode) *eventCode = 0;
    return S_OK;
  }

  HRESULT RegisterLaunchApplication(LPCWSTR name, LPCWSTR path) override {
    if (!name || !*name || !path || !*path) return STIERR_INVALID_PARAM;
    RegistryKey key;
    if (!key.Create(kApplicationsKey)) return STIERR_GENERIC;
    // The byte count includes the terminator: "/opt/qv/Capture" gives 16 * 2 = 32 bytes. Setting
    // an existing name replaces its path.
    const DWORD bytes = static_cast<DWORD>((std::char_traits<char16_t>::length(path) + 1) * sizeof(WCHAR));
    if (RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), bytes) != ERROR_SUCCESS)
      return STIERR_GENERIC;
    return S_OK;
  }

  HRESULT UnregisterLaunchApplication(LPCWSTR name) override {
    if (!name || !*name) return STIERR_INVALID_PARAM;
    RegistryKey key;
    // Without the key, nothing was ever registered.
    if (!key.Open(kApplicationsKey)) return STIERR_OBJECTNOTFOUND;
    const LSTATUS status = RegDeleteValueW(key.Get(), name);
    if (status == ERROR_FILE_NOT_FOUND) return STIERR_OBJECTNOTFOUND;
    return status == ERROR_SUCCESS ? S_OK : STIERR_GENERIC;
  }
};

// A missing key, a missing value, a value of another type or a Start other than 4 all count as
// running.
bool ServiceDisabled() {
  RegistryKey key;
  if (!key.Open(kServiceKey)) return false;
  DWORD type = 0;
  DWORD start = 0;
  // A value larger than a DWORD fails the query, and so counts as running.
  DWORD size = sizeof start;
  return RegQueryValueExW(key.Get(), u"Start", nullptr, &type, reinterpret_cast<BYTE*>(&start), &size) ==
             ERROR_SUCCESS &&
         type == REG_DWORD && start == kServiceDisabled;
}

}  // namespace
}  // namespace qvsti

extern "C" HRESULT StiCreateInstanceW(HINSTANCE instance, DWORD version, IStillImageW** result, LPVOID outer) {
  // `result` is cleared before the other checks, so every later failure leaves it null.
  if (!result) return STIERR_INVALID_PARAM;
  *result = nullptr;
  if (!instance || outer) return STIERR_INVALID_PARAM;
  // The low 16 bits must be at least 2 and the Unicode flag must be set: STI_VERSION passes,
  // STI_VERSION_REAL lacks the flag, and the flag with version 1 is too old.
  if ((version & 0xFFFF) < STI_VERSION_REAL || !(version & STI_VERSION_FLAG_UNICODE)) return STIERR_OLD_VERSION;
  // The service state is checked only after every argument error.
  if (qvsti::ServiceDisabled()) return STIERR_SERVICE_DISABLED;
  *result = new (std::nothrow) qvsti::StillImage;
  return *result ? S_OK : E_FAIL;
}
