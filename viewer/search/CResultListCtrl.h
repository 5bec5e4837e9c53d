#pragma once
// The list of the search results: one row per hit document, its batch's display name, its number
// and its values of the query's fields. It is a sortable list: a click on a column header sorts by
// that column ascending, a second click descending, and numbers and dates sort as such.
//
// A row is little more than its document: the list's window keeps no row of its own (it is an
// owner-data list that is told how many rows there are), and a row's texts are made from its
// document's line when the list shows or sorts them. So listing every document of a large store
// costs a few dozen bytes a row beside the hits' lines the search keeps anyway.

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
  void AppendText(int column, std::u16string& text) const;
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
  // fields `names`; none for a result without a batch. The rows hold the plant's documents: once
  // its results change (CIBSPlant::GetResultsStamp) the list shows empty rows until it is cleared.
  // FALSE when memory runs out: the rows before stay.
  BOOL AddResults(const CIBSPlant& plant, const CDPXStringList& names);
  // The row at a place of the list; null for a place it lacks or a row whose document went.
  CResultRow* GetRow(int item) const;

  // Sorts by the column, ascending or descending; FALSE for a column the list lacks.
  BOOL SortByColumn(int column, BOOL ascending);
  // The sorted column (-1: none) and its direction.
  int GetSortColumn(BOOL& ascending) const;
  // Switches between one and many selected rows.
  void SetMultiSelect(BOOL multi);

protected:
  CString GetSortText(int item, int column) const override;
  BOOL ArrangeRows(PFNLVCOMPARE compare, DWORD_PTR data) override;
  BOOL OnColumnClick(UINT id, NMHDR* nmhdr, LRESULT* result);
  void OnGetDispInfo(NMHDR* nmhdr, LRESULT* result);
  void OnDeleteAllItems(NMHDR* nmhdr, LRESULT* result);
  DECLARE_MESSAGE_MAP()

private:
  // Whether the documents of the rows are still the plant's.
  bool RowsCurrent() const;

  const CIBSPlant* m_pPlant { nullptr };
  uint64_t m_nStamp { 0 };
  std::vector<std::unique_ptr<CResultColumns>> m_columnSets;
  // The rows in the order they were added, in large blocks; m_order holds them in list order.
  CIBSBlockList<CResultRow, 4096> m_rows;
  std::vector<uint32_t> m_order;
  // The text of the row the list asked for last, made here so that asking takes no memory anew.
  mutable std::u16string m_text;
};
