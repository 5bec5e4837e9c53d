// The thumbnail window's hit areas, regions and mouse tools: where a point lands in a cell, how an
// image's region and flag mark are drawn, the drags that scroll, zoom, resize and move, the
// rubber band that draws a new region, the pan commands and the magnifier.

#include "batchstore/ui/CQVBDEUIImageListWnd.h"

#include "foundation/util/DPXOctopod.h"
#include "foundation/util/DPXWindowDraw.h"
#include "framework/views/CQVMagnifier.h"
#include "platform/core/sysinfo.h"
#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CPen.h"
#include "platform/ui/win/windc.h"
#include "platform/ui/win/winuser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The region clipped to the image; empty when nothing of it remains.
CRect ClipToImage(CRect region, int width, int height) {
  // IntersectRect reports no overlap as failure, which is turned into a zero rectangle; a region
  // (-5,10,50,60) on a 40 x 40 image becomes (0,10,40,40).
  const CRect image(0, 0, width, height);
  CRect clipped;
  if (!clipped.IntersectRect(&region, &image)) return CRect(0, 0, 0, 0);
  return clipped;
}

// The offset that keeps a span [low, high) inside [0, size): it stops at the edges, and a span
// longer than the size starts at 0.
int ClampShift(int low, int high, int shift, int size) {
  // Example: span 10..30, size 100 and shift 80 give a range of -10..70, so the shift becomes 70
  // and the span ends exactly at 100.
  if (high - low >= size) return -low;
  return std::clamp(shift, -low, size - high);
}

}  // namespace

// ---- Areas and hit tests -----------------------------------------------------------------------

BOOL CQVBDEUIImageListWnd::GetItemAreas(int cell, CRect& caption, CRect& image) {
  // Both outputs are cleared before the rectangle overload runs, so any area it does not set stays
  // empty.
  CRect rect;
  if (!GetItemRect(cell, rect)) return FALSE;
  caption.SetRectEmpty();
  image.SetRectEmpty();
  GetItemAreas(rect, caption, image);
  return TRUE;
}

// Same pattern as GetItemAreas: the cell is turned into its rectangle and the flag area is worked
// out from that.
BOOL CQVBDEUIImageListWnd::GetFlagArea(int cell, CRect& flag) {
  CRect rect;
  if (!GetItemRect(cell, rect)) return FALSE;
  flag.SetRectEmpty();
  GetFlagArea(rect, flag);
  return TRUE;
}

int CQVBDEUIImageListWnd::HitTestItem(CPoint point) {
  int cell = -1, index = -1;
  // Returns the cell, not the item index; a point over a cell with no item behind it gives -1.
  return HitTest(point, cell) && ItemToIndex(cell, index) ? cell : -1;
}

int CQVBDEUIImageListWnd::HitTestCaptionArea(CPoint point) {
  const int cell = HitTestItem(point);
  CRect caption, image;
  return cell >= 0 && GetItemAreas(cell, caption, image) && caption.PtInRect(point) ? cell : -1;
}

int CQVBDEUIImageListWnd::HitTestImageArea(CPoint point) {
  const int cell = HitTestItem(point);
  CRect caption, image;
  return cell >= 0 && GetItemAreas(cell, caption, image) && image.PtInRect(point) ? cell : -1;
}

int CQVBDEUIImageListWnd::HitTestFlag(CPoint point) {
  const int cell = HitTestItem(point);
  CRect flag;
  return cell >= 0 && GetFlagArea(cell, flag) && flag.PtInRect(point) ? cell : -1;
}

// Gives a copy of the cell's transform, the region in image coordinates and the image area in
// client coordinates; callers add the area's top-left to view coordinates to reach client
// coordinates, so an empty area fails.
BOOL CQVBDEUIImageListWnd::PrepareOctopod(int cell, CDPXVWXform& transform, CRect& region, CRect& imageArea) {
  CDPXVWXform* current = GetVW(cell);
  int index = -1;
  CRect caption;
  if (!current || !ItemToIndex(cell, index)) return FALSE;
  transform.Copy(*current);
  if (!GetImageRegion(index, region) || !GetItemAreas(cell, caption, imageArea)) return FALSE;
  return imageArea.Width() > 0 && imageArea.Height() > 0;
}

