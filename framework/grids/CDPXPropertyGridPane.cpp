// The row pane: painting the displayed rows double-buffered, hit testing, mouse and keys, divider
// dragging and scrolling.

#include "framework/grids/CDPXPropertyGridPane.h"

#include "framework/grids/CDPXPropertyGrid.h"
#include "framework/grids/CDPXPropertyGridItem.h"
#include "framework/grids/GridPainting.h"
#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/win/winctrl.h"
#include "platform/ui/win/windc.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDPXPropertyGridPane, CWnd)

BEGIN_MESSAGE_MAP(CDPXPropertyGridPane, CWnd)
  ON_WM_SETCURSOR()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_KEYDOWN()
  ON_WM_VSCROLL()
  ON_WM_MOUSEWHEEL()
  ON_WM_GETDLGCODE()
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

namespace {
// The high bit of GetKeyState is set while the key is held, so Shift and Control can be read as
// modifiers inside WM_KEYDOWN.
bool KeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }
}  // namespace

// Both cursors are shared system cursors, loaded once per Create and used by OnSetCursor for
// divider and expand-box hits.
BOOL CDPXPropertyGridPane::Create(CWnd* parent) {
  m_sizeCursor = LoadCursorW(nullptr, IDC_SIZEWE);
  m_handCursor = LoadCursorW(nullptr, IDC_HAND);
  // CS_DBLCLKS is needed for OnLButtonDblClk to receive anything; without it a double click
  // arrives as two button-downs.
  LPCWSTR cls = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursorW(nullptr, IDC_ARROW));
  return CreateEx(0, cls, u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL, CRect(0, 0, 0, 0), parent,
                  CDPXPropertyGrid::kPaneId);
}

// ---- Hit testing ---------------------------------------------------------------------------------

CDPXPropertyGridRow* CDPXPropertyGridPane::RowFromPoint(CPoint point) {
  // Row positions are kept in content coordinates, so the client point is shifted by the scroll
  // position: scrolled to 40, a click at y 10 looks for content y 50.
  const int y = point.y + m_grid->GetScrollPosition();
  const auto& rows = m_grid->GetDisplayedRows();
  // Rows lie in display order with rising y: the first row that ends below y holds it.
  auto at = std::upper_bound(rows.begin(), rows.end(), y, [](int value, const CDPXPropertyGridRow* row) {
    // The search needs the displayed rows in rising order of their bottoms; for rows at 0..20 and
    // 20..40, y 25 stops at the second row.
    return value < row->GetPosition().y + row->GetHeight();
  });
  // A y past the last row, or in a gap above the found row, hits no row.
  if (at == rows.end() || y < (*at)->GetPosition().y) return nullptr;
  return *at;
}

int CDPXPropertyGridPane::HitTest(CPoint point, CDPXPropertyGridRow** rowOut, int* dividerOut) {
  CDPXPropertyGridRow* row = RowFromPoint(point);
  if (rowOut) *rowOut = row;
  if (!row) return kHitNothing;
  // Only non-top-level rows have dividers and cells; on top-level rows the dividers are not
  // hit-tested.
  const BOOL below = !row->IsTopLevel();
  if (below) {
    const std::vector<int>& dividers = m_grid->GetDividers();
    for (size_t i = 0; i < dividers.size(); ++i) {
      // With a divider at 200, any x from 195 to 205 is on it; dividers are tested before the
      // expand box and the cells, so they win.
      if (point.x >= dividers[i] - kDividerTolerance && point.x <= dividers[i] + kDividerTolerance) {
        if (dividerOut) *dividerOut = static_cast<int>(i);
        return kHitDivider;
      }
    }
  }
  // The expand box is stored in content coordinates (see PaintExpandBox), so only y is shifted.
  const CPoint content(point.x, point.y + m_grid->GetScrollPosition());
  CRect box = row->GetExpandBox();
  box.InflateRect(0, 0, 1, 1);  // the hit rectangle includes its right and bottom edges
  // Rows without children have an empty box, so the box test is skipped for them.
  if (row->GetFirstChild() && box.PtInRect(content)) return kHitBox;
  if (row->GetType() == CDPXPropertyGridRow::kHeader) return kHitHeader;
  // The cells start only past the content left plus the tolerance; a child row with children hit
  // nearer the left becomes kHitChildren instead.
  if (below && point.x > m_grid->GetContentLeft() + kDividerTolerance) return kHitCells;
  if (row->GetFirstChild()) return kHitChildren;
  return kHitNothing;
}

