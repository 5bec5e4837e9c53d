/*
 * Wraps a region handle: the inline creation methods pass their arguments to the matching GDI call
 * and hand the new handle to Attach, so they return FALSE when the wrapper already holds a region
 * or the call gives none. Queries and offsets forward the wrapper's own handle. CopyRgn is
 * CombineRgn in RGN_COPY mode with no second region, so it needs a region already made, like any
 * combination.
 */
#pragma once
#pragma GCC visibility push(default)
// CRgn: a region of whole pixels. Combining needs a region already made:
//
//   CRgn result; result.CreateRectRgn(0, 0, 0, 0); result.CombineRgn(&a, &b, RGN_XOR);

#include "platform/gdi/CGdiObject.h"

class CRgn : public CGdiObject {
  DECLARE_DYNAMIC(CRgn)
public:
  CRgn() = default;

  static CRgn* FromHandle(HRGN handle);

  BOOL CreateRectRgn(int left, int top, int right, int bottom) { return Attach(::CreateRectRgn(left, top, right, bottom)); }
  BOOL CreateRectRgnIndirect(LPCRECT rect) { return Attach(::CreateRectRgnIndirect(rect)); }
  BOOL CreateEllipticRgn(int left, int top, int right, int bottom) {
    return Attach(::CreateEllipticRgn(left, top, right, bottom));
  }
  BOOL CreateEllipticRgnIndirect(LPCRECT rect);
  BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    return Attach(::CreatePolygonRgn(points, count, fillMode));
  }
  BOOL CreateFromData(const XFORM* transform, int size, const RGNDATA* data) {
    return Attach(::ExtCreateRegion(transform, DWORD(size), data));
  }

  int CombineRgn(const CRgn* a, const CRgn* b, int mode);
  // The target keeps its own handle and takes the shape of `source`; an empty wrapper cannot
  // receive a copy.
  int CopyRgn(const CRgn* source) { return CombineRgn(source, nullptr, RGN_COPY); }
  BOOL EqualRgn(const CRgn* other) const;
  // Moves the region by whole pixels in place; the result is the region kind that the GDI call
  // reports.
  int OffsetRgn(int dx, int dy) { return ::OffsetRgn(*this, dx, dy); }
  int OffsetRgn(POINT delta) { return ::OffsetRgn(*this, delta.x, delta.y); }
  int GetRgnBox(LPRECT box) const { return ::GetRgnBox(*this, box); }
  BOOL PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
  BOOL PtInRegion(POINT point) const { return ::PtInRegion(*this, point.x, point.y); }
  BOOL RectInRegion(LPCRECT rect) const { return ::RectInRegion(*this, rect); }
  void SetRectRgn(int left, int top, int right, int bottom) { ::SetRectRgn(*this, left, top, right, bottom); }
  int GetRegionData(LPRGNDATA data, int size) const { return int(::GetRegionData(*this, DWORD(size), data)); }
  operator HRGN() const { return static_cast<HRGN>(m_hObject); }
};
#pragma GCC visibility pop
