// CQVControlBar: dragging an edge of a docked bar. An edge across the row moves length between
// the bars on either side of it; the edge towards the frame's interior changes the thickness of
// the whole row. The mouse stays captured until the button comes up (or the right button goes
// down, or another window takes the capture); meanwhile an inverted tracker on the frame shows
// where the edge goes, and the sizes change as it moves. The frame lays the bars out afresh at
// the next idle moment. A row that grows thicker takes the room the frame leaves between its dock
// bars first and then thickness from the other rows across the frame, so that no bar is pushed
// off it.

#include "framework/bars/CQVControlBar.h"

#include "platform/gdi/CBrush.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/afx/CFrameWnd.h"
#include "platform/ui/bars/CDockBar.h"
#include "platform/ui/win/windc.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool AlongX(UINT hit) { return hit == HTLEFT || hit == HTRIGHT; }
bool FromStart(UINT hit) { return hit == HTLEFT || hit == HTTOP; }

}  // namespace

void CQVControlBar::StartTracking(UINT hit, CPoint pt) {
  SetCapture();
  m_htEdge = hit;
  m_bTracking = TRUE;
  m_nTrackPosOld = AlongX(hit) ? pt.x : pt.y;
  CRect edge = EdgeRect(hit);
  CRect window;
  GetWindowRect(&window);
  edge.OffsetRect(window.TopLeft());
  m_nTrackEdgeOfs = m_nTrackPosOld - (AlongX(hit) ? edge.CenterPoint().x : edge.CenterPoint().y);
  m_nTrackPosMin = m_nTrackPosMax = m_nTrackPosOld;

  const BOOL horz = IsHorzDocked();
  const std::vector<CQVControlBar*> row = RowSizingBars();
  const auto self = static_cast<int>(std::find(row.begin(), row.end(), this) - row.begin());
  if (IsSideTracking()) {
    const int split = FromStart(hit) ? self : self + 1;
    for (int k = 0; k < static_cast<int>(row.size()); ++k) {
      const int excess = Along(row[k], horz) - MinAlong(row[k], horz);
      if (k < split) m_nTrackPosMin -= excess;
      else m_nTrackPosMax += excess;
    }
  } else {
    int least = MinAcross(this, horz);
    for (CQVControlBar* bar : row) least = std::max(least, MinAcross(bar, horz));
    const int width = Across(this, horz);
    // The row grows into the room the frame leaves between its dock bars, then takes thickness
    // from the other rows across the frame down to their least: it never pushes one off the frame.
    m_nTrackThickness = width;
    m_nTrackPosStart = m_nTrackPosOld;
    m_nTrackFree = FreeRoomAcross(horz);
    m_trackRows = RowsAcross(horz);
    int grow = std::max(0, m_nTrackFree);
    for (const TrackRow& other : m_trackRows) grow += std::max(0, other.thickness - other.least);
    const int shrink = std::max(0, width - least);
    if (FromStart(hit)) {
      m_nTrackPosMin -= grow;
      m_nTrackPosMax += shrink;
    } else {
      m_nTrackPosMin -= shrink;
      m_nTrackPosMax += grow;
    }
  }
  OnTrackInvertTracker();
}

void CQVControlBar::OnTrackUpdateSize(CPoint& pt) {
  const int pos = std::clamp(AlongX(m_htEdge) ? pt.x : pt.y, m_nTrackPosMin, std::max(m_nTrackPosMin, m_nTrackPosMax));
  if (pos == m_nTrackPosOld) return;
  OnTrackInvertTracker();
  const int delta = pos - m_nTrackPosOld;
  m_nTrackPosOld = pos;
  const BOOL horz = IsHorzDocked();
  const std::vector<CQVControlBar*> row = RowSizingBars();
  const auto self = static_cast<int>(std::find(row.begin(), row.end(), this) - row.begin());
  if (IsSideTracking()) {
    // The bar on the side the edge moves away from grows; those on the other side, nearest first,
    // give up length down to their least lengths.
    const bool start = FromStart(m_htEdge);
    const int grows = start ? (delta > 0 ? self - 1 : self) : (delta > 0 ? self : self + 1);
    if (grows >= 0 && grows < static_cast<int>(row.size())) {
      const int way = (grows == (start ? self - 1 : self)) ? 1 : -1;  // where the givers lie
      int left = std::abs(delta);
      for (int k = grows + way; k >= 0 && k < static_cast<int>(row.size()) && left > 0; k += way) {
        const int give = std::min(left, Along(row[k], horz) - MinAlong(row[k], horz));
        if (give <= 0) continue;
        Along(row[k], horz) -= give;
        left -= give;
      }
      Along(row[grows], horz) += std::abs(delta) - left;
    }
  } else {
    // From the sizes the drag began with, so that moving back gives the other rows back their
    // thickness.
    const int moved = pos - m_nTrackPosStart;
    const int thickness = m_nTrackThickness + (FromStart(m_htEdge) ? -moved : moved);
    for (CQVControlBar* bar : row) Across(bar, horz) = thickness;
    int wanted = thickness - m_nTrackThickness - std::max(0, m_nTrackFree);
    for (const TrackRow& other : m_trackRows) {
      const int give = std::clamp(wanted, 0, std::max(0, other.thickness - other.least));
      for (CQVControlBar* bar : other.bars) Across(bar, horz) = other.thickness - give;
      wanted -= give;
    }
  }
  OnTrackInvertTracker();
}

