#pragma once
#pragma GCC visibility push(default)
// CQVSTIDeviceItem: one still-image device as the system lists it; CQVSTIDeviceItemList: the
// devices of one listing, in the system's order (the list owns its items).

#include "foundation/util/CDPXObList.h"
#include "platform/core/CString.h"

class CQVSTIDeviceItem : public CObject {
  DECLARE_DYNCREATE(CQVSTIDeviceItem)
public:
  CQVSTIDeviceItem() = default;

  CString m_strInternalName;
  CString m_strVendorDescription;
  CString m_strDeviceDescription;
  CString m_strPortName;
  CString m_strLocalName;
};

class CQVSTIDeviceItemList : public CDPXObList {
  DECLARE_DYNCREATE(CQVSTIDeviceItemList)
public:
  CQVSTIDeviceItemList() = default;

  // The index of the new item at the end, -1 when it cannot be made.
  int Add(LPCWSTR internalName, LPCWSTR vendorDescription, LPCWSTR deviceDescription, LPCWSTR portName,
          LPCWSTR localName);
  // FALSE (the texts untouched) for an index out of range.
  BOOL Get(int index, CString& internalName, CString& vendorDescription, CString& deviceDescription,
           CString& portName, CString& localName) const;
  // The index of the device of that internal name, without regard to case; -1 when none.
  int FindByDeviceName(LPCWSTR internalName) const;
  // The first device of the maker's brand: "quelm", in any case, in its vendor description, its
  // device description or its local name. -1 when none.
  int FindFirstQuelmScanner() const;

private:
  CQVSTIDeviceItem* Item(int index) const;
};
#pragma GCC visibility pop
