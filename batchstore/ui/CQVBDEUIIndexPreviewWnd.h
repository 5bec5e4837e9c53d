#pragma once
#pragma GCC visibility push(default)
// CQVBDEUIIndexPreviewWnd: the page image shown while index values are keyed, with the region of
// the current index field framed in red. On request it zooms and scrolls so that the region fills
// the view with a small margin.
//
// The region is given in ten-thousandths of the image's width (left, right) and height (top,
// bottom); values outside 0..10000 are taken as the nearest bound when used. A region of no width
// or height is none. UI thread only.

#include "framework/views/CQVPreviewWnd.h"

class CQVBDEUIIndexPreviewWnd : public CQVPreviewWnd {
  DECLARE_DYNCREATE(CQVBDEUIIndexPreviewWnd)
public:
  static constexpr LONG kRegionScale = 10000;

  CQVBDEUIIndexPreviewWnd() = default;

  // Stores the region as given; with `go` the view moves to it, else the window repaints.
  void SetHighlightRegion(LONG left, LONG top, LONG right, LONG bottom, BOOL go);
  void ClearHighlightRegion();
  // Zooms so that the region with a margin of 5 image pixels on each side fits the view, and
  // centres it; only repaints when there is no image, no view or no region.
  void GotoHighlightRegion();

  // The image, then the region's frame over it.
  void Repaint(CDC* dc) override;

protected:
  // Converts the region to view pixels and draws it through the overload below.
  void OnDrawHighlighRegion(CDC* dc);
  // Draws the frame for the region at `rect` (view pixels, normalised) inside the client area;
  // nothing for an empty rectangle.
  virtual void OnDrawHighlighRegion(CDC* dc, CRect rect);

private:
  // The region in image pixels, normalised; FALSE without an image.
  BOOL GetImageRegion(CRect& region);

  LONG m_nLeft { 0 };
  LONG m_nTop { 0 };
  LONG m_nRight { 0 };
  LONG m_nBottom { 0 };
};
#pragma GCC visibility pop
