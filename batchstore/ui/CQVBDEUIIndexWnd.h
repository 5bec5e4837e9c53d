#pragma once
#pragma GCC visibility push(default)
// CQVBDEUIIndexWnd: the keying grid for index values. Two columns, field name and value, on the
// framework's property grid: up to four catalogs, each a category row with one row per visible
// index field of a job's field list, valued from an index value list of a batch or document. A row
// whose value fails its field's check shows the system's error icon; long text fields (TextEx) are
// edited in the modal text editor.
//
// The window owns neither the field lists nor the value lists: they must outlive it, or be taken
// away (SetCatalog / SetCatalogData with null) before they go. Everything runs on the UI thread.

#include "foundation/util/CDPXObList.h"
#include "framework/grids/CDPXPropertyGrid.h"

class CDPXPropertyGridButtonItem;
class CQVBDEIndexItemList;
class CQVJDEIndexFieldItem;
class CQVJDEIndexFieldItemList;

// One field row of the grid: which catalog and field it shows.
class __CQVBDEUIIndexWndMapItem : public CObject {
  DECLARE_DYNCREATE(__CQVBDEUIIndexWndMapItem)
public:
  CDPXPropertyGridRow* m_pRow {};
  int m_nCatalog {-1};
  CQVJDEIndexFieldItemList* m_pFieldList {};
  CString m_strFieldName;
};

class CQVBDEUIIndexWnd : public CDPXPropertyGrid {
  DECLARE_DYNCREATE(CQVBDEUIIndexWnd)
public:
  static constexpr int g_catalog_maxcount = 4;
  // Grid style: notifications, face margin, group band, icon column and header rows.
  static constexpr DWORD kGridStyle = 0x7A;
  static constexpr int kNameColumnWidth = 100;

  CQVBDEUIIndexWnd() = default;

  using CDPXPropertyGrid::Create;
  // The grid with its two columns: the name column 100 pixels wide, the value column the rest of
  // the rectangle's width. The column heads set so far take effect here only. FALSE when the
  // window exists already.
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // Catalogs 0 to 3 (FALSE for any other index). A catalog shows once it has both a name and a
  // field list; `refresh` rebuilds the rows (SetCatalog) or reloads the values (SetCatalogData).
  BOOL SetCatalog(int index, LPCWSTR name, CQVJDEIndexFieldItemList* fieldList, BOOL refresh);
  BOOL SetCatalogData(int index, CQVBDEIndexItemList* valueList, BOOL refresh);
  // Empty at construction; `refresh` runs Refresh and RefreshData.
  void SetColumnHead_FieldName(LPCWSTR text, BOOL refresh);
  void SetColumnHead_FieldValue(LPCWSTR text, BOOL refresh);

  // Rebuilds the rows from the catalogs; nothing before the window exists.
  void Refresh();
  // Reloads every field row's value and mark, then redraws; nothing before the window exists.
  void RefreshData();
  void RefreshAll();

  // The icon of a field row; FALSE for a row that shows no field.
  BOOL SetIcon(CDPXPropertyGridRow* row, HICON icon);
  // The icon of the row that shows the catalog's field. FALSE for a catalog outside 0..3, one
  // without a field list, a field not in it or a field that has no row (a hidden one).
  BOOL SetFieldRowIcon(int catalog, LPCWSTR fieldName, HICON icon);

  // Lookups between rows and fields through the row map.
  BOOL Row_FieldItem(CDPXPropertyGridRow* row, int& catalog, CQVJDEIndexFieldItemList*& fieldList, CString& name);
  BOOL FieldItem_Row(int catalog, CQVJDEIndexFieldItemList* fieldList, LPCWSTR name, CDPXPropertyGridRow*& row);
  // FALSE as well when the row's catalog has no value list.
  BOOL Row_Item(CDPXPropertyGridRow* row, CQVJDEIndexFieldItemList*& fieldList, CQVBDEIndexItemList*& valueList,
                CString& name);
  // FALSE as well when the field is no longer in its list.
  BOOL Row_Item(CDPXPropertyGridRow* row, CQVJDEIndexFieldItem*& field, CQVBDEIndexItemList*& valueList,
                CString& name);

  // Puts the value of the row's field into its value cell and sets its mark: the error icon when
  // the field refuses the value (all types but TextEx), else none. Nothing for a row without field.
  virtual void UpdateRowData(CDPXPropertyGridRow* row);
  // The button of a TextEx (or API) value cell: edits the value in the text editor and, on OK,
  // stores it as a manual, certain value. `text` receives the new value, or the old one after
  // Cancel. FALSE when the row shows no such field or its catalog has no value list.
  virtual BOOL OnClickButtonInEdit(CDPXPropertyGridRow* row, CString& text);

  // The button callback of TextEx cells: the text OnClickButtonInEdit gives, empty when it fails.
  static CString __CBClickButtonInEditProc(CDPXPropertyGridRow* row, CDPXPropertyGridButtonItem* cell, LPARAM user);

protected:
  BOOL AddCatalogCategory(LPCWSTR name, int catalog, CQVJDEIndexFieldItemList* fieldList);
  BOOL AddFieldRow(CDPXPropertyGridRow* parentRow, int catalog, CQVJDEIndexFieldItemList* fieldList,
                   CQVJDEIndexFieldItem* field);
  BOOL AddMapItem(CDPXPropertyGridRow* row, int catalog, CQVJDEIndexFieldItemList* fieldList, LPCWSTR name);
  __CQVBDEUIIndexWndMapItem* FindMapItem(CDPXPropertyGridRow* row) const;
  __CQVBDEUIIndexWndMapItem* FindMapItem(int catalog, CQVJDEIndexFieldItemList* fieldList, LPCWSTR name) const;
  void ResetMap() { m_map.RemoveAll(); }

  // Text colours of category captions, name cells and value cells; black unless a derived
  // window sets them before the rows are built.
  COLORREF m_crCaption {0};
  COLORREF m_crFieldName {0};
  COLORREF m_crFieldValue {0};

private:
  void RemoveMapItem(CDPXPropertyGridRow* row);
  static bool IsCatalog(int index) { return index >= 0 && index < g_catalog_maxcount; }
  // The field a map entry names, null when it is no longer in its list.
  static CQVJDEIndexFieldItem* FieldOf(const __CQVBDEUIIndexWndMapItem& entry);

  struct Catalog {
    CString name;
    CQVJDEIndexFieldItemList* fieldList {};
    CQVBDEIndexItemList* valueList {};
  };
  Catalog m_catalogs[g_catalog_maxcount];
  CString m_strHeadFieldName;
  CString m_strHeadFieldValue;
  CDPXObList m_map;
};
#pragma GCC visibility pop
