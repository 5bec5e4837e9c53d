/*
 * Builds and fills the grid for keying index values. SetCatalog and SetCatalogData store each
 * catalog's name, field list and value list. Refresh turns them into rows: a category row per
 * catalog, and through AddFieldRow a field row per visible field, each recorded in the row map by
 * catalog, field list and field name. RefreshData then walks the rows, and UpdateRowData uses the
 * map to fetch each value and set its mark. The map is the only link from a row back to its field;
 * the lookups and the TextEx button go through it, so Refresh must run before values can show.
 */
#include "batchstore/ui/CQVBDEUIIndexWnd.h"

#include "batchstore/CQVBDEIndexItem.h"
#include "batchstore/jobs/CQVJDEIndexFieldItem.h"
#include "batchstore/ui/CQVBDEUITextEditor.h"
#include "framework/grids/CDPXPropertyGridButtonItem.h"
#include "framework/grids/CDPXPropertyGridComboItem.h"
#include "framework/grids/CDPXPropertyGridEditItem.h"
#include "platform/ui/win/winuser.h"

#include <memory>

IMPLEMENT_DYNCREATE(__CQVBDEUIIndexWndMapItem, CObject)
IMPLEMENT_DYNCREATE(CQVBDEUIIndexWnd, CDPXPropertyGrid)

// ---- Window and catalogs -------------------------------------------------------------------------

BOOL CQVBDEUIIndexWnd::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (GetSafeHwnd()) return FALSE;
  const int width = rect.right - rect.left;
  CDPXPropertyGridColumnSet columns;
  columns.style = kGridStyle;
  columns.columns.push_back({kNameColumnWidth, m_strHeadFieldName, nullptr});
  // The value column takes the absolute rectangle width less the name column: a width of 400 (or
  // -400 for a rectangle whose right lies left of its left) gives 300.
  columns.columns.push_back({(width < 0 ? -width : width) - kNameColumnWidth, m_strHeadFieldValue, nullptr});
  return CDPXPropertyGrid::Create(style, rect, parent, id, columns);
}

BOOL CQVBDEUIIndexWnd::SetCatalog(int index, LPCWSTR name, CQVJDEIndexFieldItemList* fieldList, BOOL refresh) {
  if (!IsCatalog(index)) return FALSE;
  // A null name is stored as empty, and Refresh skips a catalog with an empty name.
  m_catalogs[index].name = name ? name : u"";
  m_catalogs[index].fieldList = fieldList;
  // Only the rows are rebuilt, so the new value cells stay empty until RefreshData runs.
  if (refresh) Refresh();
  return TRUE;
}

BOOL CQVBDEUIIndexWnd::SetCatalogData(int index, CQVBDEIndexItemList* valueList, BOOL refresh) {
  if (!IsCatalog(index)) return FALSE;
  m_catalogs[index].valueList = valueList;
  // RefreshData only visits rows that exist, so a catalog whose rows were never built shows
  // nothing.
  if (refresh) RefreshData();
  return TRUE;
}

void CQVBDEUIIndexWnd::SetColumnHead_FieldName(LPCWSTR text, BOOL refresh) {
  m_strHeadFieldName = text ? text : u"";
  if (refresh) RefreshAll();
}

void CQVBDEUIIndexWnd::SetColumnHead_FieldValue(LPCWSTR text, BOOL refresh) {
  m_strHeadFieldValue = text ? text : u"";
  if (refresh) RefreshAll();
}

// ---- Rows ----------------------------------------------------------------------------------------

void CQVBDEUIIndexWnd::Refresh() {
  if (!GetSafeHwnd()) return;
  // Rows and map are emptied together so that no map entry is left pointing at a deleted row.
  DeleteAllRows();
  ResetMap();
  for (int i = 0; i < g_catalog_maxcount; ++i) {
    const Catalog& catalog = m_catalogs[i];
    if (catalog.name.IsEmpty() || !catalog.fieldList) continue;
    if (!AddCatalogCategory(catalog.name, i, catalog.fieldList)) {
      // After any failure the grid is left empty rather than half built, and later catalogs are
      // not tried.
      DeleteAllRows();
      ResetMap();
      break;
    }
  }
  ExpandAll();
}

