#include "viewer/search/CResultListCtrl.h"

#include "foundation/util/CDPXStringList.h"
#include "platform/core/codepage.h"
#include "platform/ui/afx/MessageMap.h"
#include "viewer/model/CIBSBatch.h"
#include "viewer/model/CIBSDocument.h"
#include "viewer/model/CIBSPlant.h"

#include <algorithm>
#include <new>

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

void CResultRow::AppendText(const CResultColumns& columns, const CIBSDocument& document, int column, std::u16string& text) {
  if (column == 0) {
    text += columns.batchName.View();
  } else if (column == 1) {
    text += document.NumberText();
  } else if (column >= 2 && static_cast<size_t>(column - 2) < columns.fields.size()) {
    std::string scratch;
    AppendUtf8ToWide(document.ValueAsRead(columns.fields[static_cast<size_t>(column - 2)], scratch), text);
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
  m_ranges.clear();
  m_ranges.shrink_to_fit();
  m_nLastRange = 0;
  m_madeRows.clear();
  m_madeRows.shrink_to_fit();
  m_rows.Clear(true);
  m_runs.clear();
  m_nAdded = 0;
  m_nLastRun = 0;
  m_columnSets.clear();
  m_pPlant = nullptr;
}

BOOL CResultListCtrl::AddResults(const CIBSPlant& plant, const CDPXStringList& names) {
  if (!GetSafeHwnd() || (m_pPlant && (m_pPlant != &plant || !RowsCurrent()))) return FALSE;
  m_pPlant = &plant;
  m_nStamp = plant.GetResultsStamp();
  try {
    // Rows in the order they were added need no order of their own; after rows in ranges, the new
    // ones are one range more.
    if (!m_order.empty()) m_order.reserve(m_order.size() + static_cast<size_t>(plant.GetResultCount()));
    if (!m_ranges.empty() && plant.GetResultCount() > 0) m_ranges.push_back(PlacedRange {m_nAdded, m_nAdded});
    // The results come batch by batch: a batch's results make one run of rows, whose display name
    // and places of the fields are looked up once. No row is looked at one by one.
    CString name;
    for (const CIBSPlant::ResultRun& result : plant.GetResultRuns()) {
      const CIBSBatch* batch = result.batch;
      if (!batch || result.end <= result.begin) continue;
      const auto known = std::find_if(m_columnSets.begin(), m_columnSets.end(), [batch](const auto& set) { return set->batch == batch; });
      const CResultColumns* columns = known == m_columnSets.end() ? nullptr : known->get();
      if (!columns) {
        auto made = std::make_unique<CResultColumns>();
        made->batch = batch;
        plant.GetBatchDisplayName(batch, made->batchName);
        for (POSITION pos = names.GetHeadPosition(); names.GetNext(pos, name);) made->fields.push_back(batch->FindField(name));
        m_columnSets.push_back(std::move(made));
        columns = m_columnSets.back().get();
      }
      const auto rows = static_cast<uint32_t>(result.end - result.begin);
      m_runs.push_back(RowRun {m_nAdded, static_cast<uint32_t>(result.begin), columns});
      if (!m_order.empty())
        for (uint32_t row = m_nAdded; row < m_nAdded + rows; ++row) m_order.push_back(row);
      m_nAdded += rows;
    }
  } catch (const std::bad_alloc&) {
    SetItemCount(static_cast<int>(m_nAdded));
    return FALSE;
  }
  return SetItemCount(static_cast<int>(m_nAdded));
}

bool CResultListCtrl::RowsCurrent() const { return m_pPlant && m_pPlant->GetResultsStamp() == m_nStamp; }

bool CResultListCtrl::RowAt(int item, uint32_t& row) const {
  if (item < 0 || static_cast<uint32_t>(item) >= m_nAdded) return false;
  const auto place = static_cast<uint32_t>(item);
  if (!m_ranges.empty()) {
    const PlacedRange& range = RangeOf(place);
    row = range.first + (place - range.place);
  } else {
    row = m_order.empty() ? place : m_order[place];
  }
  return true;
}

const CResultListCtrl::PlacedRange& CResultListCtrl::RangeOf(uint32_t place) const {
  if (m_nLastRange < m_ranges.size() && m_ranges[m_nLastRange].place <= place && place < RangeEnd(m_ranges[m_nLastRange]))
    return m_ranges[m_nLastRange];
  const auto after =
      std::upper_bound(m_ranges.begin(), m_ranges.end(), place, [](uint32_t p, const PlacedRange& range) { return p < range.place; });
  m_nLastRange = static_cast<size_t>(after - m_ranges.begin()) - 1;
  return m_ranges[m_nLastRange];
}

uint32_t CResultListCtrl::RangeEnd(const PlacedRange& range) const {
  const size_t next = static_cast<size_t>(&range - m_ranges.data()) + 1;
  return next < m_ranges.size() ? m_ranges[next].place : m_nAdded;
}

const CResultListCtrl::RowRun& CResultListCtrl::RunOf(uint32_t row) const {
  if (m_nLastRun < m_runs.size() && m_runs[m_nLastRun].first <= row && row < RunEnd(m_runs[m_nLastRun])) return m_runs[m_nLastRun];
  const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), row, [](uint32_t r, const RowRun& run) { return r < run.first; });
  m_nLastRun = static_cast<size_t>(after - m_runs.begin()) - 1;
  return m_runs[m_nLastRun];
}