// The dividers are expected in rising order: with {100, 200}, x 50 gives 0, x 150 gives 1 and x
// 250 gives 2; an x exactly on a divider belongs to the column to its right.
int CDPXPropertyGridPane::GetColumnAt(int x) const {
  const std::vector<int>& dividers = m_grid->GetDividers();
  if (dividers.empty()) return -1;
  for (size_t i = 0; i < dividers.size(); ++i) {
    if (x < dividers[i]) return static_cast<int>(i);
  }
  return static_cast<int>(dividers.size());
}

// ---- Scrolling -----------------------------------------------------------------------------------

void CDPXPropertyGridPane::UpdateScrollRange() {
  // Before the window exists there is no scroll bar to set; the grid's position stays as it is.
  if (!GetSafeHwnd()) return;
  CRect client;
  GetClientRect(&client);
  SCROLLINFO info {};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  info.nMin = 0;
  info.nMax = m_grid->GetContentHeight();
  // Example: content 500 and client height 199 give a page of 200 and a largest position of 300,
  // so a stored position of 400 drops to 300.
  info.nPage = static_cast<UINT>(client.Height() + 1);
  SetScrollInfo(SB_VERT, &info, TRUE);
  // Content that shrank (rows deleted or collapsed) must not leave the view scrolled past its end.
  const int limit = std::max(0, info.nMax - static_cast<int>(info.nPage));
  const int position = info.nMax < static_cast<int>(info.nPage) ? 0 : std::min(m_grid->m_scrollPos, limit);
  // The bar is touched only when the stored position or the bar's own position differs; repainting
  // the rows is left to the caller.
  if (position != m_grid->m_scrollPos || GetScrollPos(SB_VERT) != position) {
    m_grid->m_scrollPos = position;
    SetScrollPos(SB_VERT, position, TRUE);
  }
}

// The range is read back from the bar, so it relies on UpdateScrollRange having set it; the
// std::max keeps the upper bound no lower than nMin when the content is shorter than a page, which
// std::clamp requires.
void CDPXPropertyGridPane::ScrollTo(int position) {
  SCROLLINFO info {};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  GetScrollInfo(SB_VERT, &info);
  const int page = static_cast<int>(info.nPage);
  position = std::clamp(position, info.nMin, std::max(info.nMin, info.nMax - page));
  m_grid->m_scrollPos = position;
  SetScrollPos(SB_VERT, position, TRUE);
  // Repainting at once lets the rows follow the thumb while it is dragged.
  Invalidate();
  UpdateWindow();
}

void CDPXPropertyGridPane::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
  SetFocus();
  CRect client;
  GetClientRect(&client);
  // The page matches the nPage given to the bar in UpdateScrollRange.
  const int page = client.Height() + 1;
  int position = m_grid->GetScrollPosition();
  switch (code) {
  case SB_LINEUP: position -= CDPXPropertyGrid::kScrollLine; break;
  case SB_LINEDOWN: position += CDPXPropertyGrid::kScrollLine; break;
  case SB_PAGEUP: position -= page; break;
  case SB_PAGEDOWN: position += page; break;
  // Every other code, SB_THUMBPOSITION and SB_ENDSCROLL included, leaves the position as it was,
  // and ScrollTo then just repaints.
  case SB_THUMBTRACK: position = static_cast<int>(pos); break;
  default: break;
  }
  ScrollTo(position);
}

BOOL CDPXPropertyGridPane::OnMouseWheel(UINT flags, short delta, CPoint point) {
  CRect client;
  GetClientRect(&client);
  int minPos = 0, maxPos = 0;
  GetScrollRange(SB_VERT, &minPos, &maxPos);
  // Without more range than the client height there is nothing to scroll; the message still counts
  // as handled.
  if (maxPos - minPos < client.Height()) return TRUE;
  SetFocus();
  // Only the sign of delta matters: each wheel message scrolls one kScrollLine, whatever its size.
  OnVScroll(delta < 0 ? SB_LINEDOWN : SB_LINEUP, 0, nullptr);
  return TRUE;
}

void CDPXPropertyGridPane::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // Showing or hiding the scroll bar resizes the pane again; once is enough.
  if (m_inSize) return;
  // The nested WM_SIZE that the scroll bar causes sees m_inSize set and only resizes; this outer
  // call repaints afterwards.
  m_inSize = true;
  UpdateScrollRange();
  m_inSize = false;
  Invalidate();
  UpdateWindow();
}

// The pane wants every key, so Tab, Enter and the arrows reach OnKeyDown instead of moving the
// dialog focus.
UINT CDPXPropertyGridPane::OnGetDlgCode() { return DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS; }