int CQVBDEUIImageListWnd::HitTestOctopod(CPoint point, int& handle) {
  const int cells = GetItemCount();
  // Cells are tried in order and the first handle hit wins; cells whose region is empty are
  // skipped.
  for (int cell = 0; cell < cells; ++cell) {
    CDPXVWXform transform;
    CRect region, area;
    if (!PrepareOctopod(cell, transform, region, area) || region.IsRectEmpty()) continue;
    const int hit = DPXHitTestOctopod(transform, region.left, region.top, region.right, region.bottom,
                                      m_nHandleHalfSize, point, area.left, area.top);
    if (hit >= 0) {
      handle = hit;
      return cell;
    }
  }
  return -1;
}

int CQVBDEUIImageListWnd::HitTestOctopodHeart(CPoint point) {
  const int cells = GetItemCount();
  for (int cell = 0; cell < cells; ++cell) {
    CDPXVWXform transform;
    CRect region, area;
    if (!PrepareOctopod(cell, transform, region, area) || region.IsRectEmpty()) continue;
    RECT view;
    // The region is mapped to view coordinates and normalized so that PtInRect works whichever
    // corner maps first, then shifted into client coordinates.
    transform.WorldToView(region.left, region.top, region.right, region.bottom, view);
    CRect shown(view);
    shown.NormalizeRect();
    shown.OffsetRect(area.TopLeft());
    if (shown.PtInRect(point)) return cell;
  }
  return -1;
}

// ---- Region and flag painting ------------------------------------------------------------------