uint32_t CResultListCtrl::RunEnd(const RowRun& run) const {
  const size_t next = static_cast<size_t>(&run - m_runs.data()) + 1;
  return next < m_runs.size() ? m_runs[next].first : m_nAdded;
}

const CIBSDocument* CResultListCtrl::DocumentOf(uint32_t row, const RowRun*& run) const {
  if (!RowsCurrent() || row >= m_nAdded) return nullptr;
  run = &RunOf(row);
  return m_pPlant->GetResult(static_cast<int>(run->result + (row - run->first)));
}

CResultRow* CResultListCtrl::GetRow(int item) const {
  uint32_t row = 0;
  const RowRun* run = nullptr;
  const CIBSDocument* document = RowAt(item, row) ? DocumentOf(row, run) : nullptr;
  if (!document) return nullptr;
  try {
    if (m_madeRows.size() < m_nAdded) m_madeRows.resize(m_nAdded, 0);
    uint32_t& made = m_madeRows[row];
    if (!made) {
      m_rows.Add(*run->columns, *document);
      made = static_cast<uint32_t>(m_rows.size());
    }
    return &m_rows[made - 1];
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::u16string_view CResultListCtrl::GetSortText(int item, int column, std::u16string& scratch) const {
  uint32_t row = 0;
  const RowRun* run = nullptr;
  const CIBSDocument* document = RowAt(item, row) ? DocumentOf(row, run) : nullptr;
  if (!document) return {};
  if (column == 0) return run->columns->batchName.View();
  if (column == 1) return document->NumberText();
  scratch.clear();
  CResultRow::AppendText(*run->columns, *document, column, scratch);
  return scratch;
}

int CResultListCtrl::GetSortTextRun(int item, int column) const {
  uint32_t row = 0;
  if (!RowAt(item, row)) return 1;
  const auto rows = static_cast<int>(m_nAdded);
  if (!RowsCurrent()) return rows - item;  // every text is empty
  const RowRun& run = RunOf(row);
  const auto field = static_cast<size_t>(column - 2);
  const bool shared = column == 0 || (column >= 2 && (field >= run.columns->fields.size() || run.columns->fields[field] < 0));
  if (!shared) return 1;
  // The rows after it in the list that are of its run: in the order they were added, the rest of
  // the run; in a range, the rest of the run in the range, and any after it.
  const uint32_t first = run.first, end = RunEnd(run);
  if (m_order.empty() && m_ranges.empty()) return static_cast<int>(end - row);
  int same = item + 1;
  if (!m_ranges.empty()) same = item + static_cast<int>(std::min(RangeEnd(RangeOf(static_cast<uint32_t>(item))) - static_cast<uint32_t>(item), end - row));
  while (same < rows && RowAt(same, row) && row >= first && row < end) ++same;
  return same - item;
}

// The selected rows stay selected in their new places, as the window does with rows of its own;
// `placeOf` gives the new place of a row by its place before.
template <class PlaceOf>
void CResultListCtrl::MoveSelection(PlaceOf placeOf) {
  std::vector<int> selected;
  if (GetSelectedCount() > 0)
    for (int item = GetNextItem(-1, LVNI_SELECTED); item >= 0; item = GetNextItem(item, LVNI_SELECTED)) selected.push_back(item);
  for (int& item : selected) {
    SetItemState(item, 0, LVIS_SELECTED);
    item = static_cast<int>(placeOf(static_cast<size_t>(item)));
  }
  for (const int item : selected) SetItemState(item, LVIS_SELECTED, LVIS_SELECTED);
}

// The rows are the list's, not its window's: they are put in order here.
BOOL CResultListCtrl::ArrangeRows(std::vector<uint32_t> order) {
  if (!GetSafeHwnd()) return FALSE;
  if (order.empty()) return TRUE;  // no row moves
  if (GetSelectedCount() > 0) {
    std::vector<uint32_t> placeOf(order.size());
    for (size_t i = 0; i < order.size(); ++i) placeOf[order[i]] = static_cast<uint32_t>(i);
    MoveSelection([&placeOf](size_t place) { return placeOf[place]; });
  }
  // Rows moved before move on from their places then.
  if (!m_order.empty() || !m_ranges.empty())
    for (uint32_t& place : order) RowAt(static_cast<int>(place), place);
  m_order.swap(order);
  m_ranges.clear();
  m_ranges.shrink_to_fit();
  Invalidate();
  return TRUE;
}

// Rows that move in long runs keep their order as the runs: a few bytes a run, not four a row.
BOOL CResultListCtrl::ArrangeRowRanges(const std::vector<RowRange>& ranges) {
  if (!GetSafeHwnd()) return FALSE;
  // Rows moved before move on from their places one by one.
  if (!m_order.empty() || !m_ranges.empty()) return CSortListCtrl::ArrangeRowRanges(ranges);
  std::vector<PlacedRange> placed;
  try {
    placed.reserve(ranges.size());
    uint32_t place = 0;
    for (const RowRange& range : ranges) {
      placed.push_back(PlacedRange {place, range.first});
      place += range.count;
    }
    if (place != m_nAdded) return FALSE;
    if (GetSelectedCount() > 0) {
      // A row's new place by its place before: the ranges by their first rows.
      std::vector<PlacedRange> byFirst = placed;
      std::sort(byFirst.begin(), byFirst.end(), [](const PlacedRange& a, const PlacedRange& b) { return a.first < b.first; });
      MoveSelection([&byFirst](size_t before) {
        const auto after = std::upper_bound(byFirst.begin(), byFirst.end(), before,
                                            [](size_t row, const PlacedRange& range) { return row < range.first; });
        return static_cast<size_t>(std::prev(after)->place) + (before - std::prev(after)->first);
      });
    }
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  m_ranges.swap(placed);
  m_nLastRange = 0;
  Invalidate();
  return TRUE;
}

void CResultListCtrl::ReturnToResultOrder() {
  if ((m_order.empty() && m_ranges.empty()) || !GetSafeHwnd()) return;
  if (GetSelectedCount() > 0) {
    MoveSelection([this](size_t place) {
      uint32_t row = 0;
      RowAt(static_cast<int>(place), row);
      return row;
    });
  }
  m_order.clear();
  m_order.shrink_to_fit();
  m_ranges.clear();
  m_ranges.shrink_to_fit();
  Invalidate();
}

// Every sort starts from the results' order, whatever the rows' order after the sort before: rows
// of equal texts keep the results' order, ascending and descending, so that a sort shows the same
// rows however the list came to it (also after the window is filled again).
BOOL CResultListCtrl::SortByColumn(int column, BOOL ascending) {
  CQVListColumnInfo* info = GetColumnInfo(column);
  if (!info) return FALSE;
  info->m_nSortState = ascending ? CQVListColumnInfo::stateAscending : CQVListColumnInfo::stateDescending;
  ReturnToResultOrder();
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
  m_text.clear();
  if (info->item.lParam) {
    if (RowsCurrent()) reinterpret_cast<const CResultRow*>(info->item.lParam)->AppendText(info->item.iSubItem, m_text);
  } else if (uint32_t row = 0; RowAt(info->item.iItem, row)) {
    const RowRun* run = nullptr;
    if (const CIBSDocument* document = DocumentOf(row, run))
      CResultRow::AppendText(*run->columns, *document, info->item.iSubItem, m_text);
  }
  // The list's buffer may be shorter than the text: the text is cut, never written past it.
  const auto length = static_cast<int>(std::min(m_text.size(), static_cast<size_t>(info->item.cchTextMax - 1)));
  std::copy_n(m_text.data(), length, info->item.pszText);
  info->item.pszText[length] = 0;
}