void CQVBDEUIIndexWnd::RefreshData() {
  if (!GetSafeHwnd()) return;
  // Only two levels are walked: categories under the root and field rows under them. Category rows
  // have no map entry, so UpdateRowData passes over them.
  for (CDPXPropertyGridRow* category = GetRootRow()->GetFirstChild(); category; category = category->GetNextSibling())
    for (CDPXPropertyGridRow* row = category->GetFirstChild(); row; row = row->GetNextSibling()) UpdateRowData(row);
  Redraw();
}

void CQVBDEUIIndexWnd::RefreshAll() {
  // Rows first, then values, because RefreshData only fills rows that exist.
  Refresh();
  RefreshData();
}

BOOL CQVBDEUIIndexWnd::AddCatalogCategory(LPCWSTR name, int catalog, CQVJDEIndexFieldItemList* fieldList) {
  if (!fieldList) return FALSE;
  // The unique_ptr deletes the row if InsertRow refuses it; once inserted, the grid holds it and
  // the pointer is released.
  auto category = std::make_unique<CDPXPropertyGridRow>();
  category->SetText(name);
  category->SetTextColor(m_crCaption);
  CDPXPropertyGridRow* row = InsertRow(category.get());
  if (!row) return FALSE;
  category.release();
  for (int i = 0; i < fieldList->GetCount(); ++i) {
    CQVJDEIndexFieldItem* field = fieldList->GetField(i);
    // A null field aborts with the category row already inserted, and Refresh then clears the
    // whole grid.
    if (!field) return FALSE;
    // A hidden field gets no row and no map entry, so SetFieldRowIcon and FieldItem_Row fail for
    // it.
    if (field->IsHidden()) continue;
    if (!AddFieldRow(row, catalog, fieldList, field)) return FALSE;
  }
  return TRUE;
}

namespace {
// Adds the cell to the row; null when the row refuses it (the cell is then deleted).
template <class Cell>
Cell* Adopt(CDPXPropertyGridRow* row, std::unique_ptr<Cell> cell) {
  // When AddItem fails, the unique_ptr deletes the cell as the function returns.
  if (!row->AddItem(cell.get())) return nullptr;
  return cell.release();
}
}  // namespace

BOOL CQVBDEUIIndexWnd::AddFieldRow(CDPXPropertyGridRow* parentRow, int catalog, CQVJDEIndexFieldItemList* fieldList,
                                   CQVJDEIndexFieldItem* field) {
  if (!parentRow || !field) return FALSE;
  CString name;
  field->GetName(name);
  const int type = field->GetType();
  const BOOL readOnly = field->IsReadOnly();
  const int listCount = field->GetListItemCount();
  const int maxLength = field->GetMaxTextLength();
  // A type outside typeText..typeAPI is refused before any row is inserted.
  if (type < CQVJDEIndexFieldItem::typeText || type > CQVJDEIndexFieldItem::typeAPI) return FALSE;

  auto made = std::make_unique<CDPXPropertyGridRow>();
  CDPXPropertyGridRow* row = InsertRow(made.get(), parentRow);
  if (!row) return FALSE;
  made.release();
  // From here a failure takes the row away again, with its cells and its map entry.
  auto fail = [&] {
    // The map entry goes before the row is deleted; when AddMapItem never ran there is no entry
    // and nothing is removed.
    RemoveMapItem(row);
    DeleteRow(row);
    return FALSE;
  };
  // This fails for an empty field name, and Refresh then empties the whole grid.
  if (!AddMapItem(row, catalog, fieldList, name)) return fail();

  // The name cell is item 0 and the value cell item 1, which is the index UpdateRowData reads.
  CDPXPropertyGridEditItem* nameCell = Adopt(row, std::make_unique<CDPXPropertyGridEditItem>());
  if (!nameCell) return fail();
  nameCell->SetTextColor(m_crFieldName);
  nameCell->SetText(name);
  if (!nameCell->Create(CDPXPropertyGridEditItem::kReadOnlyText)) return fail();

  // The value cell depends on the field. TextEx gets a button, and typeList or any field with list
  // items gets a combo. Only typeList gets a drop-down list that allows no free text; other fields
  // with list items get an editable drop-down. Every other field gets a plain edit.
  if (type == CQVJDEIndexFieldItem::typeTextEx) {
    // The text is edited in the text editor only; the button brings it up.
    CDPXPropertyGridButtonItem* cell = Adopt(row, std::make_unique<CDPXPropertyGridButtonItem>());
    if (!cell) return fail();
    cell->SetTextColor(m_crFieldValue);
    // The callback is static and finds its window again through the row's grid.
    cell->SetCallback(&CQVBDEUIIndexWnd::__CBClickButtonInEditProc, 0);
    if (!cell->Create(CDPXEditWithButton::kFlat, ES_READONLY)) return fail();
  } else if (type == CQVJDEIndexFieldItem::typeList || listCount > 0) {
    CDPXPropertyGridComboItem* cell = Adopt(row, std::make_unique<CDPXPropertyGridComboItem>());
    if (!cell) return fail();
    cell->SetTextColor(m_crFieldValue);
    if (!cell->Create(type == CQVJDEIndexFieldItem::typeList ? CBS_DROPDOWNLIST : CBS_DROPDOWN)) return fail();
    for (int i = 0; i < listCount; ++i) {
      CString text;
      // One list item that cannot be read or added fails the whole row.
      if (!field->GetListItem(i, text) || cell->AddString(text) < 0) return fail();
    }
    cell->SetReadOnly(readOnly);
  } else {
    CDPXPropertyGridEditItem* cell = Adopt(row, std::make_unique<CDPXPropertyGridEditItem>());
    if (!cell) return fail();
    cell->SetTextColor(m_crFieldValue);
    if (!cell->Create(readOnly ? CDPXPropertyGridEditItem::kReadOnlyText : 0)) return fail();
    // The edit's own rule: a limit of 0 is no limit.
    if (maxLength >= 0) cell->LimitText(maxLength);
  }
  return TRUE;
}

