#include "viewer/search/CResultListCtrl.h"

#include "foundation/util/CDPXStringList.h"
#include "platform/core/codepage.h"
#include "platform/ui/afx/MessageMap.h"
#include "viewer/model/CIBSBatch.h"
#include "viewer/model/CIBSDocument.h"
#include "viewer/model/CIBSPlant.h"

#include <algorithm>
#include <new>
#include <numeric>

IMPLEMENT_DYNAMIC(CResultRow, CObject)
IMPLEMENT_DYNAMIC(CResultListCtrl, CSortListCtrl)

BEGIN_MESSAGE_MAP(CResultListCtrl, CSortListCtrl)
  ON_NOTIFY_REFLECT_EX(LVN_COLUMNCLICK, &CResultListCtrl::OnColumnClick)
  ON_NOTIFY_REFLECT(LVN_GETDISPINFOW, &CResultListCtrl::OnGetDispInfo)
  ON_NOTIFY_REFLECT(LVN_DELETEALLITEMS, &CResultListCtrl::OnDeleteAllItems)
END_MESSAGE_MAP()

CResultRow::CResultRow(const CString& batchName, const CIBSDocument& document, const std::vector<int>& fields)
    : m_pDocument(&document),
      m_pOwnColumns(std::make_unique<CResultColumns>(CResultColumns {document.GetBatch(), batchName, fields})) {
  m_pColumns = m_pOwnColumns.get();
}

CResultRow::CResultRow(const CResultColumns& columns, const CIBSDocument& document)
    : m_pDocument(&document), m_pColumns(&columns) {}

CResultRow::~CResultRow() = default;

CString CResultRow::GetText(int column) const {
  std::u16string text;
  AppendText(column, text);
  return CString(text);
}

void CResultRow::AppendText(int column, std::u16string& text) const {
  if (column == 0) {
    text += m_pColumns->batchName.View();
  } else if (column == 1) {
    text += m_pDocument->NumberText();
  } else if (column >= 2 && static_cast<size_t>(column - 2) < m_pColumns->fields.size()) {
    std::string scratch;
    AppendUtf8ToWide(m_pDocument->ValueAsRead(m_pColumns->fields[static_cast<size_t>(column - 2)], scratch), text);
  }
}

CResultListCtrl::CResultListCtrl() = default;
CResultListCtrl::~CResultListCtrl() = default;

BOOL CResultListCtrl::Create(DWORD style, DWORD exStyle, CRect rect, CWnd* parent, UINT id) {
  return CSortListCtrl::Create(style | LVS_OWNERDATA, exStyle, rect, parent, id);
}

BOOL CResultListCtrl::SetFixedColumns(LPCWSTR batchTitle, LPCWSTR numberTitle) {
  Clear();
  ClearColumnInfoList();
  if (AddColumnInfo(batchTitle, LVCFMT_LEFT, kColumnWidth, TRUE) < 0 ||
      AddColumnInfo(numberTitle, LVCFMT_LEFT, kColumnWidth, TRUE) < 0) {
    return FALSE;
  }
  if (!GetSafeHwnd()) return TRUE;
  for (int column = 0; column < 2; ++column) {
    const CQVListColumnInfo* info = GetColumnInfo(column);
    LVCOLUMNW description {LVCF_TEXT, 0, 0, const_cast<LPWSTR>(info->m_strTitle.GetString()), 0, 0};
    SetColumn(column, &description);
  }
  return TRUE;
}

BOOL CResultListCtrl::AddFieldColumns(const CDPXStringList& names) {
  CString name;
  for (POSITION pos = names.GetHeadPosition(); names.GetNext(pos, name);) {
    const int column = AddColumnInfo(name, LVCFMT_LEFT, kColumnWidth, TRUE);
    if (column < 0) return FALSE;
    if (GetSafeHwnd() && InsertColumn(column, name, LVCFMT_LEFT, kColumnWidth, column) != column) return FALSE;
  }
  return TRUE;
}

void CResultListCtrl::Clear() {
  if (GetSafeHwnd()) {
    DeleteAllItems();
    for (int column = GetColumnInfoCount() - 1; column >= 2; --column) DeleteColumn(column);
  }
  if (GetColumnInfoCount() > 2) {
    // The declared columns follow the window's: the first two stay, unsorted.
    const CString batchTitle = GetColumnInfo(0)->m_strTitle;
    const CString numberTitle = GetColumnInfo(1)->m_strTitle;
    ClearColumnInfoList();
    AddColumnInfo(batchTitle, LVCFMT_LEFT, kColumnWidth, TRUE);
    AddColumnInfo(numberTitle, LVCFMT_LEFT, kColumnWidth, TRUE);
  }
  m_order.clear();
  m_order.shrink_to_fit();
  m_rows.Clear(true);
  m_columnSets.clear();
  m_pPlant = nullptr;
}

BOOL CResultListCtrl::AddResults(const CIBSPlant& plant, const CDPXStringList& names) {
  if (!GetSafeHwnd() || (m_pPlant && (m_pPlant != &plant || !RowsCurrent()))) return FALSE;
  m_pPlant = &plant;
  m_nStamp = plant.GetResultsStamp();
  const int count = plant.GetResultCount();
  try {
    m_order.reserve(m_order.size() + static_cast<size_t>(count));
    // Results come batch by batch: the display name and the places of the fields are looked up
    // once per batch.
    const CResultColumns* current = nullptr;
    CString name;
    for (int i = 0; i < count; ++i) {
      const CIBSDocument* document = plant.GetResult(i);
      const CIBSBatch* batch = document ? document->GetBatch() : nullptr;
      if (!batch) continue;
      if (!current || current->batch != batch) {
        const auto known = std::find_if(m_columnSets.begin(), m_columnSets.end(), [batch](const auto& set) { return set->batch == batch; });
        if (known == m_columnSets.end()) {
          auto columns = std::make_unique<CResultColumns>();
          columns->batch = batch;
          plant.GetBatchDisplayName(batch, columns->batchName);
          for (POSITION pos = names.GetHeadPosition(); names.GetNext(pos, name);) columns->fields.push_back(batch->FindField(name));
          m_columnSets.push_back(std::move(columns));
          current = m_columnSets.back().get();
        } else {
          current = known->get();
        }
      }
      m_rows.Add(*current, *document);
      m_order.push_back(static_cast<uint32_t>(m_rows.size() - 1));
    }
  } catch (const std::bad_alloc&) {
    SetItemCount(static_cast<int>(m_order.size()));
    return FALSE;
  }
  return SetItemCount(static_cast<int>(m_order.size()));
}

