/*
 * Wraps a header control window: Create makes a window of the WC_HEADERW class, and each item
 * method sends one header message to it. The index goes in wParam, the item or rectangle pointer
 * goes in lParam, and the answer is cast back to int or BOOL. The mask in an HDITEMW picks which
 * of its fields are read or filled.
 */
#pragma once
#pragma GCC visibility push(default)
// CHeaderCtrl: a header control (a report list's, through CListCtrl::GetHeaderCtrl).

#include "platform/ui/afx/CWnd.h"
#include "platform/ui/comctl/commctrl.h"

class CHeaderCtrl : public CWnd {
  DECLARE_DYNAMIC(CHeaderCtrl)
public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_HEADERW, nullptr, style, rect, parent, id);
  }
  int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
  // The answer is the index the new item took, or -1 when it could not be inserted.
  int InsertItem(int index, HDITEMW* item) {
    return static_cast<int>(SendMessage(HDM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
  }
  BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(HDM_DELETEITEM, static_cast<WPARAM>(index))); }
  // Set item->mask before the call: only the fields it names are filled.
  BOOL GetItem(int index, HDITEMW* item) const {
    return static_cast<BOOL>(SendMessage(HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
  }
  BOOL SetItem(int index, HDITEMW* item) {
    return static_cast<BOOL>(SendMessage(HDM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
  }
  // The rectangle is in the header's own client coordinates.
  BOOL GetItemRect(int index, LPRECT rect) const {
    return static_cast<BOOL>(SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
  }

  // Owner-drawn items (HDF_OWNERDRAW) draw here.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}

protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
#pragma GCC visibility pop
