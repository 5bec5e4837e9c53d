/*
 * Preview window that marks a highlight region over the base preview's image and can zoom and
 * centre the view on it. The region is stored as four raw values in kRegionScale units along each
 * side of the image and is turned into pixels on each use, so it follows whatever image is shown.
 * Painting goes through Repaint, which draws the base preview and then the region as a red frame.
 */
#include "batchstore/ui/CQVBDEUIIndexPreviewWnd.h"

#include "platform/gdi/CPen.h"
#include "platform/gdi/CRgn.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

IMPLEMENT_DYNCREATE(CQVBDEUIIndexPreviewWnd, CQVPreviewWnd)

namespace {

// A region value in image pixels along an extent of `size` pixels.
int ToImage(LONG value, int size) {
  // The value is clamped to 0..kRegionScale and scaled in 64 bits so the product cannot overflow;
  // half of kRegionScale on an 800-pixel side gives 400.
  const int64_t clamped = std::clamp<LONG>(value, 0, CQVBDEUIIndexPreviewWnd::kRegionScale);
  return static_cast<int>(clamped * size / CQVBDEUIIndexPreviewWnd::kRegionScale);
}

}  // namespace

void CQVBDEUIIndexPreviewWnd::SetHighlightRegion(LONG left, LONG top, LONG right, LONG bottom, BOOL go) {
  m_nLeft = left;
  m_nTop = top;
  m_nRight = right;
  m_nBottom = bottom;
  if (go) GotoHighlightRegion();
  else Repaint(nullptr);
}

void CQVBDEUIIndexPreviewWnd::ClearHighlightRegion() {
  // All zeros make an empty region, which the frame drawing skips.
  m_nLeft = m_nTop = m_nRight = m_nBottom = 0;
  Repaint(nullptr);
}

BOOL CQVBDEUIIndexPreviewWnd::GetImageRegion(CRect& region) {
  CQVBitmapHandle* image = GetImage();
  if (!image) return FALSE;
  const int width = image->GetWidth(), height = image->GetHeight();
  region.SetRect(ToImage(m_nLeft, width), ToImage(m_nTop, height), ToImage(m_nRight, width), ToImage(m_nBottom, height));
  region.NormalizeRect();
  return TRUE;
}

// ---- Moving to the region ----------------------------------------------------------------------

void CQVBDEUIIndexPreviewWnd::GotoHighlightRegion() {
  CQVBitmapHandle* image = GetImage();
  RECT view;
  m_vw.GetViewRect(view);
  CRect region;
  // Nothing moves without an image, a view and a region of nonzero size; the window is repainted
  // in every case.
  if (image && image->GetWidth() >= 1 && image->GetHeight() >= 1 && view.right - view.left >= 1 &&
      view.bottom - view.top >= 1 && GetImageRegion(region) && region.Width() != 0 && region.Height() != 0) {
    // The zoom at which the region with its margin fits, worked out on a copy.
    CDPXVWXform fit;
    fit.Copy(m_vw);
    // A margin of 10 pixels is added to the region before its fit zoom is found.
    fit.SetWorldSize(region.Width() + 10, region.Height() + 10);
    int zoom = CDPXVWXform::kUnitScale;
    fit.GetFitZoom(zoom);
    fit.SetZoom(zoom);
    int viewWidth = 0, viewHeight = 0;
    fit.ViewToWorldX(view.right - view.left, viewWidth);
    fit.ViewToWorldY(view.bottom - view.top, viewHeight);

    m_vw.SetZoom(zoom);
    // The region is centred in the visible span: region 100..300 with 400 visible gives an origin
    // of 0.
    m_vw.SetOrigin((region.left + region.right - viewWidth) / 2, (region.top + region.bottom - viewHeight) / 2);
    m_vw.AdjustOrigin();
  }
  Repaint(nullptr);
}

// ---- Painting ----------------------------------------------------------------------------------

void CQVBDEUIIndexPreviewWnd::Repaint(CDC* dc) {
  if (!GetSafeHwnd()) return;
  CDC* own = nullptr;
  // When no DC is given, one is borrowed from the window and released only if it was borrowed.
  if (!dc) dc = own = GetDC();
  if (!dc) return;
  CQVPreviewWnd::Repaint(dc);
  OnDrawHighlighRegion(dc);
  if (own) ReleaseDC(own);
}

void CQVBDEUIIndexPreviewWnd::OnDrawHighlighRegion(CDC* dc) {
  CRect region;
  if (!GetImageRegion(region)) return;
  RECT view;
  // The region is mapped from image to view coordinates and normalized before it is drawn.
  m_vw.WorldToView(region.left, region.top, region.right, region.bottom, view);
  CRect rect(view);
  rect.NormalizeRect();
  OnDrawHighlighRegion(dc, rect);
}

void CQVBDEUIIndexPreviewWnd::OnDrawHighlighRegion(CDC* dc, CRect rect) {
  if (!dc || rect.IsRectEmpty()) return;
  CRect client;
  GetClientRect(&client);
  CRgn clip;
  // The clip keeps the frame inside the client area and is removed after drawing.
  if (!clip.CreateRectRgnIndirect(&client)) return;
  dc->SelectClipRgn(&clip);
  CPen pen(PS_SOLID, 2, RGB(255, 0, 0));
  CPen* oldPen = dc->SelectObject(&pen);
  CGdiObject* oldBrush = dc->SelectStockObject(HOLLOW_BRUSH);
  dc->Rectangle(&rect);
  if (oldBrush) dc->SelectObject(oldBrush);
  if (oldPen) dc->SelectObject(oldPen);
  dc->SelectClipRgn(nullptr);
}