bool CResultListCtrl::RowsCurrent() const { return m_pPlant && m_pPlant->GetResultsStamp() == m_nStamp; }

CResultRow* CResultListCtrl::GetRow(int item) const {
  if (item < 0 || static_cast<size_t>(item) >= m_order.size() || !RowsCurrent()) return nullptr;
  return const_cast<CResultRow*>(&m_rows[m_order[static_cast<size_t>(item)]]);
}

CString CResultListCtrl::GetSortText(int item, int column) const {
  const CResultRow* row = GetRow(item);
  return row ? row->GetText(column) : CString();
}

// The rows are the list's, not its window's: they are put in order here, and the selected rows
// stay selected in their new places, as the window does with rows of its own.
BOOL CResultListCtrl::ArrangeRows(PFNLVCOMPARE compare, DWORD_PTR data) {
  if (!GetSafeHwnd() || !compare) return FALSE;
  std::vector<uint32_t> places(m_order.size());
  std::iota(places.begin(), places.end(), 0u);
  const auto less = [compare, data](uint32_t a, uint32_t b) {
    return compare(static_cast<LPARAM>(a), static_cast<LPARAM>(b), static_cast<LPARAM>(data)) < 0;
  };
  // Rows already in order stay where they are: a stable sort would not move one.
  if (std::is_sorted(places.begin(), places.end(), less)) return TRUE;
  std::vector<int> selected;
  if (GetSelectedCount() > 0)
    for (int item = GetNextItem(-1, LVNI_SELECTED); item >= 0; item = GetNextItem(item, LVNI_SELECTED)) selected.push_back(item);
  std::stable_sort(places.begin(), places.end(), less);
  if (!selected.empty()) {
    std::vector<uint32_t> placeOf(places.size());
    for (size_t i = 0; i < places.size(); ++i) placeOf[places[i]] = static_cast<uint32_t>(i);
    for (int& item : selected) {
      SetItemState(item, 0, LVIS_SELECTED);
      item = static_cast<int>(placeOf[static_cast<size_t>(item)]);
    }
    for (const int item : selected) SetItemState(item, LVIS_SELECTED, LVIS_SELECTED);
  }
  for (uint32_t& place : places) place = m_order[place];
  m_order.swap(places);
  Invalidate();
  return TRUE;
}

BOOL CResultListCtrl::SortByColumn(int column, BOOL ascending) {
  CQVListColumnInfo* info = GetColumnInfo(column);
  if (!info) return FALSE;
  info->m_nSortState = ascending ? CQVListColumnInfo::stateAscending : CQVListColumnInfo::stateDescending;
  return SortItems(column, FALSE);
}

int CResultListCtrl::GetSortColumn(BOOL& ascending) const {
  int state = CQVListColumnInfo::stateNone;
  const int column = CQVListCtrl::GetSortColumn(state);
  ascending = state != CQVListColumnInfo::stateDescending;
  return column;
}

void CResultListCtrl::SetMultiSelect(BOOL multi) {
  if (GetSafeHwnd()) ModifyStyle(multi ? LVS_SINGLESEL : 0, multi ? 0 : LVS_SINGLESEL);
}

// A click sorts ascending, a second click on the same column descending, and so on in turn.
BOOL CResultListCtrl::OnColumnClick(UINT, NMHDR* nmhdr, LRESULT*) {
  const auto* click = reinterpret_cast<const NMLISTVIEW*>(nmhdr);
  if (!click) return FALSE;
  BOOL ascending = TRUE;
  const BOOL wasAscending = GetSortColumn(ascending) == click->iSubItem && ascending;
  SortByColumn(click->iSubItem, !wasAscending);
  return FALSE;  // the parent hears of the click as well
}

// The rows belong to the list, not to its items: no item needs to be told that it goes.
void CResultListCtrl::OnDeleteAllItems(NMHDR*, LRESULT* result) { *result = TRUE; }

void CResultListCtrl::OnGetDispInfo(NMHDR* nmhdr, LRESULT* result) {
  *result = 0;
  auto* info = reinterpret_cast<NMLVDISPINFOW*>(nmhdr);
  if (!(info->item.mask & LVIF_TEXT) || !info->item.pszText || info->item.cchTextMax <= 0) return;
  // The window keeps no data of the rows; a caller that names the row itself is believed while the
  // rows are current.
  const CResultRow* row = info->item.lParam ? (RowsCurrent() ? reinterpret_cast<const CResultRow*>(info->item.lParam) : nullptr)
                                            : GetRow(info->item.iItem);
  m_text.clear();
  if (row) row->AppendText(info->item.iSubItem, m_text);
  // The list's buffer may be shorter than the text: the text is cut, never written past it.
  const auto length = static_cast<int>(std::min(m_text.size(), static_cast<size_t>(info->item.cchTextMax - 1)));
  std::copy_n(m_text.data(), length, info->item.pszText);
  info->item.pszText[length] = 0;
}