int CQVControlBar::FreeRoomAcross(BOOL horz) const {
  if (!m_pDockSite) return 0;
  CRect client;
  m_pDockSite->GetClientRect(&client);
  int free = horz ? client.Height() : client.Width();
  // Dock bars and the frame's own bars (a status bar) that take room on this axis.
  for (CWnd* child = m_pDockSite->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    auto* bar = dynamic_cast<CControlBar*>(child);
    if (!bar || !bar->IsWindowVisible() || !(bar->m_dwStyle & (horz ? CBRS_ORIENT_HORZ : CBRS_ORIENT_VERT))) continue;
    CRect r;
    bar->GetWindowRect(&r);
    free -= horz ? r.Height() : r.Width();
  }
  return free;
}

std::vector<CQVControlBar::TrackRow> CQVControlBar::RowsAcross(BOOL horz) const {
  std::vector<TrackRow> found;
  if (!m_pDockSite || !m_pDockBar) return found;
  const UINT own = m_nDockBarID;
  const UINT other = own == AFX_IDW_DOCKBAR_TOP      ? AFX_IDW_DOCKBAR_BOTTOM
                     : own == AFX_IDW_DOCKBAR_BOTTOM ? AFX_IDW_DOCKBAR_TOP
                     : own == AFX_IDW_DOCKBAR_LEFT   ? AFX_IDW_DOCKBAR_RIGHT
                                                     : AFX_IDW_DOCKBAR_LEFT;
  // The rows of a dock bar in its order, each with the index of this bar's row or -1.
  auto rowsOf = [&](UINT id, int& mine) {
    std::vector<TrackRow> rows;
    mine = -1;
    auto* dock = dynamic_cast<CDockBar*>(m_pDockSite->GetControlBar(id));
    if (!dock) return rows;
    TrackRow row;
    auto close = [&] {
      if (!row.bars.empty()) rows.push_back(row);
      row = TrackRow {};
    };
    for (INT_PTR i = 0; i < dock->m_arrBars.GetSize(); ++i) {
      CControlBar* bar = dock->m_arrBars[i];
      if (!bar) {
        close();
        continue;
      }
      auto* sizing = dynamic_cast<CQVControlBar*>(bar);
      if (!sizing || !sizing->GetSafeHwnd() || !sizing->IsVisible()) continue;
      if (sizing == this) mine = static_cast<int>(rows.size());
      row.bars.push_back(sizing);
      row.thickness = std::max(row.thickness, Across(sizing, horz));
      row.least = std::max(row.least, MinAcross(sizing, horz));
    }
    close();
    return rows;
  };
  int mine = -1, none = -1;
  std::vector<TrackRow> ownRows = rowsOf(own, mine);
  for (int distance = 1; distance < static_cast<int>(ownRows.size()); ++distance)
    for (int at : {mine - distance, mine + distance})
      if (at >= 0 && at < static_cast<int>(ownRows.size())) found.push_back(ownRows[at]);
  // Rows of the top and left dock bars run from the frame's edge inwards, those of the bottom and
  // right dock bars from the inside out.
  std::vector<TrackRow> otherRows = rowsOf(other, none);
  if (other == AFX_IDW_DOCKBAR_TOP || other == AFX_IDW_DOCKBAR_LEFT) std::reverse(otherRows.begin(), otherRows.end());
  found.insert(found.end(), otherRows.begin(), otherRows.end());
  return found;
}

void CQVControlBar::OnTrackInvertTracker() {
  if (!m_pDockSite || !m_pDockBar) return;
  CRect tracker = EdgeRect(m_htEdge);
  CRect window;
  GetWindowRect(&window);
  tracker.OffsetRect(window.TopLeft());
  if (!IsSideTracking()) {
    // A thickness drag shows across the whole dock bar.
    CRect dock;
    m_pDockBar->GetWindowRect(&dock);
    if (IsHorzDocked()) tracker.SetRect(dock.left + 1, tracker.top, dock.right - 1, tracker.bottom);
    else tracker.SetRect(tracker.left, dock.top + 1, tracker.right, dock.bottom - 1);
  }
  const int centre = AlongX(m_htEdge) ? tracker.CenterPoint().x : tracker.CenterPoint().y;
  const int shift = m_nTrackPosOld - m_nTrackEdgeOfs - centre;
  tracker.OffsetRect(AlongX(m_htEdge) ? shift : 0, AlongX(m_htEdge) ? 0 : shift);
  CRect site;
  m_pDockSite->GetWindowRect(&site);
  tracker.OffsetRect(-site.left, -site.top);

  HDC hdc = ::GetDCEx(m_pDockSite->GetSafeHwnd(), nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
  if (!hdc) return;
  CDC dc;
  dc.Attach(hdc);
  CBrush* old = dc.SelectObject(CDC::GetHalftoneBrush());
  dc.PatBlt(tracker.left, tracker.top, tracker.Width(), tracker.Height(), PATINVERT);
  dc.SelectObject(old);
  ::ReleaseDC(m_pDockSite->GetSafeHwnd(), dc.Detach());
}

void CQVControlBar::StopTracking() {
  OnTrackInvertTracker();
  m_bTracking = FALSE;
  m_trackRows.clear();
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (m_pDockSite) m_pDockSite->DelayRecalcLayout();
}