// The value comes from the catalog's value list through the row's map entry, by the field's name.
void CQVBDEUIIndexWnd::UpdateRowData(CDPXPropertyGridRow* row) {
  const __CQVBDEUIIndexWndMapItem* entry = FindMapItem(row);
  if (!entry || !IsCatalog(entry->m_nCatalog)) return;
  CQVJDEIndexFieldItem* field = FieldOf(*entry);
  // When the field is no longer in its list, the cell and icon are left as they are.
  if (!field) return;

  CString value;
  int source = 0, accuracy = 0;
  // Without a value list the value stays empty, and a name that is not in the list also gives an
  // empty value.
  if (const CQVBDEIndexItemList* values = m_catalogs[entry->m_nCatalog].valueList)
    if (!values->GetIndex(entry->m_strFieldName, value, source, accuracy)) value.Empty();

  if (CDPXPropertyGridItem* cell = row->GetItem(1)) {
    if (auto* edit = dynamic_cast<CDPXPropertyGridEditItem*>(cell)) edit->SetText(value);
    else if (auto* button = dynamic_cast<CDPXPropertyGridButtonItem*>(cell)) button->SetText(value);
    else if (auto* combo = dynamic_cast<CDPXPropertyGridComboItem*>(cell)) {
      const CDPXPropertyGridComboValue shown {-1, value, 1};
      combo->SetValue(&shown);
    }
  }

  // Long texts take anything: they get no mark.
  const bool refused = field->GetType() != CQVJDEIndexFieldItem::typeTextEx && field->ValidateInput(value) != 0;
  // Any non-zero result of ValidateInput marks the row with the system's hand icon; otherwise the
  // icon is cleared, so a corrected value loses its mark on the next RefreshData.
  row->SetIcon(refused ? LoadIconW(nullptr, IDI_HAND) : nullptr);
}

BOOL CQVBDEUIIndexWnd::SetIcon(CDPXPropertyGridRow* row, HICON icon) {
  // Only rows in the map accept an icon, so category rows are refused.
  if (!FindMapItem(row)) return FALSE;
  row->SetIcon(icon);
  return TRUE;
}

