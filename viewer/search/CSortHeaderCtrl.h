#pragma once
// CSortHeaderCtrl: the header of the results list. It draws its owner-drawn items itself: the
// title on the button face, and on the sorted column a triangle near the right edge (beside or
// above the title where the title needs the room), pointing up for ascending and down for
// descending order, with lit and shaded edges as a raised button has.

#include "platform/ui/afx/CHeaderCtrl.h"

class CSortHeaderCtrl : public CHeaderCtrl {
public:
  CSortHeaderCtrl() = default;

  // The sorted column (-1: none) and its direction. With a window, the column's item becomes
  // owner-drawn and the header is repainted.
  void SetSortState(int column, BOOL ascending);
  int GetSortColumn() const { return m_nSortColumn; }
  BOOL IsAscending() const { return m_bAscending; }

  void DrawItem(LPDRAWITEMSTRUCT dis) override;

private:
  // The triangle filling `area`.
  void DrawTriangle(CDC& dc, const CRect& area) const;

  int m_nSortColumn { -1 };
  BOOL m_bAscending { TRUE };
};
