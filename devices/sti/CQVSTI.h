#pragma once
#pragma GCC visibility push(default)
// CQVSTI: a capture program's use of the system's Still Image service: registering the program to
// be started by a device's events (its buttons), learning which device and event started it,
// listing the devices, finding the first of the maker's brand, naming a device's TWAIN data source
// and listing a device's events.
//
// The service's interface is made when a call first needs it and kept until the object goes;
// while it cannot be made, every call answers FALSE and the next call tries again. Nothing is
// shown and nothing is thrown; a result list is left empty when a call fails.

#include "devices/sti/CQVSTIDeviceItem.h"
#include "devices/sti/CQVSTIEventItem.h"
#include "platform/sti/sti.h"

class CQVSTI : public CObject {
  DECLARE_DYNCREATE(CQVSTI)
public:
  CQVSTI() = default;
  ~CQVSTI() override;

  // The service's interface, made now when need be; null when it cannot be made. The object
  // keeps it.
  IStillImageW* GetSTI();

  // Registers the program `path` (empty or null: this program) to be started for device events
  // under `name`.
  BOOL RegisterApp(LPCWSTR name, LPCWSTR path);
  BOOL UnRegisterApp(LPCWSTR name);

  // The internal name of the device and the GUID text of the event this program was started for;
  // FALSE when it was not started for an event.
  BOOL GetLaunchInfo(CString& device, CString& event);
  // The same, with the event's name and its index in the device's event list (stored also when
  // the event is not in the list: -1, and FALSE).
  BOOL GetLaunchInfoEx(CString& device, CString& eventGUID, CString& eventName, int& index);
  BOOL GetLaunchInfoEx(CString& device, CString& eventGUID, CString& eventName);

  // Every still-image device, in the service's order.
  BOOL GetDeviceList(CQVSTIDeviceItemList& list);
  // Whether the service lists a device of that internal name (without regard to case) now.
  BOOL IsDeviceOnline(LPCWSTR device);
  // The internal name of the first device of the maker's brand (CQVSTIDeviceItemList).
  BOOL FindFirstQuelmScanner(CString& device);
  // The TWAIN data source that serves the device.
  BOOL GetDeviceTWAINName(LPCWSTR device, CString& name);
  // The device's events as the registry lists them, sorted by name: the subkeys of the local
  // machine's "SYSTEM\ControlSet001\Control\Class\<device>\Events", each with its name as default
  // value and its "GUID" value, both texts. An event without both is left out.
  BOOL GetDeviceEventList(LPCWSTR device, CQVSTIEventItemList& list);

private:
  IStillImageW* m_pSTI { nullptr };
};
#pragma GCC visibility pop