BOOL CQVBDEUIIndexWnd::SetFieldRowIcon(int catalog, LPCWSTR fieldName, HICON icon) {
  // Found through the map, not by position: hidden fields, unused catalogs and header rows would
  // shift the positions.
  if (!IsCatalog(catalog) || !m_catalogs[catalog].fieldList) return FALSE;
  // The field must be in the list; the map lookup below then also fails for a hidden field, which
  // has no row.
  if (m_catalogs[catalog].fieldList->Find(fieldName) < 0) return FALSE;
  const __CQVBDEUIIndexWndMapItem* entry = FindMapItem(catalog, m_catalogs[catalog].fieldList, fieldName);
  if (!entry) return FALSE;
  entry->m_pRow->SetIcon(icon);
  return TRUE;
}

// ---- Text editor ---------------------------------------------------------------------------------

BOOL CQVBDEUIIndexWnd::OnClickButtonInEdit(CDPXPropertyGridRow* row, CString& text) {
  const __CQVBDEUIIndexWndMapItem* entry = FindMapItem(row);
  if (!entry || !IsCatalog(entry->m_nCatalog)) return FALSE;
  CQVJDEIndexFieldItem* field = FieldOf(*entry);
  CQVBDEIndexItemList* values = m_catalogs[entry->m_nCatalog].valueList;
  if (!field || !values) return FALSE;
  const int type = field->GetType();
  // Only TextEx and API fields are edited here; the window gives only TextEx cells the button.
  if (type != CQVJDEIndexFieldItem::typeTextEx && type != CQVJDEIndexFieldItem::typeAPI) return FALSE;

  CString old;
  int source = 0, accuracy = 0;
  // A field with no stored value opens the editor with an empty text.
  if (!values->GetIndex(entry->m_strFieldName, old, source, accuracy)) old.Empty();

  CString edited = old;
  CQVBDEUITextEditor editor(this);
  const BOOL readOnly = field->IsReadOnly();
  // A read-only value only shown is no manual entry: its source and accuracy stay.
  if (!editor.EditText(edited, readOnly) || readOnly) {
    // Cancel and read-only viewing both return TRUE with the old text, and nothing is stored.
    text = old;
    return TRUE;
  }
  // The stored value is marked as a manual entry of certain accuracy.
  if (!values->SetIndex(entry->m_strFieldName, edited, CQVBDEIndexItem::sourceManual,
                        CQVBDEIndexItem::accuracyCertain)) {
    // When storing fails, the old text is handed back with FALSE, and the callback then keeps the
    // cell's current text.
    text = old;
    return FALSE;
  }
  text = edited;
  return TRUE;
}

CString CQVBDEUIIndexWnd::__CBClickButtonInEditProc(CDPXPropertyGridRow* row, CDPXPropertyGridButtonItem* cell,
                                                    LPARAM) {
  if (!row || !cell) return CString();
  // Rows of any grid that is not this window give an empty text.
  auto* wnd = dynamic_cast<CQVBDEUIIndexWnd*>(row->GetGrid());
  if (!wnd) return CString();
  CString text;
  if (wnd->OnClickButtonInEdit(row, text)) return text;
  // The cell keeps showing what it showed: an empty text would not be the stored value.
  cell->GetText(text);
  return text;
}

// ---- Row map -------------------------------------------------------------------------------------

BOOL CQVBDEUIIndexWnd::AddMapItem(CDPXPropertyGridRow* row, int catalog, CQVJDEIndexFieldItemList* fieldList,
                                  LPCWSTR name) {
  // There is at most one entry per row, so a row already mapped is refused, as are null lists,
  // invalid catalogs and empty names.
  if (!row || FindMapItem(row) || !IsCatalog(catalog) || !fieldList || !name || !*name) return FALSE;
  // The entry is created through its runtime class and appended to the map.
  auto* entry = static_cast<__CQVBDEUIIndexWndMapItem*>(m_map.AddNewTail(RUNTIME_CLASS(__CQVBDEUIIndexWndMapItem)));
  if (!entry) return FALSE;
  entry->m_pRow = row;
  entry->m_nCatalog = catalog;
  entry->m_pFieldList = fieldList;
  entry->m_strFieldName = name;
  return TRUE;
}

__CQVBDEUIIndexWndMapItem* CQVBDEUIIndexWnd::FindMapItem(CDPXPropertyGridRow* row) const {
  if (!row) return nullptr;
  // A linear search, so each lookup costs one pass over all the field rows.
  for (POSITION pos = m_map.GetHeadPosition(); pos;) {
    auto* entry = static_cast<__CQVBDEUIIndexWndMapItem*>(m_map.GetNext(pos));
    if (entry->m_pRow == row) return entry;
  }
  return nullptr;
}

