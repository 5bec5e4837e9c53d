#include "viewer/search/CSortHeaderCtrl.h"

#include "platform/gdi/CBrush.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CPen.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/win/winctrl.h"

#include <algorithm>
#include <array>
#include <string>

void CSortHeaderCtrl::SetSortState(int column, BOOL ascending) {
  m_nSortColumn = column;
  m_bAscending = ascending;
  if (!GetSafeHwnd()) return;
  // Only the sorted item is drawn here; one sorted before goes back to the control's own look, so
  // that the grey face marks the sorted column alone, in this list and in the next search's.
  for (int i = 0; i < GetItemCount(); ++i) {
    HDITEMW item {};
    item.mask = HDI_FORMAT;
    GetItem(i, &item);
    const int fmt = i == column ? (item.fmt & ~(HDF_BITMAP | HDF_BITMAP_ON_RIGHT)) | HDF_OWNERDRAW
                                : (item.fmt & ~HDF_OWNERDRAW) | HDF_STRING;
    if (fmt == item.fmt) continue;
    item.fmt = fmt;
    SetItem(i, &item);
  }
  Invalidate();
}

// Widths are in spaces of the header's font, so that the triangle grows with the text.
void CSortHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT dis) {
  if (!dis) return;
  CDC* dc = CDC::FromHandle(dis->hDC);
  const CRect item(dis->rcItem);
  dc->FillSolidRect(&item, ::GetSysColor(COLOR_BTNFACE));

  WCHAR title[260] {};
  HDITEMW description {};
  description.mask = HDI_TEXT | HDI_FORMAT;
  description.pszText = title;
  description.cchTextMax = 260;
  GetItem(static_cast<int>(dis->itemID), &description);

  const int space = dc->GetTextExtent(u" ", 1).cx;
  const bool sorted = static_cast<int>(dis->itemID) == m_nSortColumn;
  // The title keeps its room. The triangle stands at the right; where the title needs that room it
  // moves up beside the title, and where even that is too little, small above the title's middle
  // (the margins narrowing as far as the title needs). Only a title wider than the item is cut short.
  CRect text(item.left + 2 * space, item.top, item.right - 2 * space, item.bottom);
  CRect arrow(item.right - 5 * space, item.top + 2 * space - 1, item.right - 3 * space, item.bottom - 2 * space);
  if (sorted) {
    const int titleWidth = dc->GetTextExtent(title, static_cast<int>(std::char_traits<char16_t>::length(title))).cx;
    const int beside = item.left + 3 * space + titleWidth;  // a space after the title
    if (beside > arrow.left && beside <= item.right - 3 * space) {
      arrow.OffsetRect(beside - arrow.left, 0);
    } else if (beside > arrow.left && titleWidth <= item.Width() - 2) {
      // The margins give way before the title does.
      const int margin = std::min(2 * space, (item.Width() - titleWidth) / 2);
      text = CRect(item.left + margin, item.top, item.right - margin, item.bottom);
      const int middle = (text.left + text.left + titleWidth) / 2;
      arrow = CRect(middle - space, item.top + 1, middle + space, item.top + 1 + space);
    } else if (beside > arrow.left) {
      arrow.OffsetRect(item.right - 3 * space - arrow.left, 0);
    }
    if (arrow.top > item.top + 1) text.right = arrow.left - space;
  }
  if (dis->itemState & ODS_SELECTED) text.OffsetRect(1, 2);  // pressed
  const int align = description.fmt & HDF_JUSTIFYMASK;
  const UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX |
                      (align == HDF_CENTER ? DT_CENTER : align == HDF_RIGHT ? DT_RIGHT : DT_LEFT);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  dc->DrawText(title, -1, &text, format);
  dc->SetBkMode(oldMode);
  if (sorted) DrawTriangle(*dc, arrow);
}

void CSortHeaderCtrl::DrawTriangle(CDC& dc, const CRect& area) const {
  const int left = area.left, right = area.right, middle = (left + right) / 2, top = area.top, bottom = area.bottom;
  CPen light(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
  CPen shadow(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
  CPen* old = dc.SelectObject(&shadow);
  // Filled dark: its edges alone, one lit and one shaded, all but vanish on the face colour.
  CBrush fill(::GetSysColor(COLOR_3DDKSHADOW));
  CBrush* oldBrush = dc.SelectObject(&fill);
  const std::array<POINT, 3> corners = m_bAscending ? std::array<POINT, 3> {{{middle, top}, {left, bottom}, {right, bottom}}}
                                        : std::array<POINT, 3> {{{left, top}, {right, top}, {middle, bottom}}};
  dc.Polygon(corners.data(), 3);
  dc.SelectObject(oldBrush);
  if (m_bAscending) {
    // Up: the left side in shadow, the right side and the base lit.
    dc.MoveTo(middle, top);
    dc.LineTo(left, bottom);
    dc.SelectObject(&light);
    dc.LineTo(right, bottom);
    dc.LineTo(middle, top);
  } else {
    // Down: the top and the left side in shadow, the right side lit.
    dc.MoveTo(right, top);
    dc.LineTo(left, top);
    dc.LineTo(middle, bottom);
    dc.SelectObject(&light);
    dc.LineTo(right, top);
  }
  dc.SelectObject(old);
}