// ---- Mouse ---------------------------------------------------------------------------------------

BOOL CDPXPropertyGridPane::OnSetCursor(CWnd* wnd, UINT hit, UINT message) {
  // Outside the client area, and for every other hit code, the class's arrow cursor from Create
  // applies.
  if (hit == HTCLIENT) {
    CPoint point;
    GetCursorPos(&point);
    ScreenToClient(&point);
    const int code = HitTest(point);
    if (code == kHitDivider) {
      SetCursor(m_sizeCursor);
      return TRUE;
    }
    if (code == kHitBox) {
      SetCursor(m_handCursor);
      return TRUE;
    }
  }
  return CWnd::OnSetCursor(wnd, hit, message);
}

void CDPXPropertyGridPane::ToggleExpanded(CDPXPropertyGridRow* row, BOOL expanded) {
  // A nonzero Notify result is the owner's veto, and it leaves the row unchanged.
  if (!row->GetFirstChild() || m_grid->Notify(CDPXPropertyGrid::kNotifyExpand, row, nullptr)) return;
  row->SetExpanded(expanded);
  m_grid->LayoutChanged();
  UpdateScrollRange();
  Invalidate();
  UpdateWindow();
  // Collapsing may hide the current row, so the check runs last, after the layout and the display
  // list have been rebuilt.
  CheckCurrentRow();
}

void CDPXPropertyGridPane::CheckCurrentRow() {
  CDPXPropertyGridRow* current = m_grid->GetCurrentRow();
  if (!current || m_grid->IsDisplayed(current)) return;
  current->SetSelected(FALSE);
  // The current row is cleared directly rather than through SetCurrentRow, and the owner hears of
  // it with a null row.
  m_grid->m_currentRow = nullptr;
  m_grid->Notify(CDPXPropertyGrid::kNotifyCurrentRow, nullptr, nullptr);
  Invalidate();
  UpdateWindow();
}

void CDPXPropertyGridPane::OnLButtonDown(UINT flags, CPoint point) {
  if (!m_grid->IsWindowEnabled()) return;
  // The click is reported before anything else, even on empty space or while editing.
  m_grid->Notify(CDPXPropertyGrid::kNotifyClick, nullptr, nullptr);
  // The row under the point is found before the focus ends an open edit: an edited new-entry row
  // then gets a successor, and the rows below it move down under the point.
  CDPXPropertyGridRow* row = nullptr;
  int divider = -1;
  int code = HitTest(point, &row, &divider);
  SetFocus();
  // The owner may have dropped the row when it heard of the edit's end: only a row still shown is kept.
  const auto& shown = m_grid->GetDisplayedRows();
  if (row && std::find(shown.begin(), shown.end(), row) == shown.end()) code = HitTest(point, &row, &divider);
  if (code == kHitHeader) return;
  if (code == kHitDivider) {
    // The owner can veto the drag; otherwise the capture keeps mouse moves and the button-up
    // coming while the cursor is outside the pane.
    if (m_grid->Notify(CDPXPropertyGrid::kNotifyDividerDrag, nullptr, nullptr)) return;
    m_dragging = 1;
    SetCapture();
    m_dragDivider = divider;
    // The bar starts on the divider's current x, so it does not jump before the first move.
    m_dragX = m_grid->GetDividers()[static_cast<size_t>(divider)];
    Invalidate();
    UpdateWindow();
    return;
  }
  if (code == kHitBox) {
    // The box toggles without changing the selection or the current row.
    ToggleExpanded(row, !row->IsExpanded());
    return;
  }
  if (row) {
    // Only one row is selected at a time.
    m_grid->ClearSelection();
    row->SetSelected(TRUE);
    // The owner is told before SetCurrentRow, so the grid still reports the previous current row
    // while the owner handles the notification.
    if (row != m_grid->GetCurrentRow()) m_grid->Notify(CDPXPropertyGrid::kNotifyCurrentRow, row, nullptr);
    // The row becomes current before its editor opens, so that the editor sits where the row is
    // shown once it has been scrolled into view.
    m_grid->SetCurrentRow(row);
    if (code == kHitCells && !row->IsTopLevel()) {
      m_grid->Notify(CDPXPropertyGrid::kNotifyCellClick, row, nullptr);
      // Without dividers GetColumnAt gives -1, and BeginEditCell opens nothing for a missing or
      // read-only cell.
      row->BeginEditCell(GetColumnAt(point.x));
    }
  } else {
    // A click on no row clears the selection and the current row; the repaint waits for the next
    // WM_PAINT.
    m_grid->ClearSelection();
    m_grid->m_currentRow = nullptr;
    m_grid->Notify(CDPXPropertyGrid::kNotifyCurrentRow, nullptr, nullptr);
  }
  Invalidate();
}

