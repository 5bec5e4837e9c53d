/*
 * Fills and searches the device listing that CQVSTI::GetDeviceList builds; each look-up walks the
 * items in list order and returns the first match's index. Items are made by the base list through
 * AddNewTail, and Get and the finders reach them through Item, a cast of the base list's
 * GetAtIndex.
 */
#include "devices/sti/CQVSTIDeviceItem.h"

IMPLEMENT_DYNCREATE(CQVSTIDeviceItem, CObject)
IMPLEMENT_DYNCREATE(CQVSTIDeviceItemList, CDPXObList)

namespace {

bool HoldsBrand(const CString& text) {
  // Works on a lower-cased copy so that "QUELM", "Quelm" and "quelm" all match while the item's
  // own text stays untouched.
  CString lower(text);
  return lower.MakeLower().Find(u"quelm") >= 0;
}

}  // namespace

CQVSTIDeviceItem* CQVSTIDeviceItemList::Item(int index) const {
  return static_cast<CQVSTIDeviceItem*>(GetAtIndex(index));
}

int CQVSTIDeviceItemList::Add(LPCWSTR internalName, LPCWSTR vendorDescription, LPCWSTR deviceDescription,
                              LPCWSTR portName, LPCWSTR localName) {
  int index = -1;
  auto* item = static_cast<CQVSTIDeviceItem*>(AddNewTail(RUNTIME_CLASS(CQVSTIDeviceItem), index));
  // -1 tells the caller, such as GetDeviceList, to stop and drop its listing.
  if (!item) return -1;
  // Null texts are stored as empty ones, so the finders never meet a null.
  item->m_strInternalName = internalName ? internalName : u"";
  item->m_strVendorDescription = vendorDescription ? vendorDescription : u"";
  item->m_strDeviceDescription = deviceDescription ? deviceDescription : u"";
  item->m_strPortName = portName ? portName : u"";
  item->m_strLocalName = localName ? localName : u"";
  return index;
}

BOOL CQVSTIDeviceItemList::Get(int index, CString& internalName, CString& vendorDescription,
                               CString& deviceDescription, CString& portName, CString& localName) const {
  const CQVSTIDeviceItem* item = Item(index);
  // A null item, as for index -1 or one past the end, leaves every output as it was.
  if (!item) return FALSE;
  internalName = item->m_strInternalName;
  vendorDescription = item->m_strVendorDescription;
  deviceDescription = item->m_strDeviceDescription;
  portName = item->m_strPortName;
  localName = item->m_strLocalName;
  return TRUE;
}

int CQVSTIDeviceItemList::FindByDeviceName(LPCWSTR internalName) const {
  // A null name matches nothing and is never compared.
  if (!internalName) return -1;
  for (int i = 0; i < GetCount(); ++i)
    if (Item(i)->m_strInternalName.CompareNoCase(internalName) == 0) return i;
  return -1;
}

int CQVSTIDeviceItemList::FindFirstQuelmScanner() const {
  for (int i = 0; i < GetCount(); ++i) {
    const CQVSTIDeviceItem* item = Item(i);
    // The internal name and the port are not searched; the brand in any one of these three texts
    // is enough.
    if (HoldsBrand(item->m_strVendorDescription) || HoldsBrand(item->m_strDeviceDescription) ||
        HoldsBrand(item->m_strLocalName))
      return i;
  }
  return -1;
}
