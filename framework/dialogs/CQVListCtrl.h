#pragma once
#pragma GCC visibility push(default)
// CQVListCtrl: a report list whose columns are declared before its window is made, each sortable
// or not. Clicking a sortable column's header (or SortItems(column, TRUE)) cycles it through
// ascending, descending and unsorted; the sorted column shows an arrow in the header, and the
// other columns fall back to unsorted.
//
// Rows sort by the texts of the sorted column, the way a reader expects: when every non-empty
// text of the column is a number (with a decimal point or comma, digit grouping, a currency sign:
// "1.234,50 €", "$1,234.50") the column sorts by value, when every one is a date (2024-03-05,
// 05.03.2024 or 03/05/2024, optionally with a time) by date, otherwise as text in the order of the
// user's language (CompareStringW's for the user's locale: German puts "Ä" with "A"), without
// regard to case first and by case between texts otherwise equal. Empty texts come first. Equal rows keep their order, and rows need no item data of their
// own: the comparison function SortProc is given the rows' places in the list, not their data.
//
// With owner drawing on (SetOwnerDraw) the list draws its rows itself in report view: a selected
// row is highlighted while the list has the focus (always with LVS_SHOWSELALWAYS), a drop target
// always, and the focused row has a focus rectangle while the list has the focus.

#include "platform/ui/afx/CListCtrl.h"
#include "platform/gdi/CBitmap.h"
#include "platform/gdi/gdi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CQVListColumnInfo : public CObject {
  DECLARE_DYNAMIC(CQVListColumnInfo)
public:
  enum { stateNone = 0, stateSortable = 1, stateAscending = 2, stateDescending = 3 };

  CString m_strTitle;
  int m_nIndex { -1 };
  int m_nFormat { 0 };  // LVCFMT_...
  int m_nWidth { 100 };
  int m_nSortState { stateNone };
};

class CQVListCtrl : public CListCtrl {
  DECLARE_DYNAMIC(CQVListCtrl)
public:
  CQVListCtrl() = default;
  ~CQVListCtrl() override;

  // Off at construction. Sets or clears LVS_OWNERDRAWFIXED; a list made later gets the style with
  // the flag.
  void SetOwnerDraw(BOOL ownerDraw);
  void DrawItem(LPDRAWITEMSTRUCT dis) override;

  // The column's index, or -1 (nothing added) when memory runs out.
  int AddColumnInfo(LPCWSTR title, UINT format, UINT width, BOOL sortable);
  // Null outside 0 .. count - 1.
  CQVListColumnInfo* GetColumnInfo(int column);
  int GetColumnInfoCount() const { return static_cast<int>(m_columns.size()); }
  void ClearColumnInfoList() { m_columns.clear(); }

  // FALSE without declared columns, or when a column cannot be put in its place (no window is
  // left then). The extended list-view style becomes exStyle.
  BOOL Create(DWORD style, DWORD exStyle, CRect rect, CWnd* parent, UINT id);

  // Sorts by the column: with toggle the column moves on to its next state; FALSE for a column
  // that is not declared or not sortable.
  BOOL SortItems(int column, BOOL toggle);
  // Sorts again by the present state (after rows changed) and refreshes the arrows.
  BOOL SortItems();
  // Sorts with the caller's comparison of the rows' item data; FALSE without one.
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data);
  // While the list's rows are arranged: compares two rows by the places the sort gives them.
  static int SortProc(LPARAM first, LPARAM second, LPARAM list);
  // The first sorted column and its state; -1 when none is sorted.
  int GetSortColumn(int& state) const;

  // Shows the sort state in the header: the arrow on the sorted column. A list with a header of its
  // own shows it there instead.
  virtual void UpdateHeader();
  // The two header arrows, shared by every list; rebuilt when missing or forced.
  static void CreateSortIndicator(BOOL force);
  static CBitmap& SortArrow(BOOL descending) { return descending ? s_bmpSortDesc : s_bmpSortAsc; }

  int CountSelectedItem() const;
  // The n-th selected row in index order; -1 when n < 0 or fewer are selected.
  int GetSelectedItem(int n) const;
  BOOL IsItemSelected(int item) const;
  int CountCheckedItem() const;
  int GetCheckedItem(int n) const;
  BOOL IsItemChecked(int item) const;

protected:
  // The text a row sorts by in the column, blanks around it or not: the list's own text unless a
  // derived list has it at hand. It may lie in `scratch`, and is read before the next is asked for.
  virtual std::u16string_view GetSortText(int item, int column, std::u16string& scratch) const;
  // How many rows from `item` on sort by the same text in the column as `item`, as far as the list
  // knows without making their texts (as the rows of one group share the group's name): at least
  // 1, and 1 unless a derived list knows better.
  virtual int GetSortTextRun(int item, int column) const { return 1; }
  // Puts the rows in sorted order: `order` holds the rows' places before the sort in the order they
  // take, and is empty when no row moves. The window's own sort unless a derived list keeps its
  // rows itself.
  virtual BOOL ArrangeRows(std::vector<uint32_t> order);
  // Rows that stay neighbours in a sort: those of places first .. first + count - 1 before it.
  struct RowRange {
    uint32_t first;
    uint32_t count;
  };
  // Puts the rows in sorted order when they move in long runs (as the batches of a search's hits
  // do in a sort by batch): `ranges` holds the runs in the order they take, and is never empty. As
  // ArrangeRows with every row's place unless a derived list keeps such an order as it is.
  virtual BOOL ArrangeRowRanges(const std::vector<RowRange>& ranges);

  BOOL OnColumnClick(UINT id, NMHDR* nmhdr, LRESULT* result);
  void OnSysColorChange();
  void OnSetFocus(CWnd* old);
  void OnKillFocus(CWnd* next);
  DECLARE_MESSAGE_MAP()

private:
  // The rows in sorted order by the texts of the column: none when no row moves, else in `ranges`
  // when they move in runs of many rows each, else in `places`.
  struct SortedRows {
    std::vector<uint32_t> places;
    std::vector<RowRange> ranges;
  };
  SortedRows SortedOrder(int column, int count, bool descending) const;
  // Sorts the rows by the texts of the sorted column, if any, in its state.
  BOOL SortByTexts();
  // The rows whose look depends on the focus, when the focus comes from or goes to outside the list.
  void RedrawFocusDependentRows(CWnd* other);

  std::vector<std::unique_ptr<CQVListColumnInfo>> m_columns;
  // While the window's own sort arranges the rows: by row, its place after the sort.
  std::vector<uint32_t> m_sortPlaceOfRow;
  // Unselected owner-drawn rows are filled with it; the system's colour when the list was made,
  // taken again when the system's colours change.
  COLORREF m_clrTextBk { ::GetSysColor(COLOR_WINDOW) };
  BOOL m_bOwnerDraw { FALSE };

  static inline CBitmap s_bmpSortAsc;
  static inline CBitmap s_bmpSortDesc;
};
#pragma GCC visibility pop
