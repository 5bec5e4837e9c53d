#pragma once
// CSortListCtrl: the sortable report list of the viewer's results. It is the framework's sortable
// list (rows sort by the texts of a column, numbers and dates by value) whose header is a
// CSortHeaderCtrl: the sorted column shows a drawn triangle instead of the framework's arrows.

#include "framework/dialogs/CQVListCtrl.h"
#include "viewer/search/CSortHeaderCtrl.h"

class CSortListCtrl : public CQVListCtrl {
public:
  CSortListCtrl() = default;

  // The list as the framework makes it, its header then taken over by the sort header; FALSE
  // when either fails (no window is left then).
  BOOL Create(DWORD style, DWORD exStyle, CRect rect, CWnd* parent, UINT id);
  CSortHeaderCtrl& GetSortHeader() { return m_header; }

  // Tells the sort header the sorted column and its direction.
  void UpdateHeader() override;

private:
  CSortHeaderCtrl m_header;
};
