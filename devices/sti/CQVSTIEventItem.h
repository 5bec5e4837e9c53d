#pragma once
#pragma GCC visibility push(default)
// CQVSTIEventItem: one event a still-image device raises (its registry key, its name and its GUID
// text); CQVSTIEventItemList: a device's events (the list owns its items), which sort by name.

#include "foundation/util/CDPXObList.h"
#include "platform/core/CString.h"

class CQVSTIEventItem : public CObject {
  DECLARE_DYNCREATE(CQVSTIEventItem)
public:
  CQVSTIEventItem() = default;

  CString m_strKey;
  CString m_strName;
  CString m_strGUID;
};

class CQVSTIEventItemList : public CDPXObList {
  DECLARE_DYNCREATE(CQVSTIEventItemList)
public:
  CQVSTIEventItemList() = default;

  // The index of the new item at the end, -1 when it cannot be made.
  int Add(LPCWSTR key, LPCWSTR name, LPCWSTR guid);
  // FALSE (the texts untouched) for an index out of range.
  BOOL Get(int index, CString& key, CString& name, CString& guid) const;
  // The index of the first item with that key, name or GUID text, without regard to case; -1
  // when none.
  int FindByKey(LPCWSTR key) const;
  int FindByName(LPCWSTR name) const;
  int FindByGUID(LPCWSTR guid) const;

  // The order of two events: by name, case-sensitive (capitals before small letters); an item
  // that is there comes after one that is not.
  int CompareObject(CObject* a, CObject* b);
  int Compare(CObject* a, CObject* b) override { return CompareObject(a, b); }

private:
  CQVSTIEventItem* Item(int index) const;
  int Find(CString CQVSTIEventItem::*column, LPCWSTR text) const;
};
#pragma GCC visibility pop
