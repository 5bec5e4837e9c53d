#pragma once
// The list of the search results: one row per hit document, its batch's display name, its number
// and its values of the query's fields. It is a sortable list: a click on a column header sorts by
// that column ascending, a second click descending, and numbers and dates sort as such. The rows'
// texts are given to the list when it shows them, not stored in it.

#include "viewer/search/CSortListCtrl.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDPXStringList;
class CIBSDocument;

class CResultRow : public CObject {
  DECLARE_DYNAMIC(CResultRow)
public:
  // The row of a hit: the display name of its batch, its number and its values of the batch's
  // fields `fields` (-1 for a field the batch lacks), read from its line without a string each.
  CResultRow(const CString& batchName, const CIBSDocument& document, const std::vector<int>& fields);
  ~CResultRow() override = default;

  CString GetBatchName() const { return CString(GetTextView(0)); }
  CString GetDocumentNumber() const { return CString(GetTextView(1)); }
  // Column 0 the batch, 1 the number, from 2 on the values; empty for a column the row lacks.
  CString GetText(int column) const { return CString(GetTextView(column)); }
  std::u16string_view GetTextView(int column) const;

private:
  // A text is begun by leaving room for its length, which EndText writes there once the text
  // from `at` on is whole.
  size_t BeginText();
  void EndText(size_t at);
  void AddText(std::u16string_view text);

  // The texts in column order, each after its length in two units (low, high), in one piece: a
  // search of hundreds of thousands of hits makes and frees two blocks a row, not one a text.
  std::u16string m_texts;
};

class CResultListCtrl : public CSortListCtrl {
  DECLARE_DYNAMIC(CResultListCtrl)
public:
  enum { kColumnWidth = 100 };

  CResultListCtrl() = default;
  ~CResultListCtrl() override;

  // Declares the batch and number columns; with a window, puts them in it as well.
  BOOL SetFixedColumns(LPCWSTR batchTitle, LPCWSTR numberTitle);
  // Appends one column per name after the fixed two.
  BOOL AddFieldColumns(const CDPXStringList& names);
  // Removes every row and every column after the first two.
  void Clear();
  // Appends the rows (null ones left out); the list owns them from here on. FALSE when one
  // cannot be added: the rows before it stay.
  BOOL AddRows(std::vector<std::unique_ptr<CResultRow>> rows);
  CResultRow* GetRow(int item) const;

  // Sorts by the column, ascending or descending; FALSE for a column the list lacks.
  BOOL SortByColumn(int column, BOOL ascending);
  // The sorted column (-1: none) and its direction.
  int GetSortColumn(BOOL& ascending) const;
  // Switches between one and many selected rows.
  void SetMultiSelect(BOOL multi);

protected:
  CString GetSortText(int item, int column) const override;
  BOOL OnColumnClick(UINT id, NMHDR* nmhdr, LRESULT* result);
  void OnGetDispInfo(NMHDR* nmhdr, LRESULT* result);
  void OnDeleteAllItems(NMHDR* nmhdr, LRESULT* result);
  DECLARE_MESSAGE_MAP()

private:
  std::vector<std::unique_ptr<CResultRow>> m_rows;
};