void CDPXPropertyGridPane::OnMouseMove(UINT flags, CPoint point) {
  if (!m_dragging) return;
  // The bar follows the raw x; it is clamped only when the drag ends.
  m_dragX = point.x;
  Invalidate();
  UpdateWindow();
}

void CDPXPropertyGridPane::EndDrag(int x) {
  // Example with dividers {100, 200}: dragging divider 1 left to 110 stops at 125, and dragging
  // divider 0 right to 300 stops at 175. Only the side the divider moved towards is clamped.
  std::vector<int> dividers = m_grid->GetDividers();
  const size_t i = static_cast<size_t>(m_dragDivider);
  const int old = dividers[i];
  if (x < old) {
    const int first = m_grid->GetContentLeft() + kDividerGap;
    x = std::max(x, i == 0 ? first : dividers[i - 1] + kDividerGap);
  } else {
    CRect client;
    GetClientRect(&client);
    x = std::min(x, i + 1 < dividers.size() ? dividers[i + 1] - kDividerGap : client.right - kDividerGap);
  }
  m_grid->SetDivider(m_dragDivider, x);
  m_dragging = 0;
  m_dragDivider = -1;
  m_dragX = -1;
}

void CDPXPropertyGridPane::OnLButtonUp(UINT flags, CPoint point) {
  if (!m_dragging) return;
  // EndDrag clears m_dragging before ReleaseCapture sends WM_CAPTURECHANGED, so OnCaptureChanged
  // does not end the same drag a second time.
  EndDrag(point.x);
  ReleaseCapture();
  Invalidate();
  UpdateWindow();
}

void CDPXPropertyGridPane::OnCaptureChanged(CWnd* wnd) {
  // A drag whose capture was taken away ends where the bar was last shown.
  if (m_dragging && wnd != this) {
    EndDrag(m_dragX);
    Invalidate();
  }
  CWnd::OnCaptureChanged(wnd);
}

void CDPXPropertyGridPane::OnLButtonDblClk(UINT flags, CPoint point) {
  if (!m_grid->IsWindowEnabled()) return;
  m_grid->Notify(CDPXPropertyGrid::kNotifyDoubleClick, nullptr, nullptr);
  CDPXPropertyGridRow* row = nullptr;
  const int code = HitTest(point, &row);
  // A double click on a row without children does nothing. The first click of the pair has already
  // gone through OnLButtonDown.
  if (!row || !row->GetFirstChild()) return;
  if (code == kHitChildren || code == kHitBox) {
    ToggleExpanded(row, !row->IsExpanded());
  } else if (code == kHitDivider || (code == kHitCells && !row->IsTopLevel())) {
    return;
  } else {
    m_grid->ChangeCurrentRow(row);
  }
}

// ---- Keys ----------------------------------------------------------------------------------------

void CDPXPropertyGridPane::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (!m_grid->IsWindowEnabled()) return;
  CDPXPropertyGridRow* current = m_grid->GetCurrentRow();
  // Cell keys (Tab, Enter and the cell moves) act only when the current row is a child row.
  const BOOL below = current && !current->IsTopLevel();
  switch (key) {
  case VK_TAB:
    if (below) {
      if (KeyDown(VK_SHIFT)) m_grid->SelectPrevRow();
      else m_grid->SelectNextRow();
    }
    break;
  case VK_RETURN:
    // A row hidden in a collapsed group has no place for an editor.
    if (below && m_grid->IsDisplayed(current)) current->BeginEditCell(current->GetCurrentCell());
    break;
  case VK_HOME: m_grid->SelectFirstRow(); break;
  case VK_END: m_grid->SelectLastRow(); break;
  case VK_LEFT:
  case VK_RIGHT: {
    // The owner's veto blocks the cell moves as well as the expanding. Left collapses an expanded
    // row and Right expands a collapsed one; any other case moves the current cell, e.g. Right on
    // an expanded row with children.
    if (!current || m_grid->Notify(CDPXPropertyGrid::kNotifyExpand, current, nullptr)) break;
    const BOOL left = key == VK_LEFT;
    if (current->GetFirstChild() && current->IsExpanded() == left) {
      // The owner has been asked already.
      current->SetExpanded(!left);
      m_grid->LayoutChanged();
      UpdateScrollRange();
      Invalidate();
      UpdateWindow();
      CheckCurrentRow();
    } else if (below) {
      if (left) current->PrevCell();
      else current->NextCell();
      Invalidate();
    }
    break;
  }
  case VK_UP:
    // Ctrl+Up and Ctrl+Down move the current row, which may be null at this point.
    if (KeyDown(VK_CONTROL)) m_grid->MoveRowUp(current);
    else m_grid->SelectPrevRow();
    break;
  case VK_DOWN:
    if (KeyDown(VK_CONTROL)) m_grid->MoveRowDown(current);
    else m_grid->SelectNextRow();
    break;
  case VK_DELETE:
    if ((m_grid->GetGridStyle() & CDPXPropertyGrid::kEditableList) && current &&
        current->GetType() != CDPXPropertyGridRow::kPlaceholder &&
        !m_grid->Notify(CDPXPropertyGrid::kNotifyDelete, current, nullptr)) {
      // The selection moves to the next row first, so it does not stay on the row that is then
      // deleted.
      m_grid->SelectNextRow();
      m_grid->DeleteRow(current);
    }
    break;
  case VK_F5:
  case VK_F6:
  case VK_F7:
    // F5, F6 and F7 are consecutive key codes, so they give sort keys 0, 1 and 2.
    m_grid->SortRows(nullptr, static_cast<int>(key - VK_F5));
    m_grid->Redraw();
    break;
  default: CWnd::OnKeyDown(key, repeat, flags); break;
  }
}