void CQVBDEUIImageListWnd::DrawOctopod(CDC* dc, int state, CRect, int index) {
  int cell = -1;
  CDPXVWXform transform;
  CRect region, area;
  if (!dc || !IndexToItem(index, cell) || !PrepareOctopod(cell, transform, region, area) || region.IsRectEmpty())
    return;
  // Bit 0 of the state picks the second colour of each pair, used for selected cells.
  const int selected = (state & 1) ? 1 : 0;
  // The clip keeps the frame and shade inside the image area, off the caption.
  dc->IntersectClipRect(&area);

  CPen frame(PS_SOLID, 1, m_crOctopodFrame[selected]);
  static const WORD kCheckerboard[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  CBitmap pattern;
  CBrush shade;
  // If the pattern brush cannot be made, a hollow brush is used, so the frame is still drawn
  // without a shade.
  if (!pattern.CreateBitmap(8, 8, 1, 1, kCheckerboard) || !shade.CreatePatternBrush(&pattern))
    shade.CreateStockObject(HOLLOW_BRUSH);
  // The shade darkens what it covers (screen AND pattern), so the image stays readable under it.
  const COLORREF oldText = dc->SetTextColor(RGB(0, 0, 0));
  const COLORREF oldBack = dc->SetBkColor(m_crOctopodPattern[selected]);
  const int oldRop = dc->SetROP2(R2_MASKPEN);
  DPXDrawOctopodFrame(transform, region.left, region.top, region.right, region.bottom, dc, &frame, &shade, area.left,
                      area.top);
  // The raster operation and colours are restored in reverse order, so later drawing on the same
  // DC is unaffected.
  dc->SetROP2(oldRop);
  dc->SetBkColor(oldBack);
  dc->SetTextColor(oldText);

  // Handles appear only on the selected cell unless they are set to show always.
  if (selected || m_bAlwaysShowHandles) {
    CPen handlePen(PS_SOLID, 1, m_crOctopodFrame[selected]);
    CBrush handleFill(m_crOctopodHandle[selected]);
    DPXDrawOctopodHandles(transform, region.left, region.top, region.right, region.bottom, m_nHandleHalfSize, dc,
                          &handlePen, &handleFill, area.left, area.top);
  }
  dc->SelectClipRgn(nullptr);
}

void CQVBDEUIImageListWnd::DrawFlag(CDC* dc, int state, CRect cell, int index) {
  int flag = 0;
  CRect area;
  if (!dc || !GetImageFlag(index, flag)) return;
  GetFlagArea(cell, area);
  // A cell without a flag area draws nothing.
  if (area.IsRectEmpty()) return;
  CPen pen(PS_SOLID, 1, m_crFlag[(state & 1) ? 1 : 0]);
  CBrush hollow;
  // The hollow brush makes Rectangle draw only the outline.
  hollow.CreateStockObject(HOLLOW_BRUSH);
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(&hollow);
  dc->Rectangle(&area);
  // A nonzero flag adds a cross; the second diagonal starts one pixel in from the exclusive right
  // edge so it mirrors the first.
  if (flag) {
    dc->MoveTo(area.left, area.top);
    dc->LineTo(area.right, area.bottom);
    dc->MoveTo(area.right - 1, area.top);
    dc->LineTo(area.left - 1, area.bottom);
  }
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

// ---- Mouse tools -------------------------------------------------------------------------------

BOOL CQVBDEUIImageListWnd::FailTool() {
  // Releases the capture so a failed drag does not keep the mouse, and returns FALSE so a handler
  // can return its result directly.
  if (GetCapture() == this) ::ReleaseCapture();
  return FALSE;
}

BOOL CQVBDEUIImageListWnd::CommonTool_Start(UINT keys, CPoint point) {
  const int cell = HitTestImageArea(point);
  if (cell < 0) return FALSE;
  // Every cell's transform is saved here; the move handlers work from this copy and the total drag
  // since the start, so repeated move events do not add up.
  SaveAllVW();
  m_nToolKeys = keys;
  m_ptToolStart = point;
  m_nToolCell = cell;
  SetCapture();
  return TRUE;
}

BOOL CQVBDEUIImageListWnd::Scroll_Move(UINT keys, CPoint point) {
  CDPXVWXform* start = m_nToolCell >= 0 ? GetVW_Saved(m_nToolCell) : nullptr;
  if (!start) return FailTool();
  int dx = 0, dy = 0;
  // The drag is converted to world units with the tool cell's saved transform, and that one shift
  // is applied to every affected cell.
  start->ViewToWorldX(point.x - m_ptToolStart.x, dx);
  start->ViewToWorldY(point.y - m_ptToolStart.y, dy);
  // Holding Shift applies the drag to all cells instead of only the one where it started.
  const bool all = (keys & MK_SHIFT) != 0;
  const int first = all ? 0 : m_nToolCell;
  const int last = all ? GetItemCount() - 1 : m_nToolCell;
  for (int cell = first; cell <= last; ++cell) {
    CDPXVWXform* saved = GetVW_Saved(cell);
    CDPXVWXform* current = GetVW(cell);
    if (!saved || !current) continue;
    int x = 0, y = 0;
    saved->GetOrigin(x, y);
    // The origin moves against the drag so the image follows the mouse: if 30 pixels map to 60
    // world units, a saved origin x of 100 becomes 40.
    current->SetOrigin(x - dx, y - dy);
  }
  if (all) RepaintAllItems(nullptr, FALSE);
  else RepaintItem(m_nToolCell, nullptr, FALSE);
  return TRUE;
}

BOOL CQVBDEUIImageListWnd::Zoom_Move(UINT keys, CPoint point) {
  if (m_nToolCell < 0 || !GetVW_Saved(m_nToolCell)) return FailTool();
  const double dx = point.x - m_ptToolStart.x;
  const double dy = point.y - m_ptToolStart.y;
  // The drag length is truncated to whole pixels and counts as negative when the mouse is above
  // its start; a drag 3 down and 4 right gives 5, which adds 500 to the saved zoom.
  int distance = static_cast<int>(std::sqrt(dx * dx + dy * dy));
  if (point.y < m_ptToolStart.y) distance = -distance;
  const bool all = (keys & MK_SHIFT) != 0;
  const int first = all ? 0 : m_nToolCell;
  const int last = all ? GetItemCount() - 1 : m_nToolCell;
  for (int cell = first; cell <= last; ++cell) {
    CDPXVWXform* saved = GetVW_Saved(cell);
    CDPXVWXform* current = GetVW(cell);
    if (!saved || !current) continue;
    int zoomX = 0, zoomY = 0, fit = 0;
    saved->GetZoom(zoomX, zoomY);
    saved->GetFitZoom(fit);
    // The zoom never drops below the saved fit zoom, however far the mouse goes up.
    current->SetZoom(std::max(zoomX + distance * 100, fit));
  }
  if (all) RepaintAllItems(nullptr, FALSE);
  else RepaintItem(m_nToolCell, nullptr, FALSE);
  return TRUE;
}

BOOL CQVBDEUIImageListWnd::BeginRegionTool(int cell, int handle, UINT keys, CPoint point) {
  int index = -1;
  CRect region;
  // With no cell hit the tool does not start and the mouse is not captured.
  if (cell < 0 || !ItemToIndex(cell, index) || !GetImageRegion(index, region)) return FALSE;
  m_nToolKeys = keys;
  m_nToolHandle = handle;
  // The region at the start of the drag is kept; both region tools rebuild from it on every move.
  m_rcToolRegion = region;
  m_ptToolStart = point;
  m_nToolCell = cell;
  SetCapture();
  return TRUE;
}

BOOL CQVBDEUIImageListWnd::OctopodSize_Start(UINT keys, CPoint point) {
  int handle = -1;
  const int cell = HitTestOctopod(point, handle);
  return BeginRegionTool(cell, handle, keys, point);
}

BOOL CQVBDEUIImageListWnd::OctopodSize_Move(UINT, CPoint point) {
  CDPXVWXform transform;
  CRect current, area;
  if (m_nToolCell < 0 || !PrepareOctopod(m_nToolCell, transform, current, area)) return FailTool();
  POINT at;
  // The mouse is mapped into image coordinates relative to the image area.
  transform.ViewToWorld(point.x - area.left, point.y - area.top, at);
  CRect region = m_rcToolRegion;
  // Each handle replaces only the edges it owns: 0, 2, 5 and 7 are corners, 1 and 6 the top and
  // bottom edges, 3 and 4 the left and right edges; any other number ends the tool.
  switch (m_nToolHandle) {
  case 0: region.left = at.x; region.top = at.y; break;
  case 1: region.top = at.y; break;
  case 2: region.right = at.x; region.top = at.y; break;
  case 3: region.left = at.x; break;
  case 4: region.right = at.x; break;
  case 5: region.left = at.x; region.bottom = at.y; break;
  case 6: region.bottom = at.y; break;
  case 7: region.right = at.x; region.bottom = at.y; break;
  default: return FailTool();
  }
  // Normalizing lets a handle dragged past the opposite edge flip the region instead of making it
  // negative.
  region.NormalizeRect();
  int width = 0, height = 0;
  transform.GetWorldSize(width, height);
  return StoreToolRegion(ClipToImage(region, width, height));
}

BOOL CQVBDEUIImageListWnd::OctopodMove_Start(UINT keys, CPoint point) {
  // Handle -1 marks a move rather than a resize.
  return BeginRegionTool(HitTestOctopodHeart(point), -1, keys, point);
}

BOOL CQVBDEUIImageListWnd::OctopodMove_Move(UINT, CPoint point) {
  CDPXVWXform transform;
  CRect current, area;
  if (m_nToolCell < 0 || !PrepareOctopod(m_nToolCell, transform, current, area)) return FailTool();
  int dx = 0, dy = 0, width = 0, height = 0;
  // The displacement since the start is converted with the current transform and clamped, so the
  // region keeps its size: region 10..30 on a width of 100 with dx 80 ends at 80..100.
  transform.ViewToWorldX(point.x - m_ptToolStart.x, dx);
  transform.ViewToWorldY(point.y - m_ptToolStart.y, dy);
  transform.GetWorldSize(width, height);
  // A region pushed against the image's edge stops there whole, as a user moving it expects.
  CRect region = m_rcToolRegion;
  region.OffsetRect(ClampShift(region.left, region.right, dx, width), ClampShift(region.top, region.bottom, dy, height));
  return StoreToolRegion(ClipToImage(region, width, height));
}

BOOL CQVBDEUIImageListWnd::StoreToolRegion(CRect region) {
  int index = -1;
  // A region that cannot be stored ends the tool; otherwise only that cell is repainted.
  if (!ItemToIndex(m_nToolCell, index) || !SetImageRegion(index, region)) return FailTool();
  RepaintItem(m_nToolCell, nullptr, FALSE);
  return TRUE;
}

BOOL CQVBDEUIImageListWnd::OctopodSize_Init(UINT, CPoint point) {
  const int cell = HitTestImageArea(point);
  int index = -1, width = 0, height = 0;
  CRect caption, area;
  CDPXVWXform* current = cell >= 0 ? GetVW(cell) : nullptr;
  if (current) current->GetWorldSize(width, height);
  // The band needs a cell with an item, a transform and an image of positive size.
  if (!current || width <= 0 || height <= 0 || !ItemToIndex(cell, index) || !GetItemAreas(cell, caption, area))
    return FALSE;
  CDPXVWXform transform;
  transform.Copy(*current);
  // The band runs its own message loop, in which the window may be destroyed: nothing of this
  // object is touched after it unless the window is still there.
  const HWND hwnd = GetSafeHwnd();
  BOOL done = FALSE;
  {
    CClientDC dc(this);
    if (!dc.GetSafeHdc()) return FALSE;
    // The band is clipped to the image area, and the client DC is released at the end of the
    // block, before any repaint.
    dc.IntersectClipRect(&area);
    CPen pen(PS_DOT, 1, m_crRubberBand);
    CBrush hollow;
    hollow.CreateStockObject(HOLLOW_BRUSH);
    CRect band;
    const BOOL tracked = DPXTrackRubberBand(this, &dc, point.x, point.y, &pen, &hollow, band);
    if (!::IsWindow(hwnd)) return FALSE;
    if (tracked) {
      // The band is shifted to coordinates relative to the image area, mapped to image
      // coordinates, normalized and clipped to the image.
      band.OffsetRect(-area.left, -area.top);
      RECT world;
      transform.ViewToWorld(band.left, band.top, band.right, band.bottom, world);
      CRect region(world);
      region.NormalizeRect();
      region = ClipToImage(region, width, height);
      // A band that leaves nothing inside the image counts as done without storing a region; a
      // failed store counts as not done.
      done = region.IsRectEmpty() || SetImageRegion(index, region);
    }
    dc.SelectClipRgn(nullptr);
  }
  // A finished band repaints its cell; otherwise every item is repainted.
  if (done) RepaintItem(cell, nullptr, FALSE);
  else RepaintAllItems(nullptr, FALSE);
  return done;
}

BOOL CQVBDEUIImageListWnd::Flag_Toggle(UINT, CPoint point) {
  const int cell = HitTestFlag(point);
  int index = -1, flag = 0;
  // The flag is read and its negation written, so any nonzero flag becomes 0 and 0 becomes 1.
  if (cell < 0 || !ItemToIndex(cell, index) || !GetImageFlag(index, flag) || !SetImageFlag(index, !flag)) return FALSE;
  RepaintItem(cell, nullptr, FALSE);
  return TRUE;
}

BOOL CQVBDEUIImageListWnd::CommonTool_End(UINT, CPoint) {
  m_nToolKeys = 0;
  m_ptToolStart = CPoint(0, 0);
  // Resetting the cell to -1 makes any later move handler fail until a tool starts again.
  m_nToolCell = -1;
  if (GetCapture() == this) ::ReleaseCapture();
  return TRUE;
}

// ---- Pan and zoom commands ---------------------------------------------------------------------

BOOL CQVBDEUIImageListWnd::PanItem(int cell, int mode, int step) {
  CDPXVWXform* transform = GetVW(cell);
  if (!transform) return FALSE;
  // All values are read before the change, so steps and edges are measured from the current state.
  int zoomX = 0, zoomY = 0, fit = 0, x = 0, y = 0, width = 0, height = 0;
  transform->GetZoom(zoomX, zoomY);
  transform->GetFitZoom(fit);
  transform->GetOrigin(x, y);
  transform->GetWorldSize(width, height);
  RECT view;
  transform->GetViewRect(view);
  int visibleWidth = 0, visibleHeight = 0;
  // The view's size is converted to world units, giving how much of the image is visible.
  transform->ViewToWorldX(view.right - view.left, visibleWidth);
  transform->ViewToWorldY(view.bottom - view.top, visibleHeight);
  switch (mode) {
  case kPanFit: transform->ZoomToFit(); break;
  case kPanActualSize: transform->SetZoom(CDPXVWXform::kUnitScale); break;
  // Zooming in or out never goes below the fit zoom.
  case kPanZoomIn: transform->SetZoom(std::max(zoomX + step, fit)); break;
  case kPanZoomOut: transform->SetZoom(std::max(zoomX - step, fit)); break;
  case kPanLeft: transform->SetOrigin(x - step, y); break;
  case kPanRight: transform->SetOrigin(x + step, y); break;
  case kPanUp: transform->SetOrigin(x, y - step); break;
  case kPanDown: transform->SetOrigin(x, y + step); break;
  case kPanLeftEdge: transform->SetOrigin(0, y); break;
  // The origin is set so the visible span ends at the image's edge: width 1000 with 400 visible
  // gives an origin of 600.
  case kPanRightEdge: transform->SetOrigin(width - visibleWidth, y); break;
  case kPanTopEdge: transform->SetOrigin(x, 0); break;
  case kPanBottomEdge: transform->SetOrigin(x, height - visibleHeight); break;
  default: break;
  }
  transform->AdjustOrigin();
  return TRUE;
}

BOOL CQVBDEUIImageListWnd::Pan(int mode, BOOL all, int step) {
  if (all) {
    const int cells = GetItemCount();
    // With all set, each cell's result is ignored and the call always succeeds.
    for (int cell = 0; cell < cells; ++cell) PanItem(cell, mode, step);
    RepaintAllItems(nullptr, FALSE);
    return TRUE;
  }
  int selected = -1, cell = -1;
  GetSelectedIndex(selected);
  // Otherwise only the selected item is panned; it fails when nothing is selected or its item has
  // no cell.
  if (!IndexToItem(selected, cell) || !PanItem(cell, mode, step)) return FALSE;
  RepaintItem(cell, nullptr, FALSE);
  return TRUE;
}

// ---- Magnifier ---------------------------------------------------------------------------------

int CQVBDEUIImageListWnd::MagnifyZoom(int displayZoom, int displayWidth, CSize magnifySize) const {
  int zoom = m_nMagnifierZoom;
  if (!m_bMagnifierFixedZoom && magnifySize.cx > 0)
    zoom = static_cast<int>(double(m_nMagnifierZoom) * displayZoom * displayWidth * 0.0001 / magnifySize.cx);
  if (zoom >= 1 || magnifySize.cx <= 0 || magnifySize.cy <= 0) return zoom;
  // So small a zoom shows nothing useful: the whole picture in the lens instead.
  const int64_t fitX = int64_t(m_nMagnifierWidth) * CDPXVWXform::kUnitScale / magnifySize.cx;
  const int64_t fitY = int64_t(m_nMagnifierHeight) * CDPXVWXform::kUnitScale / magnifySize.cy;
  return static_cast<int>(std::max<int64_t>(std::min(fitX, fitY), 1));
}

BOOL CQVBDEUIImageListWnd::Magnify(CQVBitmapHandle* display, CDPXVWXform* transform, CPoint point, CRect imageArea,
                                   CQVBitmapHandle* magnify) {
  if (!display || !magnify || !transform || display->GetWidth() <= 0 || display->GetHeight() <= 0 ||
      magnify->GetWidth() <= 0 || magnify->GetHeight() <= 0 || imageArea.IsRectEmpty() || m_nMagnifierWidth < 1 ||
      m_nMagnifierHeight < 1)
    return FALSE;
  CPoint screen = point;
  ClientToScreen(&screen);
  POINT world;
  // The point is mapped into the displayed image and scaled to the magnify bitmap's size: world x
  // 300, display width 1000 and magnify width 4000 give 1200.
  transform->ViewToWorld(point.x - imageArea.left, point.y - imageArea.top, world);
  const CPoint image(static_cast<int>(int64_t(world.x) * magnify->GetWidth() / display->GetWidth()),
                     static_cast<int>(int64_t(world.y) * magnify->GetHeight() / display->GetHeight()));
  // The point and bounds are passed in screen coordinates.
  CRect bounds = imageArea;
  ClientToScreen(&bounds);
  int zoomX = 0, zoomY = 0;
  transform->GetZoom(zoomX, zoomY);
  const int zoom = MagnifyZoom(zoomX, display->GetWidth(), CSize(magnify->GetWidth(), magnify->GetHeight()));
  // The capture holds during the magnifier view and is released afterwards only if this window
  // still owns it.
  SetCapture();
  CQVMagnifier::View(this, magnify, screen, image, bounds, m_nMagnifierWidth, m_nMagnifierHeight, zoom);
  if (GetCapture() == this) ::ReleaseCapture();
  return TRUE;
}

BOOL CQVBDEUIImageListWnd::AutoMagnify(CPoint point, int virtualKey, int delayMs) {
  // The key is polled every 10 ms; letting it go before the delay ends cancels the magnifier, and
  // a delay of 300 allows up to 30 polls.
  for (int waited = 0; waited < delayMs; waited += 10) {
    if (!(::GetAsyncKeyState(virtualKey) & 0x8000)) return FALSE;
    ::Sleep(10);
  }
  const int cell = HitTestImageArea(point);
  int index = -1;
  ULONG page = 0, image = 0;
  CRect caption, area;
  if (cell < 0 || !ItemToIndex(cell, index) || !GetItemAddress(index, page, image) ||
      !GetItemAreas(cell, caption, area))
    return FALSE;
  CQVBitmapHandle magnify;
  if (!OnLoadImageForMagnify(page, image, magnify)) return FALSE;
  // The displayed thumbnail maps the point, while the separately loaded image supplies the lens
  // content.
  return Magnify(GetImage(index), GetVW(cell), point, area, &magnify);
}
