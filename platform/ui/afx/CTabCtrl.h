/*
 * Wraps a tab control window: each method sends one TCM_ message with the index in wParam and
 * casts the answer back.
 */
#pragma once
#pragma GCC visibility push(default)
// CTabCtrl: a tab control.

#include "platform/ui/afx/CWnd.h"
#include "platform/ui/comctl/commctrl.h"

class CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)
public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_TABCONTROLW, nullptr, style, rect, parent, id);
  }
  int InsertItem(int index, LPCWSTR text) {
    // Only the text is read, since the mask is TCIF_TEXT. iImage -1 means no image, and the answer
    // is the new tab's index, or -1.
    TCITEMW item {TCIF_TEXT, 0, 0, const_cast<LPWSTR>(text), 0, -1, 0};
    return static_cast<int>(SendMessage(TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
  }
  BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(index))); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
  int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
  int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
  // Answers the tab selected before. The control sends no TCN_SELCHANGING or TCN_SELCHANGE for
  // this change.
  int SetCurSel(int index) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index))); }
  BOOL GetItemRect(int index, LPRECT rect) const {
    return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
  }
  // TRUE grows a display area into the window rectangle that holds it. FALSE shrinks a window
  // rectangle to the area where a page goes.
  void AdjustRect(BOOL larger, LPRECT rect) { SendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(rect)); }
};
#pragma GCC visibility pop
