#pragma once
// The list of the search results: one row per hit document, its batch's display name, its number
// and its values of the query's fields. It is a sortable list: a click on a column header sorts by
// that column ascending, a second click descending, and numbers and dates sort as such.
//
// A row is little more than its document: the list's window keeps no row of its own (it is an
// owner-data list that is told how many rows there are), and a row's texts are made from its
// document's line when the list shows or sorts them. The list holds its rows as runs of the
// plant's results of one batch, and makes a row's object only when a caller asks for the row. So
// listing every document of a large store costs the list window's eight bytes a row beside the
// hits' lines the search keeps anyway, and four bytes more a row once a sort moved the rows one by
// one; a sort that moves them in long runs (by batch) keeps eight bytes a run (a sort takes more
// while it runs: the sort keys of the column's texts).

#include "viewer/search/CSortListCtrl.h"
#include "viewer/model/CIBSBlockMemory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDPXStringList;
class CIBSBatch;
class CIBSDocument;
class CIBSPlant;

// What the rows of one batch share: its display name and the places of the list's fields in it
// (-1 for a field the batch lacks).
struct CResultColumns {
  const CIBSBatch* batch { nullptr };
  CString batchName;
  std::vector<int> fields;
};

class CResultRow : public CObject {
  DECLARE_DYNAMIC(CResultRow)
public:
  // The row of a hit on its own: the display name of its batch, its number and its values of the
  // batch's fields `fields`. It keeps a copy of name and fields; the document must outlive it.
  CResultRow(const CString& batchName, const CIBSDocument& document, const std::vector<int>& fields);
  // The row of a hit among the rows of its batch, which share `columns`; both must outlive it.
  CResultRow(const CResultColumns& columns, const CIBSDocument& document);
  ~CResultRow() override;

  CString GetBatchName() const { return GetText(0); }
  CString GetDocumentNumber() const { return GetText(1); }
  // Column 0 the batch, 1 the number, from 2 on the values; empty for a column the row lacks.
  CString GetText(int column) const;
  // Appends the column's text to `text`: the value is widened from the line as it stands.
  void AppendText(int column, std::u16string& text) const { AppendText(*m_pColumns, *m_pDocument, column, text); }
  // The same for the row of `document` among the rows that share `columns`.
  static void AppendText(const CResultColumns& columns, const CIBSDocument& document, int column, std::u16string& text);
  const CIBSDocument& GetDocument() const { return *m_pDocument; }

private:
  const CIBSDocument* m_pDocument;
  const CResultColumns* m_pColumns;
  std::unique_ptr<CResultColumns> m_pOwnColumns;  // for a row on its own
};

class CResultListCtrl : public CSortListCtrl {
  DECLARE_DYNAMIC(CResultListCtrl)
public:
  enum { kColumnWidth = 100 };

  CResultListCtrl();
  ~CResultListCtrl() override;

  // The list's window is made as an owner-data list, whatever the style says.
  BOOL Create(DWORD style, DWORD exStyle, CRect rect, CWnd* parent, UINT id);

  // Declares the batch and number columns; with a window, puts them in it as well.
  BOOL SetFixedColumns(LPCWSTR batchTitle, LPCWSTR numberTitle);
  // Appends one column per name after the fixed two.
  BOOL AddFieldColumns(const CDPXStringList& names);
  // Removes every row and every column after the first two.
  void Clear();
  // Appends a row per result of the plant, in the order of the results, with the values of the
  // fields `names`. The rows hold the plant's documents: once its results change
  // (CIBSPlant::GetResultsStamp) the list shows empty rows until it is cleared. FALSE when memory
  // runs out: the rows before stay.
  BOOL AddResults(const CIBSPlant& plant, const CDPXStringList& names);
  // The row at a place of the list; null for a place it lacks or a row whose document went. The
  // row is made when first asked for and stays the list's until it is cleared.
  CResultRow* GetRow(int item) const;

  // Sorts by the column, ascending or descending; FALSE for a column the list lacks. The sort starts
  // from the results' order: rows of equal texts stand in the results' order either way.
  BOOL SortByColumn(int column, BOOL ascending);
  // The sorted column (-1: none) and its direction.
  int GetSortColumn(BOOL& ascending) const;
  // Switches between one and many selected rows.
  void SetMultiSelect(BOOL multi);

protected:
  std::u16string_view GetSortText(int item, int column, std::u16string& scratch) const override;
  // The rows of one batch next to each other share its name, and its empty value of a field it lacks.
  int GetSortTextRun(int item, int column) const override;
  BOOL ArrangeRows(std::vector<uint32_t> order) override;
  BOOL ArrangeRowRanges(const std::vector<RowRange>& ranges) override;
  BOOL OnColumnClick(UINT id, NMHDR* nmhdr, LRESULT* result);
  void OnGetDispInfo(NMHDR* nmhdr, LRESULT* result);
  void OnDeleteAllItems(NMHDR* nmhdr, LRESULT* result);
  DECLARE_MESSAGE_MAP()

private:
  // Neighbouring rows as added, of neighbouring results of one batch: rows first, first + 1, ...
  // are the results result, result + 1, ... of the plant.
  struct RowRun {
    uint32_t first { 0 };
    uint32_t result { 0 };
    const CResultColumns* columns { nullptr };
  };

  // From list place `place` on, up to the next one's place, the rows as added from `first` on.
  struct PlacedRange {
    uint32_t place { 0 };
    uint32_t first { 0 };
  };

  // Puts the rows back in the order they were added, their selection with them.
  void ReturnToResultOrder();
  template <class PlaceOf>
  void MoveSelection(PlaceOf placeOf);
  // Whether the documents of the rows are still the plant's.
  bool RowsCurrent() const;
  // The row as added at a place of the list; false for a place the list lacks.
  bool RowAt(int item, uint32_t& row) const;
  // The range of a place of the list, when the rows are in ranges; asked for place after place, the
  // last one found is looked at first.
  const PlacedRange& RangeOf(uint32_t place) const;
  uint32_t RangeEnd(const PlacedRange& range) const;
  // The run of a row as added; the runs are asked for row after row, so the last one found is
  // looked at first.
  const RowRun& RunOf(uint32_t row) const;
  uint32_t RunEnd(const RowRun& run) const;
  // The document of a row as added, with its run; null while the rows are not current.
  const CIBSDocument* DocumentOf(uint32_t row, const RowRun*& run) const;

  const CIBSPlant* m_pPlant { nullptr };
  uint64_t m_nStamp { 0 };
  std::vector<std::unique_ptr<CResultColumns>> m_columnSets;
  std::vector<RowRun> m_runs;
  uint32_t m_nAdded { 0 };
  mutable size_t m_nLastRun { 0 };
  // The rows as added in list order, place by place or (after a sort that moved them in long runs)
  // range by range; both empty while the list shows them in the order they were added.
  std::vector<uint32_t> m_order;
  std::vector<PlacedRange> m_ranges;
  mutable size_t m_nLastRange { 0 };
  // The rows callers asked for, in large blocks, and by row as added its place among them plus 1
  // (0 while not made); both are made with the first row asked for.
  mutable CIBSBlockList<CResultRow, 4096> m_rows;
  mutable std::vector<uint32_t> m_madeRows;
  // The text of the row the list asked for last, made here so that asking takes no memory anew.
  mutable std::u16string m_text;
};
