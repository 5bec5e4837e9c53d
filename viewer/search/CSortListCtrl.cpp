/*
 * Makes the framework's list, subclasses its header with the sort header, and hands that header
 * the sorted column and direction so it draws the triangle.
 */
#include "viewer/search/CSortListCtrl.h"

BOOL CSortListCtrl::Create(DWORD style, DWORD exStyle, CRect rect, CWnd* parent, UINT id) {
  if (!CQVListCtrl::Create(style, exStyle, rect, parent, id)) return FALSE;
  const HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
  if (!header || !m_header.SubclassWindow(header)) {
    DestroyWindow();
    return FALSE;
  }
  UpdateHeader();
  return TRUE;
}

void CSortListCtrl::UpdateHeader() {
  if (!m_header.GetSafeHwnd()) return;
  int state = CQVListColumnInfo::stateNone;
  const int column = GetSortColumn(state);
  // Anything other than descending, stateNone included, is passed on as ascending.
  m_header.SetSortState(column, state != CQVListColumnInfo::stateDescending);
}