// ---- Painting ------------------------------------------------------------------------------------

void CDPXPropertyGridPane::OnPaint() {
  grid_painting::BufferedPaint paint(this);
  // When the buffered paint is not ready nothing is drawn at all.
  if (!paint.Ready()) return;
  CDC& memory = paint.DC();
  const CRect& client = paint.Client();
  const BOOL disabled = !m_grid->IsWindowEnabled();
  const COLORREF face = GetSysColor(COLOR_BTNFACE), window = GetSysColor(COLOR_WINDOW);
  // Layers: a face-coloured frame, a 2-pixel inset window area (face while disabled), then the
  // left-margin strip.
  memory.FillSolidRect(client, face);
  CRect inner = client;
  inner.DeflateRect(2, 2);
  memory.FillSolidRect(inner, disabled ? face : window);
  const BOOL faceMargin = disabled || (m_grid->GetGridStyle() & CDPXPropertyGrid::kFaceMargin);
  memory.FillSolidRect(CRect(0, 0, m_grid->GetLeftMargin(), client.Height()), faceMargin ? face : window);

  // The client clip applies to the rows only; the sunken edge and the drag bar are drawn after it
  // is restored, the bar last so it lies over everything.
  const int saved = memory.SaveDC();
  memory.IntersectClipRect(client);
  PaintRows(&memory, client);
  memory.RestoreDC(saved);
  CRect edge = client;
  memory.DrawEdge(&edge, BDR_SUNKENOUTER, BF_RECT);
  if (m_dragging) PaintDragBar(&memory, client);
}

void CDPXPropertyGridPane::PaintRows(CDC* dc, const CRect& client) {
  // Only the rows in view are painted: the time a paint takes does not grow with the row count.
  const int top = m_grid->GetScrollPosition();
  const auto& rows = m_grid->GetDisplayedRows();
  // Example: scrolled to 100 with a client height of 200, rows whose bottom is past 100 and whose
  // top is above 300 are painted. Each row gets its content y and subtracts the scroll position
  // itself.
  auto at = std::upper_bound(rows.begin(), rows.end(), top, [](int value, const CDPXPropertyGridRow* row) {
    return value < row->GetPosition().y + row->GetHeight();
  });
  for (; at != rows.end() && (*at)->GetPosition().y < top + client.Height(); ++at)
    (*at)->Paint(dc, client, 0, (*at)->GetPosition().y);
}

void CDPXPropertyGridPane::PaintDragBar(CDC* dc, const CRect& client) {
  static const WORD kPattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  CBitmap pattern;
  // A monochrome bitmap needs word-aligned rows, hence the WORD entries.
  pattern.CreateBitmap(8, 8, 1, 1, kPattern);
  CBrush brush(&pattern);
  CBrush* old = dc->SelectObject(&brush);
  // PATINVERT XORs the pattern over the rows, 4 pixels wide and centred on m_dragX; the buffer is
  // repainted every time, so nothing has to be undone.
  dc->PatBlt(m_dragX - 2, 0, 4, client.Height(), PATINVERT);
  dc->SelectObject(old);
}
