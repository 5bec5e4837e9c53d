#pragma once
#pragma GCC visibility push(default)
// Still Image: the system's list of scanners and cameras, the programs that a device's events
// (its buttons) start, and what such a program is told about the event that started it.
//
// Devices are those SANE finds (through its scanimage program, so that listing devices never
// disturbs a scanner that SANE has open in this process). A device's internal name is its SANE
// name, which is also its port; vendor and model describe it; its local name is "vendor model"
// unless the device's key gives a "FriendlyName". Names longer than an internal name may be, or
// holding a backslash (they name registry keys), are not listed.
//
// What the service keeps lies in the local machine's registry:
//   "Software\StillImage\Registered Applications"   one text value per program: name = path
//   "SYSTEM\ControlSet001\Control\Class\<device>"   "FriendlyName"; "DeviceData" holds the values
//                                                   GetDeviceValue answers; "Events" the events
//   "SYSTEM\CurrentControlSet\Services\StiSvc"      "Start" = dword 4: the service is disabled and
//                                                   no interface can be created
//
// A program started for a device event finds the device's internal name in the environment
// variable QV_STI_DEVICE and the event's GUID text ("{...}") in QV_STI_EVENT; whoever starts it
// (a scanner-button daemon's script) sets them.

#include "platform/core/wintypes.h"

#define STI_VERSION_REAL 0x00000002
#define STI_VERSION_FLAG_UNICODE 0x01000000
#define STI_VERSION (STI_VERSION_REAL | STI_VERSION_FLAG_UNICODE)

#define STI_MAX_INTERNAL_NAME_LENGTH 128

// Device types; GetDeviceList's type 0 lists them all.
#define StiDeviceTypeDefault 0
#define StiDeviceTypeScanner 1
#define StiDeviceTypeDigitalCamera 2

#define STIERR_GENERIC E_FAIL
#define STIERR_INVALID_PARAM E_INVALIDARG
#define STIERR_OLD_VERSION static_cast<HRESULT>(0x8007047EL)
#define STIERR_NOT_INITIALIZED static_cast<HRESULT>(0x80070015L)
#define STIERR_INVALID_DEVICE_NAME static_cast<HRESULT>(0x8007007BL)
#define STIERR_OBJECTNOTFOUND static_cast<HRESULT>(0x80070002L)
#define STIERR_BUFFER_TOO_SMALL static_cast<HRESULT>(0x8007007AL)
#define STIERR_SERVICE_DISABLED static_cast<HRESULT>(0x80070422L)

// One device of GetDeviceList. The texts point into the same block as the records.
struct STI_DEVICE_INFORMATIONW {
  DWORD dwSize;
  DWORD DeviceType;
  WCHAR szDeviceInternalName[STI_MAX_INTERNAL_NAME_LENGTH];
  LPWSTR pszVendorDescription;
  LPWSTR pszDeviceDescription;
  LPWSTR pszPortName;
  LPWSTR pszLocalName;
};
using PSTI_DEVICE_INFORMATIONW = STI_DEVICE_INFORMATIONW*;

// The service's interface. Calls answer S_OK or an STIERR_ code; they may come from any thread.
class IStillImageW {
public:
  // Frees the interface; the answer is the references left (0).
  virtual ULONG Release() = 0;

  // The devices of a type (0: all) as `count` records in one block that the caller frees with
  // LocalFree. The flags are not used.
  virtual HRESULT GetDeviceList(DWORD type, DWORD flags, DWORD* count, LPVOID* buffer) = 0;
  // A value of the device's "DeviceData" key, as RegQueryValueExW answers it (`size` in bytes in
  // and out; without `data` only type and size; STIERR_BUFFER_TOO_SMALL with the size needed). "TwainDS", the device's TWAIN data
  // source, is the device's SANE name unless the key says otherwise; STIERR_OBJECTNOTFOUND when
  // the device has no such value.
  virtual HRESULT GetDeviceValue(LPCWSTR device, LPCWSTR valueName, DWORD* type, BYTE* data, DWORD* size) = 0;

  // The device and event this program was started for: the internal name into `device` and the
  // event's GUID text into `eventName`, each a buffer of STI_MAX_INTERNAL_NAME_LENGTH units; the
  // event code is 0. STIERR_GENERIC when the program was not started for an event, or the names
  // do not fit.
  virtual HRESULT GetSTILaunchInformation(LPWSTR device, DWORD* eventCode, LPWSTR eventName) = 0;
  // Registers (or registers anew) the program `path` under `name` to be started for device events.
  virtual HRESULT RegisterLaunchApplication(LPCWSTR name, LPCWSTR path) = 0;
  // STIERR_OBJECTNOTFOUND when no program is registered under `name`.
  virtual HRESULT UnregisterLaunchApplication(LPCWSTR name) = 0;

protected:
  virtual ~IStillImageW() = default;
};
using PSTIW = IStillImageW*;

// Creates the interface for the module `instance` (not null); `version` must hold STI_VERSION_REAL
// and the Unicode flag. `outer` must be null. STIERR_SERVICE_DISABLED when the service is off.
extern "C" HRESULT StiCreateInstanceW(HINSTANCE instance, DWORD version, IStillImageW** result, LPVOID outer);
#pragma GCC visibility pop