__CQVBDEUIIndexWndMapItem* CQVBDEUIIndexWnd::FindMapItem(int catalog, CQVJDEIndexFieldItemList* fieldList,
                                                         LPCWSTR name) const {
  if (!IsCatalog(catalog) || !fieldList || !name || !*name) return nullptr;
  for (POSITION pos = m_map.GetHeadPosition(); pos;) {
    auto* entry = static_cast<__CQVBDEUIIndexWndMapItem*>(m_map.GetNext(pos));
    // Names match without regard to case, and the first matching entry wins.
    if (entry->m_nCatalog == catalog && entry->m_pFieldList == fieldList &&
        entry->m_strFieldName.CompareNoCase(name) == 0)
      return entry;
  }
  return nullptr;
}

void CQVBDEUIIndexWnd::RemoveMapItem(CDPXPropertyGridRow* row) {
  for (POSITION pos = m_map.GetHeadPosition(); pos;) {
    // The position is saved before GetNext moves past it, because RemoveAt needs the entry's own
    // position.
    const POSITION at = pos;
    if (static_cast<__CQVBDEUIIndexWndMapItem*>(m_map.GetNext(pos))->m_pRow == row) {
      m_map.RemoveAt(at);
      // Only one entry can match, since AddMapItem keeps one per row.
      return;
    }
  }
}

CQVJDEIndexFieldItem* CQVBDEUIIndexWnd::FieldOf(const __CQVBDEUIIndexWndMapItem& entry) {
  if (!entry.m_pFieldList) return nullptr;
  // The field is fetched from its list by name on each call rather than kept as a pointer.
  return static_cast<CQVJDEIndexFieldItem*>(entry.m_pFieldList->Get(entry.m_strFieldName.GetString()));
}

BOOL CQVBDEUIIndexWnd::Row_FieldItem(CDPXPropertyGridRow* row, int& catalog, CQVJDEIndexFieldItemList*& fieldList,
                                     CString& name) {
  const __CQVBDEUIIndexWndMapItem* entry = FindMapItem(row);
  if (!entry) return FALSE;
  catalog = entry->m_nCatalog;
  fieldList = entry->m_pFieldList;
  name = entry->m_strFieldName;
  return TRUE;
}

BOOL CQVBDEUIIndexWnd::FieldItem_Row(int catalog, CQVJDEIndexFieldItemList* fieldList, LPCWSTR name,
                                     CDPXPropertyGridRow*& row) {
  const __CQVBDEUIIndexWndMapItem* entry = FindMapItem(catalog, fieldList, name);
  if (!entry) return FALSE;
  row = entry->m_pRow;
  return TRUE;
}

BOOL CQVBDEUIIndexWnd::Row_Item(CDPXPropertyGridRow* row, CQVJDEIndexFieldItemList*& fieldList,
                                CQVBDEIndexItemList*& valueList, CString& name) {
  const __CQVBDEUIIndexWndMapItem* entry = FindMapItem(row);
  // This also requires the catalog to have a value list; without one there is nothing to key into.
  if (!entry || !IsCatalog(entry->m_nCatalog) || !entry->m_pFieldList) return FALSE;
  CQVBDEIndexItemList* values = m_catalogs[entry->m_nCatalog].valueList;
  if (!values) return FALSE;
  fieldList = entry->m_pFieldList;
  valueList = values;
  name = entry->m_strFieldName;
  return TRUE;
}

BOOL CQVBDEUIIndexWnd::Row_Item(CDPXPropertyGridRow* row, CQVJDEIndexFieldItem*& field,
                                CQVBDEIndexItemList*& valueList, CString& name) {
  CQVJDEIndexFieldItemList* fieldList = nullptr;
  CQVBDEIndexItemList* values = nullptr;
  CString fieldName;
  if (!Row_Item(row, fieldList, values, fieldName)) return FALSE;
  // FindMapItem cannot be null here, because Row_Item has just found an entry for this row.
  CQVJDEIndexFieldItem* found = FieldOf(*FindMapItem(row));
  if (!found) return FALSE;
  field = found;
  valueList = values;
  name = fieldName;
  return TRUE;
}
