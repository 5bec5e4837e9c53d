/*
 * Fills and searches a device's event list the same way the device list does. Find serves all
 * three finders through a pointer to the member it searches. CompareObject supplies the order that
 * GetDeviceEventList sorts by.
 */
#include "devices/sti/CQVSTIEventItem.h"

IMPLEMENT_DYNCREATE(CQVSTIEventItem, CObject)
IMPLEMENT_DYNCREATE(CQVSTIEventItemList, CDPXObList)

CQVSTIEventItem* CQVSTIEventItemList::Item(int index) const {
  return static_cast<CQVSTIEventItem*>(GetAtIndex(index));
}

int CQVSTIEventItemList::Add(LPCWSTR key, LPCWSTR name, LPCWSTR guid) {
  int index = -1;
  auto* item = static_cast<CQVSTIEventItem*>(AddNewTail(RUNTIME_CLASS(CQVSTIEventItem), index));
  if (!item) return -1;
  item->m_strKey = key ? key : u"";
  item->m_strName = name ? name : u"";
  item->m_strGUID = guid ? guid : u"";
  return index;
}

BOOL CQVSTIEventItemList::Get(int index, CString& key, CString& name, CString& guid) const {
  const CQVSTIEventItem* item = Item(index);
  if (!item) return FALSE;
  key = item->m_strKey;
  name = item->m_strName;
  guid = item->m_strGUID;
  return TRUE;
}

// column selects m_strKey, m_strName or m_strGUID, and the first case-insensitive match wins.
int CQVSTIEventItemList::Find(CString CQVSTIEventItem::*column, LPCWSTR text) const {
  if (!text) return -1;
  for (int i = 0; i < GetCount(); ++i)
    if ((Item(i)->*column).CompareNoCase(text) == 0) return i;
  return -1;
}

int CQVSTIEventItemList::FindByKey(LPCWSTR key) const { return Find(&CQVSTIEventItem::m_strKey, key); }
int CQVSTIEventItemList::FindByName(LPCWSTR name) const { return Find(&CQVSTIEventItem::m_strName, name); }
int CQVSTIEventItemList::FindByGUID(LPCWSTR guid) const { return Find(&CQVSTIEventItem::m_strGUID, guid); }

int CQVSTIEventItemList::CompareObject(CObject* a, CObject* b) {
  // A null sorts before an item, and two nulls are equal.
  if (!a) return b ? -1 : 0;
  if (!b) return 1;
  const int order = static_cast<CQVSTIEventItem*>(a)->m_strName.Compare(static_cast<CQVSTIEventItem*>(b)->m_strName);
  // Compare's result is clamped to -1, 0 or 1 whatever its size.
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}
